// The class window's use of the enlarged teacher video and its guide: the guide once per settings store
// at the first channel join, enlarging the teacher's tile and zooming out again, the panel on the page and
// never over the teacher's tips below it.
#include "classroom/ClassDemands.h"
#include "classroom/ClassOverlayTurns.h"
#include "classroom/ClassTeacherVideoEnlarge.h"
#include "classroom/ClassWidget.h"
#include "classroom/StudentNewDemandsWidget.h"
#include "classroom/TeacherEnlargeVideo.h"
#include "classroom/WidgetClassRoom.h"
#include "classroom/WidgetLargeVideoGuide.h"
#include "classroom/WidgetVideo.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "classroom/WidgetVideoItemS.h"
#include "core/ConfigFile.h"
#include "core/Singleton.h"
#include "core/Translatelanguage.h"
#include "device/CNsLookup.h"
#include "net/HttpMgr.h"
#include "rtc/AVSDK.h"
#include "rtc/SDKGroup.h"
#include "rtc/SDKProxy.h"
#include "rtc/SdkMemory.h"
#include "session/TeacherUid.h"
#include "session/UserList.h"
#include "tests/support/FakeSdkEngine.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestRoles.h"
#include "tests/support/httpserver/LocalHttpServer.h"

#include <QPushButton>
#include <QSplitter>
#include <QtTest>

#include <memory>

using pelto::test::FakeSdkEngine;
using pelto::test::FakeSdkScript;
using pelto::test::MessageCapture;
using pelto::test::TestDevConfig;
using pelto::test::TestServices;
using pelto::test::useServerRole;

namespace {

// The same uid is expected as the number 9001 from getTeacherUid(), so it has to stay numeric.
const QString kTeacherUid = QStringLiteral("9001");
const QString kMiaUid = QStringLiteral("1001");

// A class of one teacher and one student. The SDK type 5 has to agree with switchSDK(5) in init()
// and with the "5:" that starts the expected journal entries.
ClassInfoEntity sampleClass(const QString &teacherId = kTeacherUid)
{
    ClassInfoEntity info;
    info.class_id = QStringLiteral("50001");
    info.teacher.tid = teacherId;
    info.teacher.nickname = QStringLiteral("Olsen");
    ClassUserInfo mia;
    mia.sid = kMiaUid;
    mia.nickname = QStringLiteral("Mia");
    info.students = {mia};
    info.rtc_sdk_info.rtc_sdk_type = 5;
    return info;
}

// A missing key comes back as an invalid variant, which is how the tests tell "not seen yet" from
// a stored value.
QVariant guideMarker()
{
    return ConfigFile::getValue(
        ConfigKeys::kTeacherFirstEnlargeVideo, QVariant(), ConfigKeys::kGroupTeacherEnlargeVideo);
}

} // namespace

// Each test runs a real class window against a local server and a fake SDK engine. The fake writes
// its calls to a journal, so a test can check which view the video was given to and in what order.
// init() and cleanup() build and take down these services around each test and each data row.
class TestClassEnlargeVideo : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void guideOncePerStore_data();
    void guideOncePerStore();
    void announcementsTakeTurns();
    void enlargeAndZoomOut();
    void enlargeRefused();
    void panelStaysOnThePage_data();
    void panelStaysOnThePage();

private:
    // A started class window with its tiles, shown at 1280 x 800.
    ClassWidget *openWindow(const ClassInfoEntity &info);

    std::unique_ptr<LocalHttpServer> m_server;
    // Shared with the engines that the factories make, so a test can change the results or read
    // the journal while the window runs.
    std::shared_ptr<FakeSdkScript> m_script;
    // Owns the class window. Replacing or resetting it makes earlier pointers to the window, its
    // tiles and its guide invalid.
    std::unique_ptr<WidgetClassRoom> m_room;
};

