// The student's window obeying the teacher's commands and following the teacher's presence, and the
// teacher's window commanding the class and bringing newcomers up to date.
#include "classroom/ClassNewcomers.h"
#include "classroom/ClassVideoSelection.h"
#include "classroom/StudentClassWidget.h"
#include "classroom/TeacherClassWidget.h"
#include "classroom/WidgetBigVideo.h"
#include "classroom/WidgetVideo.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "core/Paths.h"
#include "media/ListItemTeacherVideo.h"
#include "media/StudentVideoControlUtil.h"
#include "media/TeacherVideoListWidget.h"
#include "media/TeacherVideoPlayerWidget.h"
#include "platform/media/AVPlayer.h"
#include "rtc/SDKEventsBus.h"
#include "tests/classroom/ClassProbe.h"
#include "tests/classroom/RoleWindowFixture.h"
#include "tests/support/FakeAVPlayerBackend.h"
#include "tests/support/TestMain.h"
#include "whiteboard/WidgetWhiteBoard.h"
#include "widgets/TeacherTeachingPlanWidget.h"
#include "widgets/promptMessageWidget.h"

#include <QDir>
#include <QListWidget>
#include <QPushButton>

using namespace pelto::test;

namespace {

// Body of message 402. The type is a mask of switches: 1 for drawing, 8 for the microphone, 16 for
// the camera and 32 for page turning. The single enabled value applies to all bits in it, so 24
// with 0 switches microphone and camera off together.
QJsonObject functionControl(const QString &uid, int type, int enabled)
{
    return {{QStringLiteral("classid"), kClassId}, {QStringLiteral("type"), type}, {QStringLiteral("uid"), uid},
        {QStringLiteral("enabled"), enabled}};
}

// Body of message 404; on is 1 to highlight the member and 0 to take the highlight back.
QJsonObject highlight(const QString &uid, int on)
{
    return {{QStringLiteral("classid"), kClassId}, {QStringLiteral("uid"), uid}, {QStringLiteral("highlight"), on}};
}

// Tells whether the video in a member's tile is muted in this window. The uid must have a tile, as
// the lookup is used directly.
bool tileMuted(ClassWidget *window, const QString &uid)
{
    return window->getVideoItemList()->getItemByUid(uid)->getVideoWidget()->isVideoMuted();
}

} // namespace

// Each test opens one role's window through the shared fixture and then acts on it with received
// messages, direct slot calls or clicks. The outcome is read from three records of the fixture:
// the journal of engine calls, the messages sent and the message boxes shown. They pile up over a
// test, so a step that is to be judged alone starts by clearing the record it reads.
class TestRoleWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RoleWindowFixture::initOnce(); }
    void init() { m_f.setUp(); }
    void cleanup()
    {
        m_f.tearDown();
        // newcomerCatchUp stops the shared clock. Letting it run again here, and not at the end of
        // that test, also covers a check that fails and returns early.
        TestServices::clock().followSystem();
    }

    void studentWindowParts();
    void functionControl_data();
    void functionControl();
    void microphone();
    void teacherLeaves();
    void sharing();
    void newcomerCatchUp();
    void oldClientFallback_data();
    void oldClientFallback();
    void selectWhileMediaPlays();
    void studentAudioSwitch();
    void toolWindows();
    void classVideoFromToolbar();
    void cpuAlarmOnce();

private:
    StudentClassWidget *openStudent();
    TeacherClassWidget *openTeacher();
    // One fixture serves all tests; setUp and tearDown around each of them renew what it holds.
    RoleWindowFixture m_f;
};

// The role and the signed-in uid are chosen before the window is opened, so that it comes up as
// Mia's. Commands naming kMiaUid therefore concern the own devices, those naming kLeoUid a
// classmate.
StudentClassWidget *TestRoleWindows::openStudent()
{
    m_f.useRole(QStringLiteral("student"), kMiaUid);
    return m_f.open<StudentClassWidget>();
}

TeacherClassWidget *TestRoleWindows::openTeacher()
{
    m_f.useRole(QStringLiteral("teacher"), kTeacherUid);
    return m_f.open<TeacherClassWidget>();
}

