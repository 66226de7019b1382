// The last panels of the class window: selecting a student into the big video, the big video panel itself,
// the enlarged teacher video's events, the window's layout, the students' demand notes, the page tips,
// praise and its animation, and the camera and audio panel.
#include "chat/WidgetChatBase.h"
#include "classroom/ClassDemands.h"
#include "classroom/ClassEngineEvents.h"
#include "classroom/ClassMaterialChange.h"
#include "classroom/ClassPraise.h"
#include "classroom/ClassSession.h"
#include "classroom/ClassToolButtons.h"
#include "classroom/ClassVideoSelection.h"
#include "classroom/ClassWidgetSetting.h"
#include "classroom/PraiseEffectsWidget.h"
#include "classroom/StudentClassWidget.h"
#include "classroom/StudentNewDemandsWidget.h"
#include "classroom/TeacherClassWidget.h"
#include "classroom/TeacherEnlargeVideo.h"
#include "classroom/TeacherNewCourseTips.h"
#include "classroom/WidgetAwardsList.h"
#include "classroom/WidgetBigVideo.h"
#include "classroom/WidgetVideo.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "classroom/WidgetVideoItemS.h"
#include "classroom/studentclassperference.h"
#include "core/SignalQueueMgr.h"
#include "platform/media/AVPlayer.h"
#include "rtc/DeviceDetectingUtil.h"
#include "tests/classroom/RoleWindowFixture.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/FakeAVPlayerBackend.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"
#include "whiteboard/WidgetColorPallet.h"
#include "whiteboard/WidgetPens.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimerEvent>

using namespace pelto::test;

namespace {

// Looks the key up at run time in the shared translator, so the expected texts follow the loaded
// language instead of being fixed in the tests.
QString uiText(const char *key)
{
    return Translatelanguage::instance()->translate(QLatin1String(key), 0);
}

// Reads the count from the window's roster, not from a tile, so it shows what a praise has really
// stored there.
int praiseCount(ClassWidget *window, const QString &uid)
{
    // The lookup's result is not checked: for a uid the roster does not know, the count would be
    // whatever the untouched member holds. Call it only with listed members.
    Utility::UserInfo member;
    window->userList()->getUserByUid(uid, member);
    return member.praiseCount;
}

// Finds the label by its object name, so renaming it in the tile's form breaks these tests. The
// callers use the pointer unchecked.
QLabel *alertOf(WidgetVideoItem *tile)
{
    return tile->findChild<QLabel *>(QStringLiteral("labelAlertMsg"));
}

// A timer's expiry, handed to it at once.
void expire(QTimer *timer)
{
    // The event carries the timer's own id, because QTimer acts only on an event whose id matches.
    // The timer must be running. A single-shot timer stops itself before it emits timeout, which
    // lets a test see both the effect and the stop.
    QTimerEvent event(timer->timerId());
    QCoreApplication::sendEvent(timer, &event);
}

// Keeps the first students of the sample class in their order, so 1 leaves Mia alone and 2 leaves
// Mia and Leo. A count beyond the list keeps the whole list. Each one kept gets a proposal, which
// the demand note later shows.
ClassInfoEntity withStudents(int count)
{
    ClassInfoEntity info = sampleClass();
    info.students = info.students.mid(0, count);
    for (ClassUserInfo &student : info.students)
        student.proposals = {QStringLiteral("Please speak slowly")};
    return info;
}

} // namespace

// Each test drives real class windows and checks them from outside: the scripted engine's journal,
// the messages captured in sent, the test server's recorded requests and the event log. Qt Test
// calls init and cleanup around each test and each data row, so no window or recorded traffic
// carries over.
class TestClassVideoAndPraise : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds these by their slot names: initTestCase runs once, init and cleanup run around
    // each row, and a slot ending in _data fills the table for the test of the same name. Renaming
    // one of a pair without the other breaks the link.
    void initTestCase();
    void init();
    void cleanup();

    void selection();
    void selectionFailure();
    void playingVideoCancelsSelection();
    void bigVideoShowTypes();
    void bigVideoAudio_data();
    void bigVideoAudio();
    void enlargeEvents();
    void layoutOnResize();
    void demandButtonPlace_data();
    void demandButtonPlace();
    void demandNote();
    void tips();
    void praiseSingle();
    void praiseList();
    void praiseCloseMidAnimation();
    void requestsWiredByRole_data();
    void requestsWiredByRole();
    void cameraPanel_data();
    void cameraPanel();

private:
    // Sets the role first, then opens the window and marks the member of each tile as present in
    // the channel, so the tests start with everybody joined. Returns null when the window cannot
    // be opened, hence the QVERIFY after each call.
    TeacherClassWidget *openTeacher(const ClassInfoEntity &info = sampleClass())
    {
        m_f.useRole(QStringLiteral("teacher"), kTeacherUid);
        TeacherClassWidget *window = m_f.open<TeacherClassWidget>(info);
        if (window != nullptr) {
            for (int i = 0; i < window->getVideoItemList()->count(); ++i)
                window->session().showMemberInChannel(window->getVideoItemList()->at(i)->getUserInfo().uid, true);
        }
        return window;
    }
    // Looks the tile up afresh by uid, so a test need not rely on the order of the video column.
    WidgetVideoItem *tileOf(ClassWidget *window, const QString &uid)
    {
        return window->getVideoItemList()->getItemByUid(uid);
    }

    // Holds what a test shares with its window: the room container, the engine script, the sent
    // messages and the HTTP server. Destroying its room destroys the window inside, which
    // praiseCloseMidAnimation relies on.
    RoleWindowFixture m_f;
    // A pointer, so that init can build a new one for each test and cleanup can drop it after the
    // windows are gone.
    std::unique_ptr<ActionEventLogFiles> m_logs;
};