// Done once for the whole run: the texts, the trust in the local server's certificate and the name
// lookup do not change between tests.
void TestClassEnlargeVideo::initTestCase()
{
    qRegisterMetaType<Utility::UserInfo>();
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
    pelto::test::trustTestCa();
    // Any host name leads to this machine, so requests of the class window end at the local
    // server.
    CNsLookup::setResolverForTesting([](const QString &) { return QStringLiteral("127.0.0.1"); });
}

void TestClassEnlargeVideo::init()
{
    m_server = std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
    QVERIFY(m_server->isListening());
    // Requests that no test prepared an answer for get a plain success, so opening a class does
    // not fail on them.
    m_server->setFallback([](const HttpRecordedRequest &) {
        return HttpCannedAnswer::json(R"({"errorCode":200,"errorMsg":"","data":{"server_ts":0}})");
    });
    HttpMgr::instance()->init();
    SdkMemory::reset();
    // Clears the old factories before the new ones are registered; one left from an earlier test
    // would go on writing to that test's script.
    AVSDK::SDKGroup::clearEngineFactories();
    TestServices::reset<SDKProxy>();
    m_script = std::make_shared<FakeSdkScript>();
    FakeSdkEngine::registerFactories(m_script);
    QCOMPARE(AVSDK::init(QStringLiteral(R"({"agoraLogDir":"/tmp/a.log","tencentLogDir":"/tmp"})")), 0);
    // Comes after the factories are registered and the SDK is initialised, since the engine for
    // type 5 is made by them.
    QVERIFY(SDKProxy::instance()->switchSDK(5));
    // Drops what the setup itself wrote, so a journal read in a test starts with the test's own
    // calls.
    m_script->journal.clear();
    // The guide appears once per store, so a marker left by an earlier test would keep it away
    // from this one.
    ConfigFile::removeValue(ConfigKeys::kTeacherFirstEnlargeVideo, ConfigKeys::kGroupTeacherEnlargeVideo);
}

// Takes things down from the user to the used: the window first, then the SDK and the HTTP
// manager, and the server only when nothing sends requests any more.
void TestClassEnlargeVideo::cleanup()
{
    m_room.reset();
    // Widgets released with deleteLater() are destroyed now, while the services they may call in
    // their destructors still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TestServices::reset<SDKProxy>();
    AVSDK::SDKGroup::clearEngineFactories();
    SdkMemory::reset();
    TestServices::reset<HttpMgr>();
    m_server.reset();
    TestDevConfig::reset();
}

// Returns null when the room has no class window, so callers check the result before using it. A
// second call in the same test destroys the earlier room, as the next class in guideOncePerStore
// does.
ClassWidget *TestClassEnlargeVideo::openWindow(const ClassInfoEntity &info)
{
    m_room = std::make_unique<WidgetClassRoom>();
    m_room->startClass(info);
    ClassWidget *window = m_room->classWidget();
    if (window == nullptr)
        return nullptr;
    m_room->resize(1280, 800);
    m_room->show();
    window->resize(1280, 800);
    return window;
}

void TestClassEnlargeVideo::guideOncePerStore_data()
{
    QTest::addColumn<bool>("student");
    QTest::newRow("teacher") << false;
    QTest::newRow("student") << true;
}