void TestRoleWindows::studentWindowParts()
{
    StudentClassWidget *window = openStudent();
    QVERIFY(window != nullptr);
    QVERIFY(window->findChild<QWidget *>(QStringLiteral("widget_switchmode"))->isHidden());
    // The large sharing window exists from the start and is merely hidden; sharing() relies on
    // this when it takes the pointer before any share has begun.
    QVERIFY(window->sharingWindow() != nullptr && window->sharingWindow()->isHidden());
    QVERIFY(window->findChild<QPushButton *>(QStringLiteral("btnPen")) != nullptr);
    QCOMPARE(window->videoControl()->classInfo().class_id, kClassId);
}

// The engine column lists the expected calls on the own devices, in order; leoMuted is the
// expected state of Leo's tile. Mask 24 is 8 + 16 and gives two calls, audio first. Leo's camera
// bit mutes his tile without touching the own engine, while 1 | 8 | 32 lacks that bit and changes
// nothing visible here. The helper is written with :: because the test slot of the same name hides
// it inside the class.
void TestRoleWindows::functionControl_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QJsonObject>("control");
    QTest::addColumn<QStringList>("engine");
    QTest::addColumn<bool>("leoMuted");
    QTest::newRow("own microphone and camera off")
        << kTeacherUid << ::functionControl(kMiaUid, 24, 0)
        << QStringList {"1:enableLocalAudio(false)", "1:enableLocalVideoDataSend(false)"} << false;
    QTest::newRow("own camera on") << kTeacherUid << ::functionControl(kMiaUid, 16, 1)
                                   << QStringList {"1:enableLocalVideoDataSend(true)"} << false;
    QTest::newRow("another student's camera")
        << kTeacherUid << ::functionControl(kLeoUid, 16, 0) << QStringList {} << true;
    QTest::newRow("another student's other bits")
        << kTeacherUid << ::functionControl(kLeoUid, 1 | 8 | 32, 0) << QStringList {} << false;
    QTest::newRow("from a student: dropped") << kLeoUid << ::functionControl(kMiaUid, 24, 0) << QStringList {} << false;
}

void TestRoleWindows::functionControl()
{
    QFETCH(QString, sender);
    QFETCH(QJsonObject, control);
    QFETCH(QStringList, engine);
    QFETCH(bool, leoMuted);
    StudentClassWidget *window = openStudent();
    // Leo's tile starts unmuted, so a muted tile afterwards can only come from the command. For
    // the same reason the journal is emptied of the calls made while opening.
    window->getVideoItemList()->getItemByUid(kLeoUid)->muteVideo(false);
    m_f.script->journal.clear();
    receive(402, sender, control);
    QCOMPARE(m_f.script->journal.filter(QStringLiteral("enableLocal")), engine);
    QCOMPARE(tileMuted(window, kLeoUid), leoMuted);
    // The expected flag is worked out from the row: it needs Mia as target, the teacher as sender,
    // the camera bit and enabled 0. Mask 24 contains 16, so the first row gives true; the same
    // body sent by Leo gives false.
    const bool ownCameraOff = control.value("uid").toString() == kMiaUid && sender == kTeacherUid
        && (control.value("type").toInt() & 16) && control.value("enabled").toInt() == 0;
    QCOMPARE(window->isCameraOffByTeacher(), ownCameraOff);
}