void TestClassVideoAndPraise::initTestCase()
{
    RoleWindowFixture::initOnce();
    // These timings are static and stay for the whole run. With steps of a few milliseconds an
    // animation ends well within the wait of QTRY_VERIFY, while it is still running right after
    // the call that starts it.
    PraiseEffectsWidget::Timings fast;
    fast.frameMs = 1;
    fast.moveDelayMs = 5;
    fast.flightMs = 5;
    fast.flowerFlightMs = 5;
    PraiseEffectsWidget::setTimings(fast);
}

void TestClassVideoAndPraise::init()
{
    // The log files come before the fixture and go after it, so events written while a window
    // opens or closes still land in this test's own files.
    m_logs = std::make_unique<ActionEventLogFiles>();
    m_f.setUp();
}

void TestClassVideoAndPraise::cleanup()
{
    // The windows go first, while the overrides they may use are still in place. The desktop size
    // and the tooltip shower are static and would leak into the next test, and the shower set by
    // cameraPanel refers to a list that lived on that test's stack.
    m_f.tearDown();
    WidgetBigVideo::setDesktopSizeForTesting(QSize());
    ClassWidgetSetting::setTooltipShowerForTesting({});
    Singleton<DeviceDetectingUtil>::destroy();
    m_logs.reset();
}

// Follows one selection through its stages: refused for the teacher, made for Mia, moved to Leo,
// then undone. At each stage the room's record of a member's video widget must agree with the
// panel, the tile's alert and the selected tile.
void TestClassVideoAndPraise::selection()
{
    ClassInfoEntity info = sampleClass();
    // A nickname with markup shows whether the alert label would interpret it. As rich text the
    // tags would vanish and Leo would turn bold.
    info.students[1].nickname = QStringLiteral("<b>Leo</b>");
    TeacherClassWidget *window = openTeacher(info);
    QVERIFY(window);
    WidgetBigVideo *big = window->bigVideo();
    WidgetVideoItem *mia = tileOf(window, kMiaUid);
    WidgetVideoItem *leo = tileOf(window, kLeoUid);

    {
        // The teacher is never selected: only the warning.
        MessageCapture capture;
        // The qualified name calls the base class version directly, even where TeacherClassWidget
        // overrides the slot, so it is the base's own check that is tested.
        window->ClassWidget::slot_switchBigVideo(tileOf(window, kTeacherUid));
        QVERIFY(capture.hasMessage(QtWarningMsg,
            QStringLiteral("cannot select teacher, only can select student. teacherId:%1").arg(kTeacherUid)));
        QVERIFY(big->isHidden());
        // The filter matches any journal entry containing this text, so a refused selection must
        // not have touched a video binding at all.
        QVERIFY(m_f.script->journal.filter(QStringLiteral("Video(")).isEmpty());
        QVERIFY(m_f.sent->isEmpty());
        QVERIFY(window->selection()->selectedTile() == nullptr);
    }

    window->slot_switchBigVideo(mia);
    QCOMPARE(big->showType(), 1);
    QVERIFY(big->isVisible());
    QCOMPARE(big->size(), QSize(300, 225));
    QVERIFY(big->getVideoWidget()->isCropToFit());
    // The room records which widget shows each member. After a selection it must name the panel's
    // view, otherwise later binds would go to the tile.
    QCOMPARE(m_f.room->getUserVideoWidget(kMiaUid), static_cast<QWidget *>(big->getVideoWidget()));
    QCOMPARE(alertOf(mia)->text(), QStringLiteral("Mia ") + uiText("selecteSomeOne"));
    QCOMPARE(ofType(*m_f.sent, 402).size(), 1);
    QCOMPARE(ofType(*m_f.sent, 402).first().route, QStringLiteral("channel"));
    // Compares the whole payload, so an added, missing or renamed field fails the test as surely
    // as a wrong value does.
    QCOMPARE(ofType(*m_f.sent, 402).first().data(),
        (QJsonObject {{QStringLiteral("classid"), kClassId}, {QStringLiteral("type"), 16},
            {QStringLiteral("uid"), kMiaUid}, {QStringLiteral("enabled"), 1}}));
    QCOMPARE(ofType(*m_f.sent, 404).size(), 1);

    // A second student: the first one's video goes back to her tile first.
    m_f.script->journal.clear();
    window->slot_switchBigVideo(leo);
    const QStringList binds = m_f.script->journal.filter(QStringLiteral("setupRemoteVideo"));
    // Mia's view must be bound back before Leo's is bound to the panel, because both use the same
    // big view and must not hold it together.
    QVERIFY(binds.indexOf(QStringLiteral("1:setupRemoteVideo(1001,view)"))
        < binds.indexOf(QStringLiteral("1:setupRemoteVideo(1002,view)")));
    // Needed beside the order check: indexOf gives -1 for a missing entry, and -1 is less than any
    // index, so the comparison above would pass even if Mia's bind had never happened.
    QVERIFY(binds.contains(QStringLiteral("1:setupRemoteVideo(1001,view)")));
    QCOMPARE(m_f.room->getUserVideoWidget(kMiaUid), static_cast<QWidget *>(mia->getVideoWidget()));
    QCOMPARE(alertOf(mia)->text(), QString());
    QCOMPARE(m_f.room->getUserVideoWidget(kLeoUid), static_cast<QWidget *>(big->getVideoWidget()));
    QCOMPARE(big->getUserInfo().uid, kLeoUid);
    QVERIFY(window->selection()->selectedTile() == leo);
    // The name comes from the server: shown as it is.
    QCOMPARE(alertOf(leo)->text(), QStringLiteral("<b>Leo</b> ") + uiText("selecteSomeOne"));
    QCOMPARE(alertOf(leo)->textFormat(), Qt::PlainText);

    // Back to the tile.
    window->slot_switchSmallVideo(leo);
    // Undoing the selection hides the panel, clears the selected tile and returns the room's
    // record to Leo's tile, the same three things a selection sets.
    QVERIFY(big->isHidden());
    QVERIFY(window->selection()->selectedTile() == nullptr);
    QCOMPARE(m_f.room->getUserVideoWidget(kLeoUid), static_cast<QWidget *>(leo->getVideoWidget()));
}

