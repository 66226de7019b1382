// The teacher's guide to the enlarged video on a real display, in the program's own look: beside a teacher tile
// high in a full column, the page counter and the page buttons above it stay in sight and take clicks.
#include "classroom/ClassTeacherVideoEnlarge.h"
#include "classroom/ClassWidget.h"
#include "classroom/NetworkDisconnect.h"
#include "classroom/WidgetClassRoom.h"
#include "classroom/WidgetLargeVideoGuide.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "core/ConfigFile.h"
#include "core/Translatelanguage.h"
#include "device/CNsLookup.h"
#include "net/HttpMgr.h"
#include "rtc/AVSDK.h"
#include "rtc/SDKGroup.h"
#include "rtc/SDKProxy.h"
#include "rtc/SdkMemory.h"
#include "session/TeacherUid.h"
#include "tests/support/FakeSdkEngine.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestRoles.h"
#include "tests/support/httpserver/LocalHttpServer.h"

#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QtTest>

#include <memory>

using pelto::test::FakeSdkEngine;
using pelto::test::FakeSdkScript;
using pelto::test::TestDevConfig;
using pelto::test::TestServices;

namespace {

const QString kTeacherUid = QStringLiteral("9001");

// A class of five: the column is full and the teacher's tile sits at its top, right under the page tool bar.
ClassInfoEntity fullClass()
{
    ClassInfoEntity info;
    info.class_id = QStringLiteral("50001");
    info.teacher.tid = kTeacherUid;
    info.teacher.nickname = QStringLiteral("Olsen");
    for (int i = 1; i <= 5; ++i) {
        ClassUserInfo student;
        student.sid = QString::number(1000 + i);
        student.nickname = QStringLiteral("Kid %1").arg(i);
        info.students << student;
    }
    info.rtc_sdk_info.rtc_sdk_type = 5;
    return info;
}

} // namespace

class TestEnlargeGuideScreen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void pageToolsStayInSight_data();
    void pageToolsStayInSight();

private:
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<WidgetClassRoom> m_room;
};

void TestEnlargeGuideScreen::initTestCase()
{
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
    pelto::test::trustTestCa();
    CNsLookup::setResolverForTesting([](const QString &) { return QStringLiteral("127.0.0.1"); });
    QFile sheet(QStringLiteral(":/qss/main.qss"));
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
}

void TestEnlargeGuideScreen::cleanup()
{
    m_room.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TestServices::reset<SDKProxy>();
    AVSDK::SDKGroup::clearEngineFactories();
    SdkMemory::reset();
    TestServices::reset<HttpMgr>();
    m_server.reset();
    TestDevConfig::reset();
}

void TestEnlargeGuideScreen::pageToolsStayInSight_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("the window's own size") << QSize(1024, 710);
    QTest::newRow("1280 x 800") << QSize(1280, 800);
    QTest::newRow("wide and low") << QSize(1500, 760);
}

void TestEnlargeGuideScreen::pageToolsStayInSight()
{
    QFETCH(QSize, size);
    m_server = std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
    m_server->setFallback([](const HttpRecordedRequest &) {
        return HttpCannedAnswer::json(R"({"errorCode":200,"errorMsg":"","data":{"server_ts":0}})");
    });
    pelto::test::useServerRole(m_server->baseUrl(), QStringLiteral("teacher"), kTeacherUid);
    HttpMgr::instance()->init();
    SdkMemory::reset();
    AVSDK::SDKGroup::clearEngineFactories();
    TestServices::reset<SDKProxy>();
    FakeSdkEngine::registerFactories(std::make_shared<FakeSdkScript>());
    QCOMPARE(AVSDK::init(QStringLiteral(R"({"agoraLogDir":"/tmp/a.log","tencentLogDir":"/tmp"})")), 0);
    QVERIFY(SDKProxy::instance()->switchSDK(5));
    ConfigFile::removeValue(ConfigKeys::kTeacherFirstEnlargeVideo, ConfigKeys::kGroupTeacherEnlargeVideo);
    setTeacherUid(0);

    m_room = std::make_unique<WidgetClassRoom>();
    m_room->startClass(fullClass());
    ClassWidget *window = m_room->classWidget();
    QVERIFY(window);
    m_room->resize(size);
    m_room->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_room.get()));
    // The class's own link is not what is looked at: its band stays away from the bar.
    for (NetworkDisconnect *band : window->findChildren<NetworkDisconnect *>())
        band->hide();
    window->slot_videoChannelJoinedSuccess(QStringLiteral("50001"), kTeacherUid);
    WidgetLargeVideoGuide *guide = window->videoEnlarge()->guide();
    QVERIFY(guide);
    QTRY_VERIFY(guide->isVisible());
    // Placed again at a repaint, as the window does.
    window->repaint();

    auto *counter = window->findChild<QWidget *>(QStringLiteral("btnPageNum"));
    auto *next = window->findChild<QPushButton *>(QStringLiteral("btnNextPage"));
    QVERIFY(counter && counter->isVisible());
    QVERIFY(next && next->isVisible());
    // The guide still points at the teacher's tile, beside it.
    const QRect tile(window->getVideoItemList()->getTeacherItem()->mapTo(window, QPoint(0, 0)),
        window->getVideoItemList()->getTeacherItem()->size());
    QWidget *bubble = guide->findChild<QWidget *>(QStringLiteral("widgetVdeoGuide"));
    const QRect bubbleArea(bubble->mapTo(window, QPoint(0, 0)), bubble->size());
    QCOMPARE(bubbleArea.right() + 1, tile.left() + 15);
    QVERIFY(bubbleArea.bottom() > tile.top());

    // The › button takes the click, not the guide (told after the pictures).
    const bool nextTakesClick = window->childAt(next->mapTo(window, next->rect().center())) == next;
    // What the screen shows of the counter and the buttons, with the guide up and after it: the same.
    QScreen *screen = m_room->screen();
    const auto shot = [&](QWidget *w) {
        QCoreApplication::processEvents();
        const QPoint at = w->mapToGlobal(QPoint(0, 0));
        return screen->grabWindow(0, at.x(), at.y(), w->width(), w->height()).toImage();
    };
    // The guide is on screen first: its button's letters show.
    auto *ok = guide->findChild<QPushButton *>(QStringLiteral("videoGuideBtn"));
    QTRY_VERIFY([&] {
        const QImage button = shot(ok);
        for (int y = 0; y < button.height(); ++y) {
            for (int x = 0; x < button.width(); ++x) {
                if (button.pixel(x, y) != button.pixel(0, 0))
                    return true;
            }
        }
        return false;
    }());
    const QImage counterUnder = shot(counter);
    const QImage nextUnder = shot(next);
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(guide->isHidden());
    QTRY_COMPARE(shot(counter), counterUnder);
    QTRY_COMPARE(shot(next), nextUnder);
    QVERIFY2(nextTakesClick, "the guide took the click on the next page button");
}

PELTO_QTEST_MAIN(TestEnlargeGuideScreen)
#include "tst_enlargeguidescreen.moc"