void TestRoleWindows::microphone()
{
    // Steps: mute/unmute (the teacher's switch of Mia's microphone), hl:/unhl: <uid>, play (teacher media),
    // leave: <uid>. Whether the last step switched the own microphone on. The rows share one window (a class
    // window takes about a second to build); each starts from no restriction.
    struct Row
    {
        const char *name;
        QStringList steps;
        bool microphoneOn;
    };
    // Ending a highlight or a member's leave switches the microphone on again only if nothing else
    // holds it: no mute by the teacher, no media playing and, for a leave, nobody else
    // highlighted. The teacher's own leave lifts the mute, so "mute, leave:9001" ends with the
    // microphone on. With media playing it stays off even then.
    const QVector<Row> rows {
        {"un-highlight of another", {"hl:1002", "unhl:1002"}, true},
        {"own highlight", {"hl:1001"}, true},
        {"un-highlight while media plays", {"play", "hl:1002", "unhl:1002"}, false},
        {"un-highlight after the teacher's mute", {"mute", "hl:1002", "unhl:1002"}, false},
        {"un-highlight after mute and unmute", {"mute", "unmute", "hl:1002", "unhl:1002"}, true},
        {"a member leaves", {"leave:1002"}, true},
        {"a member leaves after the teacher's mute", {"mute", "leave:1002"}, false},
        {"a member leaves while another is highlighted", {"hl:1002", "leave:1002"}, false},
        {"the teacher leaves after the mute", {"mute", "leave:9001"}, true},
        {"the teacher leaves while media plays", {"mute", "play", "leave:9001"}, false},
    };
    StudentClassWidget *window = openStudent();
    // Carries out one step by its text form. The journal is cleared first, so after a sequence it
    // holds only what the last step caused; an earlier switching on cannot pass for a later one.
    const auto run = [this, window](const QString &step) {
        m_f.script->journal.clear();
        // The part after the colon. For steps without one, such as "mute" or "play", it is empty
        // and not used.
        const QString uid = step.section(QLatin1Char(':'), 1);
        if (step == QLatin1String("mute") || step == QLatin1String("unmute"))
            receive(402, kTeacherUid, ::functionControl(kMiaUid, 8, step == QLatin1String("unmute") ? 1 : 0));
        else if (step.startsWith(QLatin1String("hl:")) || step.startsWith(QLatin1String("unhl:")))
            receive(404, kTeacherUid, highlight(uid, step.startsWith(QLatin1String("hl:")) ? 1 : 0));
        else if (step == QLatin1String("play") || step == QLatin1String("stop"))
            window->selection()->playingVideo(step == QLatin1String("play"));
        else if (step.startsWith(QLatin1String("leave:")))
            window->slot_onChannelUserLeaved(uid);
    };
    for (const Row &row : rows) {
        // Brings the shared window back to a free state before each row: media stopped, the
        // teacher's mute lifted, the highlight of 1002 ended. The check that follows makes sure
        // the mute has really gone.
        for (const char *reset : {"stop", "unmute", "unhl:1002"})
            run(QLatin1String(reset));
        QVERIFY2(!window->isMicrophoneMutedByTeacher(), row.name);
        for (const QString &step : row.steps)
            run(step);
        // Compares both ways: a missing call fails a row that expects the microphone on, and an
        // unwanted call fails one that does not. The row's name goes into the message because all
        // rows run inside one test function.
        QVERIFY2(
            m_f.script->journal.contains(QStringLiteral("1:enableLocalAudio(true)")) == row.microphoneOn, row.name);
    }
}

// The teacher's restrictions last only while the teacher is there. Three are set with a single
// mask, and the teacher's leave then has to undo them in the roster, on the buttons and in the
// engine.
void TestRoleWindows::teacherLeaves()
{
    StudentClassWidget *window = openStudent();
    QSignalSpy offline(window, &StudentClassWidget::signal_teacher_offline);
    auto *pen = window->findChild<QPushButton *>(QStringLiteral("btnPen"));
    // The teacher switches Mia's drawing, camera and page turning off.
    receive(402, kTeacherUid, ::functionControl(kMiaUid, 1 | 16 | 32, 0));
    Utility::UserInfo mia;
    QVERIFY(window->userList()->getUserByUid(kMiaUid, mia));
    // Only the drawing bit is looked at, so other bits in the mask do not matter to the check.
    QCOMPARE(mia.disabledFunctions & 1, 1);
    QVERIFY(!pen->isEnabled());
    QVERIFY(window->isCameraOffByTeacher());
    // Cleared so that the camera call found below must stem from the teacher's leave.
    m_f.script->journal.clear();

    window->slot_onChannelUserLeaved(kTeacherUid);
    QCOMPARE(offline.count(), 1);
    QVERIFY(m_f.script->journal.contains(QStringLiteral("1:enableLocalVideoDataSend(true)")));
    QVERIFY(!window->isCameraOffByTeacher());
    // mia is a copy taken before the leave, so the entry has to be fetched again to see the lifted
    // restriction.
    QVERIFY(window->userList()->getUserByUid(kMiaUid, mia));
    QCOMPARE(mia.disabledFunctions & 1, 0);
    QVERIFY(pen->isEnabled());
    for (const char *name : {"btnPrePage", "btnNextPage"}) {
        if (auto *button = window->whiteBoard()->findChild<QPushButton *>(QLatin1String(name)))
            QVERIFY2(button->isEnabled(), name);
    }
    // Another member's leave is not the teacher's.
    window->slot_onChannelUserLeaved(kLeoUid);
    // The count is still 1 after Leo's leave: the signal stands for the teacher only, not for any
    // member who goes.
    QCOMPARE(offline.count(), 1);
}