// When the engine refuses the bind, the selection must be rolled back completely: an error in the
// log, no message to the class, a hidden panel and no selected tile.
void TestClassVideoAndPraise::selectionFailure()
{
    TeacherClassWidget *window = openTeacher();
    QVERIFY(window);
    WidgetVideoItem *mia = tileOf(window, kMiaUid);
    // Set only after the window is open, so the binds made while opening still succeed. From here
    // on each setupRemoteVideo call returns -1, including one that tries to bind the tile again.
    m_f.script->results.insert(QStringLiteral("setupRemoteVideo"), -1);
    MessageCapture capture;
    window->slot_switchBigVideo(mia);
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("switch video widget failured.")));
    QVERIFY(window->bigVideo()->isHidden());
    QVERIFY(ofType(*m_f.sent, 402).isEmpty());
    // Nothing is left pointing at the hidden panel.
    QCOMPARE(m_f.room->getUserVideoWidget(kMiaUid), static_cast<QWidget *>(mia->getVideoWidget()));
    QVERIFY(window->selection()->selectedTile() == nullptr);
}

void TestClassVideoAndPraise::playingVideoCancelsSelection()
{
    TeacherClassWidget *window = openTeacher();
    QVERIFY(window);
    window->slot_switchBigVideo(tileOf(window, kMiaUid));
    QVERIFY(window->selection()->selectedTile() != nullptr);

    // Emitting the signal on the shared queue stands for a material video starting to play. It
    // must undo the selection and lock the zoom and audio buttons of both students, so that nobody
    // can be selected while it plays.
    SignalQueueMgr::instance()->signalplayingVideo(true);
    QVERIFY(window->selection()->selectedTile() == nullptr);
    QVERIFY(window->bigVideo()->isHidden());
    for (const QString &uid : {kMiaUid, kLeoUid}) {
        WidgetVideoItem *tile = tileOf(window, uid);
        QVERIFY(!tile->findChild<QPushButton *>(QStringLiteral("btnZoom"))->isEnabled());
        QVERIFY(!tile->findChild<QPushButton *>(QStringLiteral("btnAudio"))->isEnabled());
    }

    SignalQueueMgr::instance()->signalplayingVideo(false);
    // The end of the video unlocks the buttons again. Only Leo's tile is checked here, the one
    // that was not selected.
    QVERIFY(tileOf(window, kLeoUid)->findChild<QPushButton *>(QStringLiteral("btnZoom"))->isEnabled());
    QVERIFY(tileOf(window, kLeoUid)->findChild<QPushButton *>(QStringLiteral("btnAudio"))->isEnabled());
}

void TestClassVideoAndPraise::bigVideoShowTypes()
{
    // Fixes the desktop size so that the geometry expected for type 3 does not depend on the
    // screen of the machine running the test.
    WidgetBigVideo::setDesktopSizeForTesting(QSize(1920, 1080));
    QWidget host;
    host.resize(1920, 1080);
    // The host owns the panel and deletes it at the end of the test, so the bare pointer needs no
    // delete.
    auto *big = new WidgetBigVideo(&host);
    Utility::UserInfo mia;
    mia.uid = kMiaUid;
    mia.name = QStringLiteral("Mia");
    big->setUserInfo(mia);
    QVERIFY(big->findChild<QWidget *>(QStringLiteral("widgetTool"))->isHidden());

    big->setShowType(3);
    // Type 3 takes 80% of the desktop and centres it: 1920 * 0.8 = 1536 and 1080 * 0.8 = 864,
    // which leaves (1920 - 1536) / 2 = 192 at the left and (1080 - 864) / 2 = 108 at the top.
    QCOMPARE(big->geometry(), QRect(192, 108, 1536, 864));
    QVERIFY(!big->getVideoWidget()->isCropToFit());
    // Tests isHidden rather than isVisible because the host is never shown: a child of a hidden
    // parent is not visible, while isHidden still tells whether the panel itself was hidden.
    QVERIFY(!big->isHidden());

    big->setShowType(1);
    // Only the size changes, to the small 300 x 225. The top left corner stays where type 3 put
    // it.
    QCOMPARE(big->geometry(), QRect(192, 108, 300, 225));
    QVERIFY(big->getVideoWidget()->isCropToFit());

    // Type 0 both hides the panel and mutes its view, and going back to type 1 has to undo both.
    // Otherwise the panel would come back with no picture.
    big->setShowType(0);
    QVERIFY(big->isHidden());
    QVERIFY(big->getVideoWidget()->isVideoMuted());
    big->setShowType(1);
    QVERIFY(!big->isHidden());
    QVERIFY(!big->getVideoWidget()->isVideoMuted());

    // Frames of the member reach the view; others do not.
    QImage frame(8, 6, QImage::Format_RGB32);
    frame.fill(Qt::red);
    // The panel filters frames by uid. It holds Mia, 1001, so the frame of 1002 must leave the
    // image null.
    big->slot_deliverImage(1002, frame);
    QVERIFY(big->getVideoWidget()->image().isNull());
    big->slot_deliverImage(1001, frame);
    QCOMPARE(big->getVideoWidget()->image().size(), QSize(8, 6));

    QSignalSpy exits(big, &WidgetBigVideo::signal_exitBigVideo);
    // Closing must report the member once, so that the owner can end the selection, and must leave
    // the panel in the same state as setting type 0.
    big->close();
    QCOMPARE(exits.size(), 1);
    QCOMPARE(exits.first().first().toString(), kMiaUid);
    QCOMPARE(big->showType(), 0);
    QVERIFY(big->getVideoWidget()->isVideoMuted());
}