void TestClassEnlargeVideo::guideOncePerStore()
{
    QFETCH(bool, student);
    // Role and own uid must be set before the window is built. For the student the own uid is
    // 1001, and the join below is then reported for that uid.
    useServerRole(m_server->baseUrl(), student ? QStringLiteral("student") : QStringLiteral("teacher"),
        student ? kMiaUid : kTeacherUid);
    setTeacherUid(0);
    ClassWidget *window = openWindow(sampleClass());
    QVERIFY(window);
    window->slot_videoChannelJoinedSuccess(QStringLiteral("50001"), student ? kMiaUid : kTeacherUid);
    // Cleared to 0 above, so the value stems from this class. It is the teacher's uid in the
    // student's row too, although 1001 is the uid that joined.
    QCOMPARE(getTeacherUid(), 9001u);
    WidgetLargeVideoGuide *guide = window->videoEnlarge()->guide();
    // For the teacher the guide exists right after the join, even if it is shown only later; for
    // the student it is not created.
    QCOMPARE(guide != nullptr, !student);
    if (student) {
        // Lets pending events run first, so a marker written a moment later would be noticed too.
        QCoreApplication::processEvents();
        QVERIFY(!guideMarker().isValid());
        return;
    }
    QTRY_VERIFY(guide->isVisible());
    QCOMPARE(guideMarker().toInt(), 0);
    // Every repaint fits the overlay to the window again.
    window->resize(1200, 760);
    // Grabbing paints at once, so the new fit can be checked without waiting for a repaint.
    window->grab();
    QCOMPARE(guide->size(), window->size());
    QCOMPARE(guide->findChild<QWidget *>(QStringLiteral("widgetGray"))->size(), window->size());
    // The bubble's right edge 15 px right of the teacher tile's left edge, its top 40 px above the tile.
    WidgetVideoItem *tile = window->getVideoItemList()->getTeacherItem();
    // Tile and bubble have different parents; only positions mapped to the window can be compared.
    const QPoint tileAt = tile->mapTo(window, QPoint(0, 0));
    QWidget *bubble = guide->findChild<QWidget *>(QStringLiteral("widgetVdeoGuide"));
    const QPoint bubbleAt = bubble->mapTo(window, QPoint(0, 0));
    // For a tile starting at x = 1000 and a bubble 300 wide, the bubble starts at 715 and ends at
    // 1015, overlapping the tile by 15 px.
    QCOMPARE(bubbleAt.x() + bubble->width(), tileAt.x() + 15);
    QCOMPARE(bubbleAt.y(), tileAt.y() - 40);
    // It points to the tile and leaves the class at work: the board takes her strokes, undimmed, and only
    // the bubble and its button lie over the window.
    auto *boardArea = window->findChild<QWidget *>(QStringLiteral("splitterWhiteboard"));
    QVERIFY(boardArea != nullptr);
    const QPoint onBoard = boardArea->mapTo(window, boardArea->rect().center());
    // The guide is as large as the window, so the board's centre lies within its rectangle. The
    // widget found there, and each of its parents up to the window, must still not be the guide,
    // or it would take the strokes.
    for (QWidget *under = window->childAt(onBoard); under != nullptr; under = under->parentWidget())
        QVERIFY2(under != guide, "the guide lies over the board");
    const QPoint onBubble = bubble->mapTo(window, bubble->rect().center());
    QWidget *atBubble = window->childAt(onBubble);
    // childAt() gives the innermost widget, which may be a label or a button inside the bubble and
    // not the bubble itself.
    QVERIFY(atBubble == bubble || (atBubble != nullptr && bubble->isAncestorOf(atBubble)));
    auto *button = guide->findChild<QPushButton *>(QStringLiteral("videoGuideBtn"));
    // Nothing may cover the button, or a real click at its centre would go elsewhere.
    QCOMPARE(window->childAt(button->mapTo(window, button->rect().center())), button);
    QTest::mouseClick(guide->findChild<QPushButton *>(QStringLiteral("videoGuideBtn")), Qt::LeftButton);
    QVERIFY(guide->isHidden());

    // The next class, and a second join in it, find the marker: no guide.
    window = openWindow(sampleClass());
    // init() has not run in between, so the marker written for the first window is still in the
    // store.
    window->slot_videoChannelJoinedSuccess(QStringLiteral("50001"), kTeacherUid);
    window->slot_videoChannelJoinedSuccess(QStringLiteral("50001"), kTeacherUid);
    // Not created at all, rather than created and kept hidden.
    QVERIFY(window->videoEnlarge()->guide() == nullptr);
}