// Message 401 starts a share with status 1 and ends it with status 0. Type 2 must leave the large
// window hidden, and type 0 is the desktop share that opens it.
void TestRoleWindows::sharing()
{
    StudentClassWidget *window = openStudent();
    WidgetBigVideo *large = window->sharingWindow();
    const auto share = [](int type, int status) {
        return QJsonObject {{QStringLiteral("type"), type}, {QStringLiteral("status"), status},
            {QStringLiteral("classid"), kClassId}, {QStringLiteral("width"), 1280}, {QStringLiteral("height"), 720}};
    };
    receive(401, kTeacherUid, share(2, 1));
    QVERIFY(large->isHidden());
    QVERIFY(!window->isSharingDesktop());

    receive(401, kTeacherUid, share(0, 1));
    QVERIFY(window->isSharingDesktop());
    QCOMPARE(large->showType(), 3);
    QVERIFY(large->isVideoAttached());
    QCOMPARE(large->getUserInfo().uid, kTeacherUid);
    // While the large window shows the teacher's picture, the teacher's small tile is muted; the
    // end of the share has to reverse this.
    QVERIFY(tileMuted(window, kTeacherUid));
    QVERIFY(m_f.script->journal.contains(QStringLiteral("1:setupRemoteVideo(9001,view)")));

    // The same setupRemoteVideo entry is expected at the start and at the end of the share.
    // Without clearing, the first one would satisfy the second check even if the video were never
    // attached again.
    m_f.script->journal.clear();
    receive(401, kTeacherUid, share(0, 0));
    QVERIFY(!window->isSharingDesktop());
    QVERIFY(large->isHidden());
    QVERIFY(!tileMuted(window, kTeacherUid));
    QVERIFY(m_f.script->journal.contains(QStringLiteral("1:setupRemoteVideo(9001,view)")));
}