// The last column is the error code expected in the log, with 0 for success. A refusal by the
// engine and a missing engine have to stay distinguishable, as 4 and 3.
void TestClassVideoAndPraise::bigVideoAudio_data()
{
    QTest::addColumn<bool>("engine");
    QTest::addColumn<int>("engineResult");
    QTest::addColumn<int>("code");
    QTest::newRow("engine takes it") << true << 0 << 0;
    QTest::newRow("engine refuses") << true << -1 << 4;
    QTest::newRow("no engine") << false << 0 << 3;
}

void TestClassVideoAndPraise::bigVideoAudio()
{
    QFETCH(bool, engine);
    QFETCH(int, engineResult);
    QFETCH(int, code);
    // Destroyed before the panel is built and clicked, so the click finds no engine to ask.
    if (!engine)
        Singleton<SDKProxy>::destroy();
    QWidget host;
    auto *big = new WidgetBigVideo(&host);
    Utility::UserInfo mia;
    mia.uid = kMiaUid;
    big->setUserInfo(mia);
    auto *button = big->findChild<QPushButton *>(QStringLiteral("btnAudio"));
    m_f.script->results.insert(QStringLiteral("enableRemoteAudio"), engineResult);
    m_f.script->journal.clear();

    MessageCapture capture;
    button->click();
    if (code == 0) {
        QVERIFY(big->isAudioMuted());
        button->click();
        QVERIFY(!big->isAudioMuted());
        // The engine's argument means enabled, the opposite of the panel's mute flag: the first
        // click mutes and sends false, the second unmutes and sends true.
        QCOMPARE(m_f.script->journal.filter(QStringLiteral("enableRemoteAudio")),
            QStringList({"1:enableRemoteAudio(1001,false)", "1:enableRemoteAudio(1001,true)"}));
    } else {
        // The engine kept the sound on: so do the flag and the button.
        QVERIFY(
            capture.hasMessage(QtCriticalMsg, QStringLiteral("shiel audio is failed, isMute:1  errCode:%1").arg(code)));
        // The flag may change only after the engine agrees. A click flips a checkable button by
        // itself, so on failure the button has to be set back as well, or it would show a mute
        // that never took place.
        QVERIFY(!big->isAudioMuted());
        QVERIFY(!button->isChecked());
    }
}

// Enlarging and shrinking the teacher's video must each write one event, and the session flag, the
// tile's alert and the room's record must follow.
void TestClassVideoAndPraise::enlargeEvents()
{
    TeacherClassWidget *window = openTeacher();
    QVERIFY(window);
    WidgetVideoItem *teacher = tileOf(window, kTeacherUid);
    window->slot_enlargeTchVideo(teacher);
    QVERIFY(window->session().teacherVideoEnlarged());
    QCOMPARE(alertOf(teacher)->text(), uiText("teacherVideoEnlarge"));
    QCOMPARE(
        m_f.room->getUserVideoWidget(kTeacherUid), static_cast<QWidget *>(window->enlargedTeacherVideo()->videoView()));
    window->slot_ZoomOutTchVideo();
    // Searches the raw event text, so it depends on the JSON being written without a space after
    // the colon.
    const QStringList events = m_logs->eventBodies().filter(QStringLiteral("\"event_id\":341"));
    QCOMPARE(events.size(), 2);
    QVERIFY(events.at(0).contains(QStringLiteral("\"zoom\":1")));
    QVERIFY(events.at(1).contains(QStringLiteral("\"zoom\":0")));

    // Without a roster nothing moves.
    window->slot_releaseUserList();
    MessageCapture capture;
    window->slot_enlargeTchVideo(teacher);
    QVERIFY(capture.contains(QStringLiteral("or userList is null.")));
    QVERIFY(!window->session().teacherVideoEnlarged());
    QCOMPARE(m_logs->eventBodies().filter(QStringLiteral("\"event_id\":341")).size(), 2);
}