void TestClassEnlargeVideo::announcementsTakeTurns()
{
    // A teacher in early: the count-down to the start is up as the class opens (its opener holds the turns
    // while its box shows), the student left new wishes, and the guide is not seen yet. One at a time.
    useServerRole(m_server->baseUrl(), QStringLiteral("teacher"), kTeacherUid);
    setTeacherUid(0);
    ClassInfoEntity info = sampleClass();
    // A new demand with a wish in it is what gives this student a note when the class starts.
    info.students[0].proposals = {QStringLiteral("Sing more songs")};
    info.students[0].demand_id = 3101;
    info.students[0].demand_is_new = true;
    m_room = std::make_unique<WidgetClassRoom>();
    // The steps of openWindow() are done by hand here, because the turns have to be held before
    // startClass() can ask for one.
    ClassWidget *window = m_room->classWidget();
    QVERIFY(window);
    // The turns are held for as long as this object lives; keeping it in a unique_ptr lets the
    // test release them midway.
    auto countDown = std::make_unique<ClassOverlayTurns::Hold>(window->overlayTurns());
    m_room->startClass(info);
    m_room->resize(1280, 800);
    m_room->show();
    window->resize(1280, 800);
    window->slot_videoChannelJoinedSuccess(QStringLiteral("50001"), kTeacherUid);
    // Guarded pointers, because note and guide may be deleted when they close; they then turn null
    // and shown() simply leaves them out.
    QPointer<StudentNewDemandsWidget> note = window->demands()->demandNote(1);
    QPointer<WidgetLargeVideoGuide> guide = window->videoEnlarge()->guide();
    QVERIFY(note);
    QVERIFY(guide);
    // Lists what is visible at the moment. Comparing the whole list proves both that the expected
    // one is up and that the other is not.
    const auto shown = [&] {
        QStringList up;
        if (note && note->isVisible())
            up << QStringLiteral("wishes");
        if (guide && guide->isVisible())
            up << QStringLiteral("guide");
        return up;
    };
    // Gives a queued show its chance, so an empty list means that the hold works and not that it
    // is too early to tell.
    QCoreApplication::processEvents();
    QCOMPARE(shown(), QStringList());

    // Releasing the hold passes the turn on: the note comes first, and the guide goes on waiting
    // behind it.
    countDown.reset();
    QTRY_COMPARE(shown(), QStringList {QStringLiteral("wishes")});
    // Not seen yet: a later class still shows it.
    QVERIFY(!guideMarker().isValid());

    // Closing the note ends its turn, and only then does the guide come up.
    QTest::mouseClick(note->findChild<QPushButton *>(QStringLiteral("btnNoted")), Qt::LeftButton);
    QTRY_COMPARE(shown(), QStringList {QStringLiteral("guide")});
    // The marker is written when the guide is shown, not when it is created: the guide existed
    // since the join while the marker was still missing.
    QCOMPARE(guideMarker().toInt(), 0);
}