// Someone who joins late has missed the messages sent so far, so the teacher's window repeats the
// current state to that member alone: the page, a running share and the member's switched-off
// functions.
void TestRoleWindows::newcomerCatchUp()
{
    TeacherClassWidget *window = openTeacher();
    QVERIFY(window != nullptr);
    Utility::UserInfo leo;
    QVERIFY(window->userList()->getUserByUid(kLeoUid, leo));
    // The restrictions are written straight into the roster, so no 402 has gone out for them
    // beforehand. The value 1 | 8 is 9, the mask expected in the message to Leo further down.
    leo.disabledFunctions = 1 | 8;
    window->userList()->fillUserByUid(leo);
    SDKEventsBus::instance()->emitStartScreenCapture(AVSDK::SDKCore(1), QSize(1280, 720));
    // Lets queued deliveries of the bus signal reach the window before its share size is read.
    QCoreApplication::processEvents();
    QCOMPARE(window->shareSize(), QSize(1280, 720));
    QCOMPARE(ofType(*m_f.sent, 401).size(), 1);
    // Drops the announcement made to the whole class, so that all that remains afterwards was
    // caused by Leo's joining.
    m_f.sent->clear();

    // Leo joins the media channel: what a newcomer is told goes to him alone.
    TestServices::clock().stop();
    emit window->session().engineUserJoined(kLeoUid);
    for (const SentMessage &sent : qAsConst(*m_f.sent)) {
        QCOMPARE(sent.route, QStringLiteral("peer"));
        QCOMPARE(sent.peer, kLeoUid);
    }
    const QList<SentMessage> pages = ofType(*m_f.sent, 301);
    QCOMPARE(pages.size(), 1);
    auto *board = qobject_cast<WidgetWhiteBoard *>(window->whiteBoard());
    // The message counts pages from 1 and the board from 0: with the first page open, index 0,
    // toPage has to be 1.
    QCOMPARE(pages.first().data().value("toPage").toInt(), board->currentPageIndex() + 1);
    const QList<SentMessage> sharing = ofType(*m_f.sent, 401);
    QCOMPARE(sharing.size(), 1);
    QCOMPARE(sharing.first().data().value("status").toInt(), 1);
    QCOMPARE(sharing.first().data().value("width").toInt(), 1280);
    QCOMPARE(sharing.first().data().value("height").toInt(), 720);
    // One 402 with the whole mask, to Leo alone; Mia has nothing switched off.
    const QList<SentMessage> controls = ofType(*m_f.sent, 402);
    QCOMPARE(controls.size(), 1);
    QCOMPARE(controls.first().route, QStringLiteral("peer"));
    QCOMPARE(controls.first().peer, kLeoUid);
    QCOMPARE(controls.first().data().value("type").toInt(), 9);
    QCOMPARE(controls.first().data().value("enabled").toInt(), 0);

    // The capture ends: everyone is told, newcomers no longer.
    m_f.sent->clear();
    SDKEventsBus::instance()->emitStopScreenCapture(AVSDK::SDKCore(1));
    QCoreApplication::processEvents();
    QCOMPARE(ofType(*m_f.sent, 401).first().data().value("status").toInt(), 0);
    m_f.sent->clear();
    // Moves the stopped clock on by the whole catch-up interval before Leo joins again. He is then
    // told the page anew, but gets no 401, as the share has ended.
    TestServices::clock().advance(ClassNewcomers::kPresenceCatchUpMs);
    emit window->session().engineUserJoined(kLeoUid);
    QCOMPARE(ofType(*m_f.sent, 301).size(), 1);
    QVERIFY(ofType(*m_f.sent, 401).isEmpty());
}

// The first column sets the kind of courseware in use, 1 for H5 and 0 for PDF. An expected box is
// written as its title, a bar and its text. The second row makes sure a nickname is escaped:
// "<b>Leo</b>" has to appear as typed and must not turn bold.
void TestRoleWindows::oldClientFallback_data()
{
    QTest::addColumn<int>("materialType");
    QTest::addColumn<QString>("leoName");
    QTest::addColumn<QStringList>("boxes");
    const QString tips = QStringLiteral(
        "Tips|<p>Student %1 is unable to use the animated courseware and switches to PDF courseware.</p>");
    QTest::newRow("H5 class: box, PDF, 685") << 1 << "Leo" << QStringList(tips.arg("Leo"));
    QTest::newRow("name shown as text") << 1 << "<b>Leo</b>" << QStringList(tips.arg("&lt;b&gt;Leo&lt;/b&gt;"));
    QTest::newRow("PDF class: only the 685") << 0 << "Leo" << QStringList();
}