void TestClassVideoAndPraise::layoutOnResize()
{
    TeacherClassWidget *window = openTeacher();
    QVERIFY(window);
    window->createAwardsList();
    m_f.room->show();
    m_f.room->resize(1300, 860);
    // Delivers the pending resize and layout events. Without it the positions below could still
    // belong to the old size.
    QCoreApplication::processEvents();
    // Makes sure the resize really reached the window, because positions counted up from the
    // bottom edge mean little in a window that is still tiny.
    QVERIFY(window->height() > 300);
    const int tool = window->findChild<QWidget *>(QStringLiteral("widget_tool"))->height();
    WidgetBigVideo *big = window->bigVideo();
    // The panel stands on the tool bar with a gap of 10 pixels. In a window 800 high with a bar of
    // 60 and a panel of 225, its top is at 800 - 225 - 60 - 10 = 505.
    QCOMPARE(big->pos(), QPoint(10, window->height() - big->height() - tool - 10));
    WidgetPens *pens = window->pensPopup();
    QCOMPARE(pens->y(), window->height() - tool - pens->height());
    // Compares with placePopup itself rather than with numbers, so this proves that the resize
    // applies the popup rule, not what the rule gives.
    QCOMPARE(window->colorPallet()->pos(), window->selection()->placePopup(window->colorPallet()));
    QWidget *chat = window->chatWidget();
    // The offsets count from the middle of the window and from its bottom edge: at a width of 1200
    // the chat starts at x = 530 and the awards list at x = 360.
    QCOMPARE(chat->pos(), QPoint(window->width() / 2 - 70, window->height() - chat->height() - 40));
    WidgetAwardsList *awards = window->awardsList();
    QCOMPARE(awards->pos(), QPoint(window->width() / 2 - 240, window->height() - awards->height() - 60));
}

// The shift is what the demand button is moved to the right relative to its student's tile: 6
// pixels with one student, none with two.
void TestClassVideoAndPraise::demandButtonPlace_data()
{
    QTest::addColumn<int>("students");
    QTest::addColumn<int>("shift");
    QTest::newRow("teacher and one student") << 1 << 6;
    QTest::newRow("teacher and two students") << 2 << 0;
}

void TestClassVideoAndPraise::demandButtonPlace()
{
    QFETCH(int, students);
    QFETCH(int, shift);
    TeacherClassWidget *window = openTeacher(withStudents(students));
    QVERIFY(window);
    window->resize(1200, 800);
    // Places the buttons at once for the new size, so the check does not depend on when the event
    // loop would do it.
    window->demands()->layout();
    const QPoint tile = tileOf(window, kMiaUid)->mapTo(window, QPoint(0, 0));
    // The button is 32 wide and ends at the tile's left edge plus the shift. With one student it
    // runs from tile.x() - 26 to tile.x() + 6, and with two it just touches the tile.
    QCOMPARE(window->demands()->demandButton(1)->geometry(), QRect(tile.x() + shift - 32, tile.y(), 32, 66));
    // The popup shares the button's right edge and top, so its 600 pixels open to the left and
    // cover the place of the button.
    QCOMPARE(window->demands()->preferencePopup(1)->geometry(), QRect(tile.x() + shift - 600, tile.y(), 600, 192));
    if (students == 2) {
        const QPoint second = tileOf(window, kLeoUid)->mapTo(window, QPoint(0, 0));
        QCOMPARE(window->demands()->demandButton(2)->pos(), QPoint(second.x() - 32, second.y()));
    }
}

// Follows a demand from the note to the thanks picture and then to the preferences. Note and
// button replace each other: while one set's note or popup is open its button is hidden, and
// closing brings it back.
void TestClassVideoAndPraise::demandNote()
{
    ClassInfoEntity info = withStudents(1);
    // A new demand makes the window open the note straight away instead of the button. The id is
    // what the read report must carry back to the server.
    info.students[0].demand_is_new = true;
    info.students[0].demand_id = 3101;
    TeacherClassWidget *window = openTeacher(info);
    QVERIFY(window);
    QPointer<StudentNewDemandsWidget> note = window->demands()->demandNote(1);
    QVERIFY(note);
    QVERIFY(window->demands()->demandButton(1)->isHidden());
    // Forgets the requests made while the window opened, so that the one counted below comes from
    // closing the note.
    m_f.server->clearRequests();

    emit note->signal_NewDemandWidgetClosed();
    QVERIFY(window->demands()->demandNote(1) == nullptr);
    QVERIFY(!window->demands()->demandButton(1)->isHidden());
    QLabel *thanks = window->demands()->thanksLabel(1);
    QVERIFY(thanks != nullptr);
    QCOMPARE(thanks->pos(),
        QPoint(window->demands()->demandButton(1)->x() - thanks->width() - 5, window->demands()->demandButton(1)->y()));
    const QString path = QStringLiteral("/PTV1/PcTeacher/readDemandOfStu");
    // The request reaches the server through the event loop, so the test waits for it instead of
    // checking once.
    QTRY_COMPARE(m_f.server->requests(path).size(), 1);
    const HttpRecordedRequest request = m_f.server->requests(path).first();
    QCOMPARE(request.formValue(QStringLiteral("sid")), kMiaUid);
    QCOMPARE(request.formValue(QStringLiteral("demand_id")), QStringLiteral("3101"));
    QCOMPARE(request.formValue(QStringLiteral("class_id")), kClassId);
    // The demands drop their pointer at once, but the note itself goes through a deferred delete,
    // since it is still emitting the signal when it is closed. Flushing those events shows that it
    // is really freed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(note.isNull());

    // The thanks picture goes after 1.5 s, and nothing keeps ticking.
    QTimer *timer = window->demands()->thanksTimer(1);
    QVERIFY(timer->isActive());
    QVERIFY(timer->isSingleShot());
    QCOMPARE(timer->interval(), 1500);
    // Ends the timer by hand, which keeps the test from waiting the full 1.5 seconds.
    expire(timer);
    QVERIFY(window->demands()->thanksLabel(1) == nullptr);
    QVERIFY(!timer->isActive());

    // The button opens the preferences; their close brings the button back.
    window->demands()->demandButton(1)->click();
    QVERIFY(!window->demands()->preferencePopup(1)->isHidden());
    QVERIFY(window->demands()->demandButton(1)->isHidden());
    emit window->demands()->preferencePopup(1)->signal_CloseStuOnePerference();
    QVERIFY(!window->demands()->demandButton(1)->isHidden());

    // A student the column gives the second set gets that set's note in place of its button.
    emit window->selection()->demandSetAssigned(info.students[0], 0, 2);
    QVERIFY(window->demands()->demandNote(2) != nullptr);
    QCOMPARE(window->demands()->demandNote(2)->demands(), info.students[0].proposals);
    QCOMPARE(window->demands()->demandStudentIndex(2), 0);
    QVERIFY(window->demands()->demandButton(2)->isHidden());
}