void TestClassEnlargeVideo::enlargeAndZoomOut()
{
    useServerRole(m_server->baseUrl(), QStringLiteral("teacher"), kTeacherUid);
    ClassWidget *window = openWindow(sampleClass());
    QVERIFY(window);
    WidgetVideoItem *tile = window->getVideoItemList()->getTeacherItem();
    // A tile whose member is not in the channel is refused, as enlargeRefused checks, so the
    // teacher is put in the channel first.
    window->session().setOwnInChannel(kTeacherUid, true);
    TeacherEnlargeVideo *panel = window->enlargedTeacherVideo();
    m_script->journal.clear();

    window->slot_enlargeTchVideo(tile);
    QVERIFY(window->session().teacherVideoEnlarged());
    QVERIFY(panel->isVisible());
    QVERIFY(!panel->videoView()->isVideoMuted());
    // The teacher's own camera moves from the tile to the panel.
    QCOMPARE(m_script->journal.filter(QStringLiteral("setupLocalVideo")),
        QStringList({"5:setupLocalVideo(9001,null)", "5:setupLocalVideo(9001,view)"}));
    // The journal writes just "view" for any widget, so this check tells that the view is the
    // panel's.
    QCOMPARE(m_room->getUserVideoWidget(kTeacherUid), panel->videoView());
    // Centred over the content left of the tile column.
    const QPoint panelCentre = panel->mapTo(window, panel->rect().center());
    // Only the height is checked here. One pixel is allowed for halving whole numbers: in a window
    // 800 high the centre may lie at 399, 400 or 401.
    QVERIFY(qAbs(panelCentre.y() - window->height() / 2) <= 1);
    {
        // The capture covers only the second request, which must be turned down with this message
        // while the video is already enlarged.
        MessageCapture capture;
        window->slot_enlargeTchVideo(tile);
        QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("enlargevideo: bIsEnlargedVideo is true.")));
    }

    // Leaves only the calls made by zooming out for the comparison below.
    m_script->journal.clear();
    QTest::mouseClick(panel->findChild<QPushButton *>(QStringLiteral("btnVideoZoomOut")), Qt::LeftButton);
    QVERIFY(!window->session().teacherVideoEnlarged());
    QVERIFY(panel->isHidden());
    QCOMPARE(m_script->journal.filter(QStringLiteral("setupLocalVideo")),
        QStringList({"5:setupLocalVideo(9001,null)", "5:setupLocalVideo(9001,view)"}));
    // Zooming out makes the same two calls as enlarging, null and then a view; that the view is
    // the tile's again shows only here.
    QCOMPARE(m_room->getUserVideoWidget(kTeacherUid), static_cast<QWidget *>(tile->getVideoWidget()));
    // The panel must forget the uid, so it no longer stands for the teacher's video.
    QVERIFY(panel->videoUid().isEmpty());
}

void TestClassEnlargeVideo::enlargeRefused()
{
    useServerRole(m_server->baseUrl(), QStringLiteral("teacher"), kTeacherUid);
    ClassWidget *window = openWindow(sampleClass());
    QVERIFY(window);
    WidgetVideoItem *tile = window->getVideoItemList()->getTeacherItem();
    {
        // A tile whose member has not joined the channel.
        window->session().setOwnInChannel(kTeacherUid, false);
        // Begins after the window is open, so messages from opening it cannot satisfy the check.
        MessageCapture capture;
        window->slot_enlargeTchVideo(tile);
        QVERIFY(capture.contains(QStringLiteral("enlargevideo: widget is NULL, or is not joined channel")));
        QVERIFY(!window->session().teacherVideoEnlarged());
    }
    // With the teacher in the channel, the failing engine call is the only reason left for a
    // refusal.
    window->session().setOwnInChannel(kTeacherUid, true);
    // The fake now reports failure for setupLocalVideo, including the call that gives the video
    // back.
    m_script->results.insert(QStringLiteral("setupLocalVideo"), -1);
    m_script->journal.clear();
    MessageCapture capture;
    window->slot_enlargeTchVideo(tile);
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("switch video widget failured.")));
    QVERIFY(!window->session().teacherVideoEnlarged());
    QVERIFY(window->enlargedTeacherVideo()->isHidden());
    // The video is handed back to its tile.
    QCOMPARE(m_script->journal.filter(QStringLiteral("setupLocalVideo")).mid(0, 3),
        QStringList({"5:setupLocalVideo(9001,null)", "5:setupLocalVideo(9001,view)", "5:setupLocalVideo(9001,view)"}));
    // The first three journal entries are the release with null, the failed try for the panel and
    // the return to the tile. The lookup must agree with the last of them, or later changes would
    // go to the hidden panel.
    QCOMPARE(m_room->getUserVideoWidget(kTeacherUid), static_cast<QWidget *>(tile->getVideoWidget()));
}

void TestClassEnlargeVideo::panelStaysOnThePage_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("tips");
    QTest::newRow("1920 x 1040, tips shown") << QSize(1920, 1040) << true;
    QTest::newRow("1600 x 900, tips shown") << QSize(1600, 900) << true;
    // The same window size comes with and without tips: the tips take height from the page, and
    // that alone moves the panel away from the centre.
    QTest::newRow("1024 x 710, tips shown: a page lower than the panel") << QSize(1024, 710) << true;
    QTest::newRow("1024 x 710, no tips") << QSize(1024, 710) << false;
}