// A client that cannot show animations moves the class to PDF. Leo announces himself with
// supportAnimation 0, and the teacher's window answers with a 685 of type 0. That message goes out
// even if the class is on PDF already; only the box is left out then.
void TestRoleWindows::oldClientFallback()
{
    QFETCH(int, materialType);
    QFETCH(QString, leoName);
    QFETCH(QStringList, boxes);
    ClassInfoEntity info = sampleClass();
    // Entry 1 of the sample class is Leo. The name is changed before the window opens, as the
    // window is built from this copy.
    info.students[1].nickname = leoName;
    m_f.useRole(QStringLiteral("teacher"), kTeacherUid);
    TeacherClassWidget *window = m_f.open<TeacherClassWidget>(info);
    // Set after opening, so that it overrides whatever the class data led to and each row starts
    // from the type it names.
    ClassProbe::state(window->session()).materialType = materialType;

    receive(103, kLeoUid,
        {{"classid", kClassId}, {"source", "12"}, {"clientVersion", "1.0"}, {"video_local_play_capability", 0},
            {"award_version", 3}, {"supportAnimation", 0}});
    QCOMPARE(m_f.boxes, boxes);
    QCOMPARE(window->session().materialType(), 0);
    const QList<SentMessage> switches = ofType(*m_f.sent, 685);
    QCOMPARE(switches.size(), 1);
    QCOMPARE(switches.first().data().value("type").toInt(), 0);
    QCOMPARE(switches.first().data().value("mtlid").toString(), QStringLiteral("701"));
    Utility::UserInfo leo;
    QVERIFY(window->userList()->getUserByUid(kLeoUid, leo));
    // The same message also tells what Leo's client can do, and both values have to end up in his
    // roster entry.
    QCOMPARE(leo.awardVersion, 3);
    QCOMPARE(leo.videoLocalPlayCapability, 0);
}

// While media plays, choosing a member for the large picture sends no 404 and brings up a prompt
// instead. The same call goes through once playing has ended, which shows that media was the only
// obstacle.
void TestRoleWindows::selectWhileMediaPlays()
{
    TeacherClassWidget *window = openTeacher();
    WidgetVideoItem *leo = window->getVideoItemList()->getItemByUid(kLeoUid);
    window->selection()->playingVideo(true);
    window->slot_switchBigVideo(leo);
    QVERIFY(ofType(*m_f.sent, 404).isEmpty());
    QVERIFY(window->findChild<promptMessageWidget *>() != nullptr);

    window->selection()->playingVideo(false);
    window->slot_switchBigVideo(leo);
    const QList<SentMessage> highlights = ofType(*m_f.sent, 404);
    QCOMPARE(highlights.size(), 1);
    QCOMPARE(highlights.first().data().value("uid").toString(), kLeoUid);
    QCOMPARE(highlights.first().data().value("highlight").toInt(), 1);
}

// A switch made in the teacher's window has two effects that must agree: a 402 to the student
// concerned and the matching bit in the roster. Switching the sound off sets bit 8; switching it
// on clears it, leaving 0.
void TestRoleWindows::studentAudioSwitch()
{
    TeacherClassWidget *window = openTeacher();
    window->slot_setEnableAudio(kLeoUid, false);
    const QList<SentMessage> controls = ofType(*m_f.sent, 402);
    QCOMPARE(controls.size(), 1);
    QCOMPARE(controls.first().peer, kLeoUid);
    QCOMPARE(controls.first().data().value("type").toInt(), 8);
    Utility::UserInfo leo;
    QVERIFY(window->userList()->getUserByUid(kLeoUid, leo));
    QCOMPARE(leo.disabledFunctions, 8);
    window->slot_setEnableAudio(kLeoUid, true);
    QVERIFY(window->userList()->getUserByUid(kLeoUid, leo));
    QCOMPARE(leo.disabledFunctions, 0);
}