void TestClassVideoAndPraise::tips()
{
    ClassInfoEntity info = sampleClass();
    TeacherTips first;
    // Only page 1 has the teacher's tips, so page 3 below is a page without any and shows the
    // placeholder text.
    first.page_no = 1;
    first.tips = {QStringLiteral("Greet the student"), QStringLiteral("Point at the cat")};
    info.material.tch_tips = {first};
    TeacherClassWidget *window = openTeacher(info);
    QVERIFY(window);
    TeacherNewCourseTips *panel = window->demands()->tipsPanel();
    QVERIFY(panel);
    QCOMPARE(window->session().materialType(), 0);

    // The material's download reveals the panel shortly after enabling its button.
    ClassSession &session = window->session();
    auto *btnTips = window->findChild<QPushButton *>(QStringLiteral("btnTips"));
    QVERIFY(!btnTips->isEnabled());
    QVERIFY(panel->isHidden());
    emit window->material()->materialDownloaded();
    // The button is enabled within the signal, the panel only a little later, hence the plain
    // check here and the waiting one after it.
    QVERIFY(btnTips->isEnabled());
    QTRY_VERIFY(!panel->isHidden());
    QVERIFY(window->demands()->tipsShown());
    const QString path = QStringLiteral("/PTV1/PcClass/saveSelfTip");
    m_f.server->clearRequests();

    // The material's page turns: the material itself tells the session, and the tips follow.
    window->material()->turnPage(1);
    // The tips of a page are joined with a line break, in the order of the list.
    QCOMPARE(panel->tipsText(), QStringLiteral("Greet the student\nPoint at the cat"));
    session.pageShown(3, true);
    QCOMPARE(window->session().currentPage(), 3);
    QCOMPARE(panel->tipsText(), QStringLiteral("Coming soon, welcome to add your own tips below thank you! "));

    // The tips button puts the tips away; a turn meanwhile leaves them as they were.
    emit window->toolButtons()->tipsToggleRequested();
    QVERIFY(!window->demands()->tipsShown());
    QVERIFY(panel->isHidden());
    session.pageShown(1, true);
    // Page 1 does have tips, yet the placeholder of page 3 is still there: a hidden panel is not
    // refreshed when the page turns.
    QCOMPARE(panel->tipsText(), QStringLiteral("Coming soon, welcome to add your own tips below thank you! "));
    emit window->toolButtons()->tipsToggleRequested();
    QVERIFY(!panel->isHidden());
    // Returns to page 3, because the custom tips saved next are stored under the current page.
    session.pageShown(3, true);

    // Saved locally twice: both lines, nothing sent.
    emit panel->signal_saveCustomTips(QStringLiteral("Ask about the dog"));
    emit panel->signal_saveCustomTips(QStringLiteral("Sing the song"));
    // Custom tips are kept by material and then by page. A second save adds a line to the entry
    // instead of replacing the first.
    CustomTipsEntry entry = window->demands()->customTips(COURSE_MATERIAL_PDF).value(3);
    QCOMPARE(entry.texts, QStringList({"Ask about the dog", "Sing the song"}));
    QVERIFY(!entry.sent);
    // Another page's own tips are kept apart.
    session.pageShown(1, true);
    QVERIFY(panel->customTips().texts.isEmpty());
    session.pageShown(3, true);
    QCOMPARE(panel->customTips().texts.size(), 2);
    // Delete before a send: the server has nothing to clear.
    emit panel->signal_deleteCustomTips();
    QVERIFY(!window->demands()->customTips(COURSE_MATERIAL_PDF).contains(3));

    emit panel->signal_sendCustomTips(QStringLiteral("Ask about the dog"));
    QTRY_COMPARE(m_f.server->requests(path).size(), 1);
    // Taking the first request also proves that the earlier saves and the delete sent nothing,
    // since one of theirs would stand here with another text.
    HttpRecordedRequest request = m_f.server->requests(path).first();
    QCOMPARE(request.formValue(QStringLiteral("mid")), info.material.mid);
    QCOMPARE(request.formValue(QStringLiteral("page_no")), QStringLiteral("3"));
    QCOMPARE(request.formValue(QStringLiteral("txt")), QStringLiteral("Ask about the dog"));
    QCOMPARE(request.formValue(QStringLiteral("type")), QStringLiteral("0"));
    // A successful send marks the entry as sent, and this mark decides whether a later delete has
    // to tell the server.
    QVERIFY(window->demands()->customTips(COURSE_MATERIAL_PDF).value(3).sent);

    // Delete after a send: an empty tip clears the server's copy.
    emit panel->signal_deleteCustomTips();
    QTRY_COMPARE(m_f.server->requests(path).size(), 2);
    QCOMPARE(m_f.server->requests(path).last().formValue(QStringLiteral("txt")), QString());
    QVERIFY(!window->demands()->customTips(COURSE_MATERIAL_PDF).contains(3));

    // A material switched to before its download: the tips go and the button waits for the download.
    emit window->material()->materialNotReady();
    // A material that is not ready must hide the panel and disable the button together, or the
    // tips of the former material would stay open beside the new one.
    QVERIFY(panel->isHidden());
    QVERIFY(!btnTips->isEnabled());
    emit window->material()->materialDownloaded();
    QVERIFY(btnTips->isEnabled());
    QTRY_VERIFY(!panel->isHidden());
}