void TestClassEnlargeVideo::panelStaysOnThePage()
{
    QFETCH(QSize, size);
    QFETCH(bool, tips);
    useServerRole(m_server->baseUrl(), QStringLiteral("teacher"), kTeacherUid);
    ClassWidget *window = openWindow(sampleClass());
    QVERIFY(window);
    m_room->resize(size);
    window->resize(size);
    auto *splitter = window->findChild<QSplitter *>(QStringLiteral("splitterWhiteboard"));
    // The lines below use the last two places of the splitter, so it must have at least two.
    QVERIFY(splitter != nullptr && splitter->count() >= 2);
    // The board shows the page (the material in use comes last before the tips), the tips below it or not.
    splitter->widget(splitter->count() - 2)->show();
    QWidget *tipsPanel = splitter->widget(splitter->count() - 1);
    // Set in both cases, so the result does not depend on whether the class opened with its tips.
    tipsPanel->setVisible(tips);
    // Showing and hiding only post a layout request. Delivering it now gives page and tips their
    // final sizes before the panel is placed and measured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QWidget *page = nullptr;
    // Stops before the last place, which is the tips, and takes the first visible widget as the
    // page.
    for (int i = 0; i + 1 < splitter->count() && page == nullptr; ++i) {
        if (splitter->widget(i)->isVisible())
            page = splitter->widget(i);
    }
    QVERIFY(page != nullptr);

    WidgetVideoItem *tile = window->getVideoItemList()->getTeacherItem();
    window->session().setOwnInChannel(kTeacherUid, true);
    window->slot_enlargeTchVideo(tile);
    TeacherEnlargeVideo *panel = window->enlargedTeacherVideo();
    QVERIFY(panel->isVisible());
    // Panel, page and tips have different parents, so their rectangles are compared in window
    // coordinates.
    const QRect onWindow(panel->mapTo(window, QPoint(0, 0)), panel->size());
    const QRect pageOnWindow(page->mapTo(window, QPoint(0, 0)), page->size());
    // Printed with a failed check, so the log shows by how many rows the panel is off.
    const QString where = QStringLiteral("the panel from row %1 to %2, the page from row %3 to %4, the window %5 high")
                              .arg(onWindow.top())
                              .arg(onWindow.bottom())
                              .arg(pageOnWindow.top())
                              .arg(pageOnWindow.bottom())
                              .arg(window->height());
    // A panel 500 high has to fit whole on a page of 600, but on a page of 400 it can only start
    // at the top. The rectangle tested is one pixel wide at the page's left edge, so only the rows
    // matter and not the panel's place sideways.
    if (pageOnWindow.height() >= onWindow.height()) {
        // On the page whole: never over the tips below it.
        QVERIFY2(
            pageOnWindow.contains(QRect(pageOnWindow.left(), onWindow.top(), 1, onWindow.height())), qPrintable(where));
        if (tips) {
            // Checked on its own, because staying within the page's rows does not by itself show
            // that the panel keeps clear of the tips.
            const QRect tipsOnWindow(tipsPanel->mapTo(window, QPoint(0, 0)), tipsPanel->size());
            QVERIFY2(!onWindow.intersects(tipsOnWindow), qPrintable(where));
        }
    } else {
        // A page lower than the panel: the panel keeps its size and starts at the page's top.
        QVERIFY2(onWindow.top() == pageOnWindow.top(), qPrintable(where));
    }
    // In the row without tips the window is 710 high, so the panel's centre has to lie between
    // rows 354 and 356.
    if (!tips) {
        // Room enough: centred as ever.
        QVERIFY2(qAbs(onWindow.center().y() - window->height() / 2) <= 1, qPrintable(where));
    }
}

PELTO_QTEST_MAIN(TestClassEnlargeVideo)
#include "tst_classenlargevideo.moc"