// Each of the two buttons opens its window on one click and closes it on the next. The test checks
// that the video button is disabled while the plan is open, and that each button is usable after
// the other's window has closed.
void TestRoleWindows::toolWindows()
{
    TeacherClassWidget *window = openTeacher();
    auto *plan = window->findChild<QPushButton *>(QStringLiteral("btnTeachingPlan"));
    auto *video = window->findChild<QPushButton *>(QStringLiteral("btnTeachingVideo"));
    QVERIFY(plan != nullptr && video != nullptr);
    plan->click();
    QVERIFY(window->planWidget() != nullptr && window->planWidget()->isVisible());
    QVERIFY(!video->isEnabled());
    plan->click();
    QVERIFY(window->planWidget() == nullptr);
    QVERIFY(video->isEnabled());

    video->click();
    // A QPointer turns null when its object is destroyed. The window forgets the list at once, but
    // the list itself goes through a deferred delete, so the pending events are delivered before
    // isNull() is asked.
    QPointer<TeacherVideoListWidget> list = window->videoListWidget();
    QVERIFY(list != nullptr && list->isVisible());
    video->click();
    QVERIFY(window->videoListWidget() == nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(list.isNull());
    QVERIFY(plan->isEnabled());
}

// Follows one playback through message 501. Opening the player sends type 5 with the video's id,
// Mia reports back with type 6, type 1 then goes out and the teacher's microphone is switched off.
// Closing sends type 4 and switches it on again.
void TestRoleWindows::classVideoFromToolbar()
{
    // A downloaded class video opens the player from the list; the window's roster answers it.
    QtAV::AVPlayer::setBackendFactory([] { return std::make_unique<FakeAVPlayerBackend>(); });
    ClassInfoEntity info = sampleClass();
    // Adds the video to info, so it has to run before the window is opened with that data.
    QVERIFY(addDownloadedVideo(info));
    m_f.useRole(QStringLiteral("teacher"), kTeacherUid);
    TeacherClassWidget *window = m_f.open<TeacherClassWidget>(info);
    window->findChild<QPushButton *>(QStringLiteral("btnTeachingVideo"))->click();
    TeacherVideoListWidget *list = window->videoListWidget();
    QVERIFY(list != nullptr);
    auto *tile = qobject_cast<ListItemTeacherVideo *>(list->listWidget()->itemWidget(list->listWidget()->item(0)));
    QVERIFY(tile != nullptr);
    tile->playButton()->click();
    QPointer<TeacherVideoPlayerWidget> player = tile->playerWidget();
    QVERIFY(player != nullptr && player->isVisible());
    QVERIFY(player->allStudentsCanPlayLocalVideo());
    QList<SentMessage> sent = ofType(*m_f.sent, 501);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().data().value("type").toInt(), 5);
    QCOMPARE(sent.first().data().value("videoid").toString(), info.material.videos.first().id);

    receive(501, kMiaUid, {{"type", 6}, {"classid", kClassId}});
    // The reply marks Mia as ready. In this setup her answer alone is enough for the type 1 to
    // follow, with no word from Leo.
    QVERIFY(window->getVideoReadyForPlaying(kMiaUid));
    sent = ofType(*m_f.sent, 501);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.last().data().value("type").toInt(), 1);
    QVERIFY(m_f.script->journal.contains(QStringLiteral("1:enableLocalAudio(false)")));

    player->close();
    QCOMPARE(ofType(*m_f.sent, 501).last().data().value("type").toInt(), 4);
    // Readiness belongs to one playback and is forgotten on closing, so the next video has to be
    // confirmed afresh.
    QVERIFY(!window->getVideoReadyForPlaying(kMiaUid));
    QCOMPARE(m_f.script->journal.last(), QStringLiteral("1:enableLocalAudio(true)"));
    // The player is deleted later, not inside close(). It has to be gone before the fake backend
    // factory is taken away and the download folder removed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(player.isNull());
    QtAV::AVPlayer::setBackendFactory({});
    QDir(downloadResourceDir()).removeRecursively();
}

// The handler stands in for the open box and raises another alarm from inside it. Because that
// call is nested in the first, it arrives while the box still counts as shown and must not add a
// second title.
void TestRoleWindows::cpuAlarmOnce()
{
    TeacherClassWidget *window = openTeacher();
    // A second alarm while the box is open is dropped.
    MessageBoxGate::setHandler([this, window](const MessageBoxGate::Request &r) {
        m_f.boxes << r.title;
        window->slot_onCpuResourceAlarm(97);
        return QMessageBox::Ok;
    });
    window->slot_onCpuResourceAlarm(95);
    QCOMPARE(m_f.boxes, QStringList(QStringLiteral("Waring!!!")));
    // The flag has to be down again once the box returns, or later alarms would stay silent. The
    // alarm at 96 proves it by adding one more box, two in all.
    QVERIFY(!window->isCpuAlarmShown());
    window->slot_onCpuResourceAlarm(96);
    QCOMPARE(m_f.boxes.size(), 2);
}

PELTO_QTEST_MAIN(TestRoleWindows)
#include "tst_rolewindows.moc"