void TestClassVideoAndPraise::praiseSingle()
{
    // Counts the players built: the praise sound must not build one per show.
    int playersBuilt = 0;
    // The factory counts through a reference to a local variable, so it must be removed before the
    // test returns. The guard below does so even when a QVERIFY leaves early.
    QtAV::AVPlayer::setBackendFactory([&playersBuilt] {
        ++playersBuilt;
        return std::make_unique<pelto::test::FakeAVPlayerBackend>();
    });
    auto restoreFactory = qScopeGuard([] { QtAV::AVPlayer::setBackendFactory({}); });
    TeacherClassWidget *window = openTeacher();
    QVERIFY(window);
    // Players built while the window opens are not part of the check, so only the difference from
    // here counts.
    const int builtBefore = playersBuilt;
    Utility::UserInfo mia;
    window->userList()->getUserByUid(kMiaUid, mia);

    window->praise()->clickePraise(mia);
    // A tile's praise button asks through the tile column.
    emit window->selection()->praiseRequested(mia);
    // Both ways, the direct call and the tile column's signal, end in the same praise: each adds
    // one to the roster and sends one message.
    QCOMPARE(praiseCount(window, kMiaUid), 2);
    QCOMPARE(ofType(*m_f.sent, 403).size(), 2);
    const QJsonObject data = ofType(*m_f.sent, 403).first().data();
    QCOMPARE(data.value(QStringLiteral("uid")).toString(), kMiaUid);
    QCOMPARE(data.value(QStringLiteral("name")).toString(), QStringLiteral("Mia"));
    QCOMPARE(data.value(QStringLiteral("type")).toInt(), 1);
    QCOMPARE(ofType(*m_f.sent, 403).first().envelope.value(QStringLiteral("sender")).toString(), kTeacherUid);
    // The second praise came while the first was playing, so it was counted and sent but started
    // no second animation.
    QCOMPARE(m_f.room->findChildren<PraiseEffectsWidget *>().size(), 1);

    // The animation's end clears the way for the next one.
    QPointer<PraiseEffectsWidget> shown = window->praise()->animation();
    QVERIFY(shown);
    // The animation deletes itself at its end. The praise must notice this and drop its busy
    // state, or no later praise would ever be animated.
    QTRY_VERIFY(shown.isNull());
    QVERIFY(!window->praise()->isAnimating());
    window->praise()->clickePraise(mia);
    QVERIFY(window->praise()->isAnimating());
    // Three praises and two animations have run by now, and the sound still needed only one
    // player.
    QCOMPARE(playersBuilt - builtBefore, 1);
}

void TestClassVideoAndPraise::praiseList()
{
    TeacherClassWidget *window = openTeacher();
    QVERIFY(window);
    {
        // An unknown member stops the list: no later praise, no trophy.
        MessageCapture capture;
        // The list is worked through in order: Mia is praised, 7777 is not in the roster and ends
        // the loop, so Leo gets nothing although he is a member. What was done before the failure
        // stays done.
        window->praise()->sendPraise({kMiaUid, QStringLiteral("7777"), kLeoUid});
        QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("Get userinfo by uid 7777 failed.")));
        QCOMPARE(ofType(*m_f.sent, 403).size(), 1);
        QCOMPARE(praiseCount(window, kMiaUid), 1);
        QCOMPARE(praiseCount(window, kLeoUid), 0);
        QVERIFY(!window->praise()->isAnimating());
    }

    // A list while a single praise plays: counts and messages, no trophy.
    m_f.sent->clear();
    Utility::UserInfo leo;
    window->userList()->getUserByUid(kLeoUid, leo);
    window->praise()->clickePraise(leo);
    QPointer<PraiseEffectsWidget> single = window->praise()->animation();
    window->praise()->sendPraise({kMiaUid, kLeoUid});
    // One message from the single praise and two from the list make 3. Mia has 1 from the part
    // above plus 1, and Leo has 1 from the single praise plus 1, so both stand at 2.
    QCOMPARE(ofType(*m_f.sent, 403).size(), 3);
    QCOMPARE(praiseCount(window, kMiaUid), 2);
    QCOMPARE(praiseCount(window, kLeoUid), 2);
    // The same object must still be playing: a list may neither replace a running animation nor
    // stack a second one on it.
    QCOMPARE(window->praise()->animation(), single.data());
    QCOMPARE(m_f.room->findChildren<PraiseEffectsWidget *>().size(), 1);

    // The whole list with nothing playing: the trophy.
    QTRY_VERIFY(!window->praise()->isAnimating());
    window->praise()->sendPraise({kMiaUid, kLeoUid});
    QVERIFY(window->praise()->isAnimating());
}

