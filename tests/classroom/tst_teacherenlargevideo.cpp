// The enlarged teacher video (binding by the engine proxy's answers, dragging, the zoom-out button) and
// the one-time guide to it (placing, resizing, its button).
#include "app/AppMain.h"
#include "classroom/TeacherEnlargeVideo.h"
#include "classroom/WidgetLargeVideoGuide.h"
#include "classroom/WidgetVideo.h"
#include "core/BuiltinSettings.h"
#include "core/Singleton.h"
#include "rtc/AVSDK.h"
#include "rtc/SDKGroup.h"
#include "rtc/SDKProxy.h"
#include "rtc/SdkMemory.h"
#include "tests/support/FakeSdkEngine.h"
#include "tests/support/TestClassRole.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestRoles.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using pelto::test::FakeSdkEngine;
using pelto::test::FakeSdkScript;
using pelto::test::SignedIn;
using pelto::test::TestServices;
using pelto::test::useRole;

namespace {

const QString kConfig = QStringLiteral(R"({"agoraLogDir":"/tmp/a.log","tencentLogDir":"/tmp"})");

// The position is given in global coordinates and mapped to the target afresh on each call,
// because the panel moves under the cursor between two events of a drag. sendEvent() delivers
// synchronously, so the caller can check the panel's position on the next line.
void sendMouse(QWidget *target, QEvent::Type type, const QPoint &global, Qt::MouseButtons held)
{
    // Qt gives a move no causing button; what is held during it travels in the separate button
    // state.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(
        type, QPointF(target->mapFromGlobal(global)), QPointF(global), QPointF(global), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

// Runs the panel against a scripted engine: m_script holds the answers the engine is to give and
// the journal of calls it got, each entry starting with the engine's kind, as in
// "5:setupRemoteVideo(7,view)". The tests that bind a video set the answers, act on the panel and
// compare the journal, while the visibility, drag and guide tests need no engine. Role and user
// come from useRole(), which has to run before a panel is made, since the panel takes its role in
// the constructor.
class TestTeacherEnlargeVideo : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_tmp;
    // Made anew by init() and shared with the fake engines, so neither answers nor journal entries
    // pass from one test or data row to the next.
    std::shared_ptr<FakeSdkScript> m_script;

    void startEngine();

private slots:
    void init();
    void cleanup();
    void bind_data();
    void bind();
    void engineSwitchKeepsTheUidForRelease();
    void noEngine();
    void releaseOnlyOnce();
    void visibility();
    void zoomOutButton_data();
    void zoomOutButton();
    void drag_data();
    void drag();
    void guidePlacement_data();
    void guidePlacement();
    void guideResize_data();
    void guideResize();
    void guideButtonHides();
    void guideDrawnOverTheClassWindow();
};

// The factories must be registered before the switch, which makes the engine of kind 5 through
// them.
void TestTeacherEnlargeVideo::startEngine()
{
    FakeSdkEngine::registerFactories(m_script);
    QCOMPARE(AVSDK::init(kConfig), 0);
    QVERIFY(SDKProxy::instance()->switchSDK(5));
    // Drops what the start itself journalled, so tests can compare the whole journal with just the
    // calls they cause.
    m_script->journal.clear();
}

// Engine memory, factories and the proxy are process-wide, so they are emptied before each test
// function and data row. No factory is registered here, which is what noEngine() relies on.
void TestTeacherEnlargeVideo::init()
{
    SdkMemory::reset();
    AVSDK::SDKGroup::clearEngineFactories();
    TestServices::reset<SDKProxy>();
    m_script = std::make_shared<FakeSdkScript>();
    useRole(m_tmp.path(), false, QStringLiteral("501"), SignedIn::Both);
}

// The proxy goes before the factories and the engine memory are cleared. Clearing the factories
// also drops the lambda of engineSwitchKeepsTheUidForRelease(), which refers to locals of that
// test.
void TestTeacherEnlargeVideo::cleanup()
{
    TestServices::reset<SDKProxy>();
    AVSDK::SDKGroup::clearEngineFactories();
    SdkMemory::reset();
    setBuiltinSettingsFileForTesting(QString());
    QApplication::setStartDragDistance(10);
}

void TestTeacherEnlargeVideo::bind_data()
{
    QTest::addColumn<QString>("ownUid");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<int>("engineAnswer");
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("bound");
    QTest::newRow("own id: the local camera") << "501"
                                              << "501" << 0 << "5:setupLocalVideo(501,view)" << true;
    QTest::newRow("another member") << "501"
                                    << "7" << 0 << "5:setupRemoteVideo(7,view)" << true;
    // The own id is matched as text but sent as a number: "0501" differs from "501", so it is
    // bound as a remote member, yet the engine is given 501.
    QTest::newRow("own id with leading zeros") << "501"
                                               << "0501" << 0 << "5:setupRemoteVideo(501,view)" << true;
    // The match is case-sensitive too, so "A7" is remote for user "a7"; as it is no number, the
    // engine is given 0.
    QTest::newRow("own id in another case") << "a7"
                                            << "A7" << 0 << "5:setupRemoteVideo(0,view)" << true;
    // An answer other than 0, be it -1 or 5, counts as a refusal. The call is still journalled,
    // because the engine was asked.
    QTest::newRow("engine refuses") << "501"
                                    << "7" << -1 << "5:setupRemoteVideo(7,view)" << false;
    QTest::newRow("engine refuses the camera") << "501"
                                               << "501" << 5 << "5:setupLocalVideo(501,view)" << false;
}

void TestTeacherEnlargeVideo::bind()
{
    QFETCH(QString, ownUid);
    QFETCH(QString, uid);
    QFETCH(int, engineAnswer);
    QFETCH(QString, call);
    QFETCH(bool, bound);
    // Replaces the user set by init(), since the own id differs by row and decides between the
    // local and the remote call.
    useRole(m_tmp.path(), false, ownUid, SignedIn::Both);
    startEngine();
    // Both calls get the row's answer; the journal then shows which one the panel chose.
    m_script->results.insert(QStringLiteral("setupLocalVideo"), engineAnswer);
    m_script->results.insert(QStringLiteral("setupRemoteVideo"), engineAnswer);
    TeacherEnlargeVideo panel(pelto::test::programClassRole() == ClassRole::Teacher);
    QCOMPARE(panel.setVideoUid(uid), bound);
    QCOMPARE(m_script->journal, QStringList {call});
    // The uid is kept even when the engine refused, so the release below has something to unbind
    // in those rows as well.
    QCOMPARE(panel.videoUid(), uid);
    // Unbinding goes the same way, without a view.
    m_script->journal.clear();
    panel.releaseVideo();
    // The expected call is the bind's with its view swapped, so "5:setupLocalVideo(501,view)"
    // becomes "5:setupLocalVideo(501,null)".
    QCOMPARE(m_script->journal, QStringList {QString(call).replace(QLatin1String("view"), QLatin1String("null"))});
    QVERIFY(panel.videoUid().isEmpty());
}

// Binds from inside the factory, when the proxy is still switching and the new engine does not
// exist yet. That bind fails, but the panel remembers the uid, and the later release reaches the
// new engine, as the prefix "4:" shows.
void TestTeacherEnlargeVideo::engineSwitchKeepsTheUidForRelease()
{
    startEngine();
    auto panel = std::make_unique<TeacherEnlargeVideo>(pelto::test::programClassRole() == ClassRole::Teacher);
    // Starts as true so that the check after the switch also fails if the factory never ran.
    bool boundDuringSwitch = true;
    AVSDK::SDKGroup::registerEngineFactory(4, [&](AVSDK::SDKCore kind) {
        boundDuringSwitch = panel->setVideoUid(QStringLiteral("7"));
        return new FakeSdkEngine(kind, m_script);
    });
    QVERIFY(SDKProxy::instance()->switchSDK(4));
    QVERIFY(!boundDuringSwitch);
    QCOMPARE(panel->videoUid(), QStringLiteral("7"));
    m_script->journal.clear();
    panel->releaseVideo();
    QCOMPARE(m_script->journal, QStringList {"4:setupRemoteVideo(7,null)"});
}

// With no engine to ask, binding reports failure but still records the uid, just as it does when
// an engine refuses.
void TestTeacherEnlargeVideo::noEngine()
{
    QCOMPARE(AVSDK::init(kConfig), 0); // no engine made
    TeacherEnlargeVideo panel(pelto::test::programClassRole() == ClassRole::Teacher);
    QVERIFY(!panel.setVideoUid(QStringLiteral("7")));
    QCOMPARE(panel.videoUid(), QStringLiteral("7"));
}

// A release is sent only while a uid is held. The first release finds none, and the last finds it
// already cleared by the one before, so the journal has one bind and one unbind.
void TestTeacherEnlargeVideo::releaseOnlyOnce()
{
    startEngine();
    TeacherEnlargeVideo panel(pelto::test::programClassRole() == ClassRole::Teacher);
    panel.releaseVideo(); // nothing bound yet
    QVERIFY(m_script->journal.isEmpty());
    QVERIFY(panel.setVideoUid(QStringLiteral("7")));
    panel.releaseVideo();
    panel.releaseVideo();
    QCOMPARE(m_script->journal, QStringList({"5:setupRemoteVideo(7,view)", "5:setupRemoteVideo(7,null)"}));
}

void TestTeacherEnlargeVideo::visibility()
{
    QWidget parent;
    parent.resize(1200, 800);
    // A child counts as visible only when its parent is shown, so without this the isVisible()
    // check below would fail.
    parent.show();
    auto *panel = new TeacherEnlargeVideo(pelto::test::programClassRole() == ClassRole::Teacher, &parent);
    QVERIFY(!panel->isWindow());
    QVERIFY(panel->minimumSize().width() >= 650 && panel->minimumSize().height() >= 488);
    panel->setVideoVisible(false);
    QVERIFY(panel->isHidden());
    // Sound follows visibility: hiding the panel mutes its video view and showing it again unmutes
    // it.
    QVERIFY(panel->videoView()->isVideoMuted());
    panel->setVideoVisible(true);
    QVERIFY(panel->isVisible());
    QVERIFY(!panel->videoView()->isVideoMuted());
    QCOMPARE(panel->videoView()->objectName(), QStringLiteral("widgetTchVideo"));
}

void TestTeacherEnlargeVideo::zoomOutButton_data()
{
    QTest::addColumn<bool>("student");
    QTest::newRow("teacher") << false;
    QTest::newRow("student") << true;
}

void TestTeacherEnlargeVideo::zoomOutButton()
{
    QFETCH(bool, student);
    useRole(m_tmp.path(), student, QStringLiteral("501"), SignedIn::Both);
    TeacherEnlargeVideo panel(pelto::test::programClassRole() == ClassRole::Teacher);
    // The panel has no parent here and is a window of its own; it must be shown before the
    // button's isVisible() can tell teacher from student.
    panel.setVideoVisible(true);
    auto *button = panel.findChild<QPushButton *>(QStringLiteral("btnVideoZoomOut"));
    QVERIFY(button);
    QCOMPARE(button->isVisible(), !student);
    QCOMPARE(button->size(), QSize(34, 34));
    QCOMPARE(button->pos(), QPoint(0, 0));
    QSignalSpy zoomOut(&panel, &TeacherEnlargeVideo::signal_OriginTchWidget);
    if (!student) {
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(zoomOut.count(), 1);
        // The panel asks; the class window hides and unbinds it.
        QVERIFY(panel.isVisible());
    }
}

void TestTeacherEnlargeVideo::drag_data()
{
    QTest::addColumn<QPoint>("target"); // the new top-left the cursor asks for
    QTest::addColumn<bool>("held");
    QTest::addColumn<QPoint>("result");
    QTest::newRow("within the start-drag distance") << QPoint(3, 4) << true << QPoint(100, 100);
    QTest::newRow("beyond it") << QPoint(30, 4) << true << QPoint(30, 4);
    QTest::newRow("far") << QPoint(300, 250) << true << QPoint(300, 250);
    // Only the target's own length counts: a long way back to near the corner stays put.
    QTest::newRow("near the corner") << QPoint(5, 5) << true << QPoint(100, 100);
    QTest::newRow("no button held") << QPoint(300, 250) << false << QPoint(100, 100);
}

// Each row presses at (500, 400) on a panel at (100, 100), which makes the grip offset (400, 300).
// For the target (300, 250) the cursor goes to (700, 550) and the panel follows; for (3, 4) it
// goes to (403, 304) and the panel stays.
void TestTeacherEnlargeVideo::drag()
{
    QFETCH(QPoint, target);
    QFETCH(bool, held);
    QFETCH(QPoint, result);
    // The rows are chosen for this distance, so it is set here and not left to the platform.
    QApplication::setStartDragDistance(10);
    QWidget parent;
    parent.resize(1200, 800);
    auto *panel = new TeacherEnlargeVideo(pelto::test::programClassRole() == ClassRole::Teacher, &parent);
    panel->move(100, 100);
    const QPoint press(500, 400);
    sendMouse(panel, QEvent::MouseButtonPress, press, Qt::LeftButton);
    // Taken before the first move, as pos() changes with the drag.
    const QPoint offset = press - panel->pos();
    sendMouse(panel, QEvent::MouseMove, target + offset, held ? Qt::MouseButtons(Qt::LeftButton) : Qt::NoButton);
    QCOMPARE(panel->pos(), result);
    // The panel keeps following the cursor from the same grip.
    sendMouse(panel, QEvent::MouseMove, target + offset + QPoint(20, 30), Qt::LeftButton);
    // Holds for the rows that stayed put as well: (3, 4) becomes (23, 34), which is beyond the
    // start distance. A move without a button does not end the drag either, so that row now
    // follows too.
    QCOMPARE(panel->pos(), target + QPoint(20, 30));
    // After the release moves do nothing.
    sendMouse(panel, QEvent::MouseButtonRelease, target + offset, Qt::NoButton);
    const QPoint resting = panel->pos();
    sendMouse(panel, QEvent::MouseMove, QPoint(900, 700), Qt::LeftButton);
    QCOMPARE(panel->pos(), resting);
}

// The bubble lies at tile minus window plus (-195, -40) and the button at the same difference plus
// (-150, 90). In the first row the difference is (400, 200), giving (205, 160) and (250, 290). The
// last row shows that negative results are not clamped to the window.
void TestTeacherEnlargeVideo::guidePlacement_data()
{
    QTest::addColumn<QPoint>("tile");
    QTest::addColumn<QPoint>("window");
    QTest::addColumn<QPoint>("bubble");
    QTest::addColumn<QPoint>("button");
    QTest::newRow("tile right of the board")
        << QPoint(500, 300) << QPoint(100, 100) << QPoint(205, 160) << QPoint(250, 290);
    QTest::newRow("window at the origin") << QPoint(900, 60) << QPoint(0, 0) << QPoint(705, 20) << QPoint(750, 150);
    QTest::newRow("tile above-left of the window")
        << QPoint(50, 40) << QPoint(100, 100) << QPoint(-245, -100) << QPoint(-200, 30);
}

void TestTeacherEnlargeVideo::guidePlacement()
{
    QFETCH(QPoint, tile);
    QFETCH(QPoint, window);
    QFETCH(QPoint, bubble);
    QFETCH(QPoint, button);
    WidgetLargeVideoGuide guide;
    QWidget *picture = guide.findChild<QWidget *>(QStringLiteral("widgetVdeoGuide"));
    QWidget *ok = guide.findChild<QWidget *>(QStringLiteral("videoGuideBtn"));
    QVERIFY(picture && ok);
    guide.moveGuide(tile.x(), tile.y(), window.x(), window.y());
    QCOMPARE(picture->geometry(), QRect(bubble, QSize(210, 121)));
    QCOMPARE(ok->geometry(), QRect(button, QSize(120, 30)));
}

void TestTeacherEnlargeVideo::guideResize_data()
{
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<QSize>("result");
    QTest::newRow("the window's size") << QSize(1280, 800) << QSize(1280, 800);
    // One side that is not positive discards both: the valid height 800 is replaced by 750 along
    // with the width.
    QTest::newRow("no width") << QSize(0, 800) << QSize(1056, 750);
    QTest::newRow("no height") << QSize(1280, 0) << QSize(1056, 750);
    QTest::newRow("negative") << QSize(-5, -5) << QSize(1056, 750);
}

void TestTeacherEnlargeVideo::guideResize()
{
    QFETCH(QSize, asked);
    QFETCH(QSize, result);
    WidgetLargeVideoGuide guide;
    QWidget *gray = guide.findChild<QWidget *>(QStringLiteral("widgetGray"));
    QVERIFY(gray);
    guide.resizeGuide(asked.width(), asked.height());
    QCOMPARE(gray->geometry(), QRect(QPoint(0, 0), result));
}

void TestTeacherEnlargeVideo::guideButtonHides()
{
    QWidget window;
    window.resize(1280, 800);
    window.show();
    QPointer<WidgetLargeVideoGuide> guide = new WidgetLargeVideoGuide(&window);
    guide->show();
    QVERIFY(!guide->isWindow());
    QVERIFY(guide->testAttribute(Qt::WA_TranslucentBackground));
    auto *ok = guide->findChild<QPushButton *>(QStringLiteral("videoGuideBtn"));
    QCOMPARE(ok->text(), QStringLiteral("Ok,try it"));
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(guide->isHidden());
    // Delivers any pending deleteLater(), so the check after it proves that the button only hides
    // the guide and does not delete it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!guide.isNull());
}

void TestTeacherEnlargeVideo::guideDrawnOverTheClassWindow()
{
    // With the program's sheet, as a person sees it: a grey patch behind the bubble and its button, the
    // rest of the window as it was, and the button right under its bubble.
    const QString sheet = qApp->styleSheet();
    qApp->setStyleSheet(AppMain::styleSheetFor(false, 12));
    QWidget window;
    QPalette light = window.palette();
    // A known flat background lets the pixel away from the guide be compared exactly.
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    window.setPalette(light);
    window.setAutoFillBackground(true);
    window.resize(1056, 750);
    auto *guide = new WidgetLargeVideoGuide(&window);
    guide->setFixedSize(window.size());
    guide->resizeGuide(window.width(), window.height());
    guide->moveGuide(800, 120, 0, 0);
    window.show();
    guide->show();
    // Grabbing the parent draws the guide over it, so the picture shows what the translucent guide
    // lets through.
    const QImage shot = window.grab().toImage();
    // Put back before the checks, since a failed one returns at once and would leave the sheet on
    // for later tests.
    qApp->setStyleSheet(sheet);

    QWidget *bubble = guide->findChild<QWidget *>(QStringLiteral("widgetVdeoGuide"));
    QWidget *ok = guide->findChild<QWidget *>(QStringLiteral("videoGuideBtn"));
    // Beside the button, within the patch: grey.
    const QColor patch = shot.pixelColor(ok->geometry().left() - 3, ok->geometry().center().y());
    QVERIFY2(patch.lightness() < 150, qPrintable(patch.name()));
    const QColor away = shot.pixelColor(20, 600);
    QCOMPARE(away, QColor(240, 240, 240));
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1: a bubble at y 80,
    // 121 high, has its bottom at 200, and a button at 210 leaves a gap of 9.
    QCOMPARE(ok->y() - bubble->geometry().bottom() - 1, WidgetLargeVideoGuide::kButtonGap);
    QCOMPARE(ok->geometry().center().x(), bubble->geometry().center().x());
}

PELTO_QTEST_MAIN(TestTeacherEnlargeVideo)
#include "tst_teacherenlargevideo.moc"