// The animation is a widget in the room and is tied to the window's praise, so destroying the room
// in the middle must take both away without either one reaching for the other.
void TestClassVideoAndPraise::praiseCloseMidAnimation()
{
    TeacherClassWidget *window = openTeacher();
    QVERIFY(window);
    Utility::UserInfo mia;
    window->userList()->getUserByUid(kMiaUid, mia);
    window->praise()->clickePraise(mia);
    QPointer<PraiseEffectsWidget> shown = window->praise()->animation();
    QVERIFY(shown);
    // The class ends (kick-out, close) with the container while the animation plays.
    QPointer<ClassWidget> alive = window;
    m_f.room.reset();
    QVERIFY(alive.isNull());
    QVERIFY(shown.isNull());
    // Runs whatever was still queued by the animation or the window, because a callback into a
    // destroyed object would strike here and not in a later test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Each request is tried in both roles. In a student row the type names the message that must not
// appear.
void TestClassVideoAndPraise::requestsWiredByRole_data()
{
    QTest::addColumn<bool>("teacher");
    // "praise": Leo's praise button; "newcomer": Leo joins the channel, and is caught up
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("type"); // of the message the teacher's window sends for it
    QTest::newRow("teacher's praise button praises") << true << "praise" << 403;
    QTest::newRow("student's praise button is not wired") << false << "praise" << 403;
    QTest::newRow("teacher tells a newcomer the enlarged video") << true << "newcomer" << 411;
    QTest::newRow("student tells a newcomer nothing") << false << "newcomer" << 411;
}

void TestClassVideoAndPraise::requestsWiredByRole()
{
    QFETCH(bool, teacher);
    QFETCH(QString, request);
    QFETCH(int, type);
    // Praising builds a player for its sound, so the fake backend replaces the real one for this
    // test.
    QtAV::AVPlayer::setBackendFactory([] { return std::make_unique<pelto::test::FakeAVPlayerBackend>(); });
    auto restoreFactory = qScopeGuard([] { QtAV::AVPlayer::setBackendFactory({}); });
    ClassWidget *window = nullptr;
    if (teacher) {
        window = openTeacher();
    } else {
        m_f.useRole(QStringLiteral("student"), kMiaUid);
        window = m_f.open<StudentClassWidget>();
    }
    QVERIFY(window);
    const QString leo = QStringLiteral("1002");
    if (request == QLatin1String("praise")) {
        // The student's window has the same kind of tile with the same slot. What differs between
        // the roles is whether anything listens to its request.
        auto *tile = qobject_cast<WidgetVideoItemS *>(tileOf(window, leo));
        QVERIFY(tile);
        tile->slot_clickePraise();
    } else {
        // Set before the join, because a newcomer is told about the enlarged video only as a state
        // that already exists.
        window->session().setTeacherVideoEnlarged(true);
        emit window->session().engineUserJoined(leo);
    }

    // The request reaches the session's command in the teacher's window only.
    const QList<SentMessage> sent = ofType(*m_f.sent, type);
    // Checks the exact number, so a request wired twice in the teacher's window would fail as
    // well.
    QCOMPARE(sent.size(), teacher ? 1 : 0);
    if (teacher && type == 403)
        QCOMPARE(sent.first().data().value(QStringLiteral("uid")).toString(), leo);
    if (teacher && type == 411) {
        // To the newcomer alone: the others see it already.
        QCOMPARE(sent.first().data().value(QStringLiteral("zoom_in")).toInt(), 1);
        QCOMPARE(sent.first().peer, leo);
    }
}

void TestClassVideoAndPraise::cameraPanel_data()
{
    QTest::addColumn<int>("deviceState");
    QTest::newRow("plugged out") << 0;
    QTest::newRow("plugged in") << 1;
}

void TestClassVideoAndPraise::cameraPanel()
{
    QFETCH(int, deviceState);
    ClassWidgetSetting panel;
    QSignalSpy opened(&panel, &ClassWidgetSetting::signal_deviceSettingRequested);
    // Both buttons raise the same request, so one spy counts two clicks.
    panel.findChild<QPushButton *>(QStringLiteral("btnCamera"))->click();
    panel.findChild<QPushButton *>(QStringLiteral("btnAudio"))->click();
    QCOMPARE(opened.size(), 2);

    struct Shown
    {
        QPoint at;
        QString text;
        QWidget *widget;
        int ms;
    };
    QList<Shown> shown;
    // Catches each tooltip instead of showing it. The lambda writes to a local list by reference
    // and must not outlive the test, which is why cleanup removes it.
    ClassWidgetSetting::setTooltipShowerForTesting(
        [&shown](const QPoint &at, const QString &text, QWidget *widget, int ms) {
            shown.append({at, text, widget, ms});
        });
    // Emits the device signal by hand, so no real microphone has to be plugged in or out. The
    // panel has to match the device type to its button, here the audio one.
    emit DeviceDetectingUtil::instance()->signal_deviceStateChange(QString(), PELTO_DEVICE_MICROPHONE, deviceState);
    QCOMPARE(shown.size(), 1);
    auto *audio = panel.findChild<QPushButton *>(QStringLiteral("btnAudio"));
    QCOMPARE(shown.first().widget, static_cast<QWidget *>(audio));
    // The tooltip is placed in screen coordinates at the button's top left corner, so the local
    // point has to be mapped first.
    QCOMPARE(shown.first().at, audio->mapToGlobal(QPoint(0, 0)));
    QCOMPARE(shown.first().text, uiText("pluggedout").replace(QLatin1String("%1"), QString()));
    QCOMPARE(shown.first().ms, 6000);
}

PELTO_QTEST_MAIN(TestClassVideoAndPraise)
#include "tst_classvideoandpraise.moc"
