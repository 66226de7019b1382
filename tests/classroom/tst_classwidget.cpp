// The class window skeleton: construction by role, init, the tile column (sizes, demands, mode
// entry, selection, enlarge button, audio buttons), the mode switch and the views leaving the engine.
#include "chat/ClassChat.h"
#include "chat/WidgetChatBase.h"
#include "chat/WidgetChatDisplay.h"
#include "chat/WidgetChatItem.h"
#include "chat/WidgetCommonExpression.h"
#include "chat/WidgetHelpdeskStudent.h"
#include "chat/WidgetHelpdeskTeacher.h"
#include "classroom/ClassChatHooks.h"
#include "classroom/ClassDemands.h"
#include "classroom/ClassSession.h"
#include "classroom/ClassTimers.h"
#include "classroom/ClassToolButtons.h"
#include "classroom/ClassVideoSelection.h"
#include "classroom/ClassWidget.h"
#include "classroom/StudentNewDemandsWidget.h"
#include "classroom/SwitchModeCombobox.h"
#include "classroom/TeacherEnlargeVideo.h"
#include "classroom/WidgetAwardsList.h"
#include "classroom/WidgetBigVideo.h"
#include "classroom/WidgetClassRoom.h"
#include "classroom/WidgetVideo.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "classroom/WidgetVideoItemS.h"
#include "classroom/studentclassperference.h"
#include "core/GlobalDataMgr.h"
#include "core/Singleton.h"
#include "core/Translatelanguage.h"
#include "device/CNsLookup.h"
#include "net/HttpMgr.h"
#include "rtc/AVSDK.h"
#include "rtc/SDKGroup.h"
#include "rtc/SDKProxy.h"
#include "rtc/SdkMemory.h"
#include "session/UserList.h"
#include "tests/classroom/ClassProbe.h"
#include "tests/classroom/OwnClassWindow.h"
#include "tests/support/FakeSdkEngine.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestClassRole.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestRoles.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "whiteboard/AnimationCoursewareView.h"
#include "whiteboard/PenButton.h"
#include "whiteboard/WidgetPens.h"
#include "whiteboard/WidgetWhiteBoardStudent.h"
#include "whiteboard/WidgetWhiteBoardTeacher.h"

#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QProgressBar>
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

// The uids of the sample class's teacher and of the student who is the signed-in user in the
// student role. The expected texts and engine journal lines below spell 1001 out, so changing a
// value here means changing those strings as well.
const char kTeacherUid[] = "9001";
const char kMiaUid[] = "1001";

// The user each role's window is signed in as.
QString ownUid(const QString &role)
{
    // Any role other than "student" gives the teacher's uid, so the two role names used by the
    // data rows must be spelt exactly like this.
    return QLatin1String(role == QLatin1String("student") ? kMiaUid : kTeacherUid);
}

// Builds one student entry for classWith(). The defaults describe a student without demands. isNew
// decides how proposals are presented: createVideoDemands expects a note for new ones and a button
// for old ones. A local bool named student hides this function in some tests, which is why
// chatRowsByRole calls its flag studentRole.
ClassUserInfo student(
    const QString &sid, const QString &name, const QVector<QString> &proposals = {}, bool isNew = false)
{
    ClassUserInfo info;
    info.sid = sid;
    info.nickname = name;
    info.proposals = proposals;
    info.demand_is_new = isNew;
    return info;
}

// Makes the class description that the tests hand to the room and to startClass: always the same
// class id and teacher, with the given students in the given order. That order matters, since the
// demand sets and the tile order are checked against it. An empty list gives a class with the
// teacher alone, as modeSwitch uses it.
ClassInfoEntity classWith(const QVector<ClassUserInfo> &students)
{
    ClassInfoEntity info;
    info.class_id = QStringLiteral("50001");
    info.teacher.tid = QLatin1String(kTeacherUid);
    info.teacher.nickname = QStringLiteral("Olsen");
    info.students = students;
    // The engine the fixture starts with, so that a class start keeps it.
    info.rtc_sdk_info.rtc_sdk_type = 5;
    return info;
}

// Looks up a text by its id through the same translator object the test program loads in
// initTestCase, so a label can be compared without copying its wording here. It has to be called
// after that load.
QString text(const char *id)
{
    return Translatelanguage::instance()->translate(QLatin1String(id), 0);
}

// Finds a widget of type T by its object name, at any depth below the parent. The result is null
// when the name or the type does not match, and callers use it straight away, so an object renamed
// in a form has to be renamed here too.
template<typename T> T *child(QObject *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

// Reaches the selection state that the video selection sets in a running class.
void select(ClassWidget &window, WidgetVideoItem *item)
{
    ClassProbe::select(*window.selection(), item);
}

} // namespace

// Lets a test data column hold QVector<ClassUserInfo>, as createVideoDemands_data needs. The macro
// has to stand at global scope, outside the anonymous namespace, and before the first use of the
// type in a column.
Q_DECLARE_METATYPE(ClassUserInfo)

class TestClassWidget : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this slot once, then runs init(), the test and cleanup() for each data row.
    // Every row therefore starts with a new server, a new script and newly registered engine
    // factories, and no row may count on what another one left.
    void initTestCase();
    void init();
    void cleanup();
    void constructionByRole_data();
    void constructionByRole();
    void initBuildsChildren_data();
    void initBuildsChildren();
    void adjustVideoWidget_data();
    void adjustVideoWidget();
    void restoreRequestResizesContainer();
    void createVideoDemands_data();
    void createVideoDemands();
    void createVideoTwiceEmptiesColumn();
    void enterMode_data();
    void enterMode();
    void hideSelectVideo();
    void enlargeButtonAroundPrizeMode();
    void muteVideoStudentsOnly();
    void modeSwitch();
    void keysAndPenPopup();
    void destructorTakesViewsOutOfEngine();
    void containerOpensClassWindow();
    void chatRowsByRole_data();
    void chatRowsByRole();

private:
    // Role and own uid; the teacher's uid is the own one in the teacher role, Mia's in the student role.
    std::unique_ptr<WidgetClassRoom> makeRoom(const ClassInfoEntity &info);
    // Answers the program's HTTP requests and records them. It is made in init() and dropped in
    // cleanup() after HttpMgr has been reset.
    std::unique_ptr<LocalHttpServer> m_server;
    // Shared with the fake engine. Its journal collects the engine calls as text, for example
    // "5:setupRemoteVideo(1001,null)": the engine type, the call, the uid and whether a view was
    // given.
    std::shared_ptr<FakeSdkScript> m_script;
};

// One-time setup that all rows share: the text document, the trust in the test certificate
// authority and the fixed name lookup. The per-row state is built in init() instead.
void TestClassWidget::initTestCase()
{
    // Queued signals and QVariant can carry a Utility::UserInfo only once the type is registered
    // with Qt's meta type system.
    qRegisterMetaType<Utility::UserInfo>();
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
    pelto::test::trustTestCa();
    // The student window looks up the API server's name: answered here, never by a resolver outside.
    CNsLookup::setResolverForTesting([](const QString &) { return QStringLiteral("127.0.0.1"); });
}

// Builds the services from the bottom up. The server comes first because the tests pass its
// address to useServerRole. Old engine factories and the old proxy go before the new fakes are
// registered, and the fakes must be registered before the SDK is initialised and switched, or
// there would be no fake engine to switch to.
void TestClassWidget::init()
{
    m_server = std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
    QVERIFY(m_server->isListening());
    // No test sets an answer of its own, so every request gets this success reply, whatever its
    // path. The requests are still recorded, which constructionByRole uses to prove that none was
    // sent.
    m_server->setFallback([](const HttpRecordedRequest &) {
        return HttpCannedAnswer::json(R"({"errorCode":200,"errorMsg":"","data":{"server_ts":0}})");
    });
    HttpMgr::instance()->init();
    SdkMemory::reset();
    AVSDK::SDKGroup::clearEngineFactories();
    TestServices::reset<SDKProxy>();
    m_script = std::make_shared<FakeSdkScript>();
    FakeSdkEngine::registerFactories(m_script);
    QCOMPARE(AVSDK::init(QStringLiteral(R"({"agoraLogDir":"/tmp/a.log","tencentLogDir":"/tmp"})")), 0);
    // The type must equal the rtc_sdk_type that classWith() puts into the class, otherwise
    // starting a class would ask for a different engine. It is also the "5:" in front of the
    // journal lines.
    QVERIFY(SDKProxy::instance()->switchSDK(5));
    // Drops what initialising and switching wrote, so that the journal begins with the test's own
    // calls.
    m_script->journal.clear();
}

// Runs after the test's local windows and rooms are gone. Objects waiting in deleteLater() are
// deleted first, while the proxy and the engine factories still exist, since a video tile speaks
// to the engine when it leaves. The remaining services are then taken down, with HttpMgr reset
// before the server it talks to.
void TestClassWidget::cleanup()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TestServices::reset<SDKProxy>();
    AVSDK::SDKGroup::clearEngineFactories();
    SdkMemory::reset();
    TestServices::reset<HttpMgr>();
    m_server.reset();
    TestDevConfig::reset();
}

// Makes a container whose roster is filled but whose class has not started; the tests call
// startClass on the window themselves. The role has to be set with useServerRole beforehand. The
// room owns the roster the windows point to, so the tests declare it before the window and it is
// destroyed after it.
std::unique_ptr<WidgetClassRoom> TestClassWidget::makeRoom(const ClassInfoEntity &info)
{
    auto room = std::make_unique<WidgetClassRoom>();
    room->initUserList(info);
    return room;
}

// initBuildsChildren_data reuses these rows, so a column added here has to be meaningful there
// too.
void TestClassWidget::constructionByRole_data()
{
    QTest::addColumn<QString>("role");
    QTest::newRow("student") << "student";
    QTest::newRow("teacher") << "teacher";
}

void TestClassWidget::constructionByRole()
{
    QFETCH(QString, role);
    // The role is set before the room and the session are made, because programClassRole() is
    // asked for it without being told which row is running.
    useServerRole(m_server->baseUrl(), role, ownUid(role));
    const bool student = role == QLatin1String("student");
    WidgetClassRoom room;
    // Capturing starts after the room is made and before the window is, so the single opening
    // message counted below does not include anything the room logged during its own construction.
    MessageCapture opened;
    ClassSession session(pelto::test::programClassRole(), ClassServices::program());
    // The window is a child of the room and is owned by this pointer as well. That works because
    // locals are destroyed in reverse order: the window goes first and leaves its parent, then the
    // session, then the room. Changing the order of the declarations would break this.
    const std::unique_ptr<ClassWidget> owned = makeRoleWindow(&room, session);
    ClassWidget &window = *owned;

    QCOMPARE(window.parentWidget(), &room);
    QCOMPARE(window.modeType(), 0);
    QCOMPARE(opened.messages(QtInfoMsg).filter(QStringLiteral("signalClassWidgetOpened")).size(), 1);
    QVERIFY(child<QPushButton>(&window, "pushButtonUpdateClass")->isHidden());
    // Guards the next comparison: if the translation were missing, an empty button text would
    // match an empty expected text and the test would pass for nothing.
    QVERIFY(!text("helpdesk").isEmpty());
    QCOMPARE(child<QPushButton>(&window, "btnHelpdesk")->text(), text("helpdesk"));
    // The width before any class has laid out its tiles. adjustVideoWidget replaces it later, for
    // example by 317 for one student in a window 800 high.
    QCOMPARE(window.selection()->tileWidth(), 265);

    auto *progress = child<QProgressBar>(&window, "progressBarCourseTiming");
    auto *tips = child<QPushButton>(&window, "btnTips");
    // The checks use isHidden() and not isVisible(), because the room is never shown here: every
    // child would count as not visible, while isHidden() is true just for widgets that were hidden
    // themselves.
    QCOMPARE(progress->isHidden(), student);
    QCOMPARE(tips->isHidden(), student);
    QCOMPARE(child<QPushButton>(&window, "btnSwitch")->isHidden(), student);
    QCOMPARE(child<QPushButton>(&window, "btnTurnPageControll")->isHidden(), student);
    // The reverse of the widgets above: the student's window keeps this label, the teacher's hides
    // it in favour of the progress bar.
    QCOMPARE(child<QLabel>(&window, "labelTimeProgress")->isHidden(), !student);
    QCOMPARE(window.demands()->splitter() != nullptr, !student);
    if (!student) {
        QCOMPARE(progress->minimum(), 0);
        // The bar runs over 1500 seconds, which is 25 minutes and agrees with the "25:00" that the
        // label starts with. The two have to change together.
        QCOMPARE(progress->maximum(), 1500);
        QCOMPARE(progress->value(), 0);
        QCOMPARE(child<QLabel>(&window, "labelCourseTiming")->text(), QStringLiteral("25:00"));
        QVERIFY(!tips->isEnabled());
        QCOMPARE(window.demands()->splitter()->orientation(), Qt::Vertical);
        QCOMPARE(window.demands()->splitter()->handleWidth(), 3);
        QVERIFY(!window.demands()->splitter()->childrenCollapsible());
    }
    // Both demand sets exist, hidden, in both roles.
    for (int which : {1, 2}) {
        // The pointer is tested first, so a demand set that was not made fails the check instead
        // of crashing it.
        QVERIFY(window.demands()->demandButton(which) && window.demands()->demandButton(which)->isHidden());
        QVERIFY(window.demands()->preferencePopup(which) && window.demands()->preferencePopup(which)->isHidden());
    }
    // The five class timers stand still until a class runs.
    ClassTimers *timers = window.session().timers();
    // The beijingClockTimer is left out on purpose of this list: it follows the window's init()
    // and not the class, and initBuildsChildren checks it.
    for (QTimer *timer : {timers->lateCountdownTimer, timers->durationReportTimer, timers->recordNowTimer,
             timers->teacherClockTimer, timers->studentClockTimer})
        QVERIFY(!timer->isActive());
    // Making the windows asks the server nothing: the server's clock is asked for when a class opens.
    QCoreApplication::processEvents();
    // The event loop has had a turn just before this, so a request that had merely been queued by
    // the constructors would have had its chance to go out.
    QVERIFY(m_server->requests(QStringLiteral("/PTV1/Time/now")).isEmpty());
}

void TestClassWidget::initBuildsChildren_data()
{
    constructionByRole_data();
}

// Checks what init() adds to a constructed window. Apart from the chat reasons, the parts are
// expected to exist but stay hidden until something opens them, and the differences between the
// roles are asserted in the same pass through the student flag.
void TestClassWidget::initBuildsChildren()
{
    QFETCH(QString, role);
    useServerRole(m_server->baseUrl(), role, ownUid(role));
    const bool student = role == QLatin1String("student");
    WidgetClassRoom room;
    // Set up before the window is made, so a warning from the constructor fails the test just as
    // one from init() does.
    MessageCapture capture;
    ClassSession session(pelto::test::programClassRole(), ClassServices::program());
    const std::unique_ptr<ClassWidget> owned = makeRoleWindow(&room, session);
    ClassWidget &window = *owned;
    window.init();
    QVERIFY2(capture.messages(QtWarningMsg).isEmpty(), qPrintable(capture.text()));
    QVERIFY2(capture.messages(QtCriticalMsg).isEmpty(), qPrintable(capture.text()));

    // Two runs of reason numbers, 1 to 6 and 101 to 105, each ending in an "Other" entry. The
    // whole key list is compared, so an added or removed reason shows up here.
    const QList<int> keys {1, 2, 3, 4, 5, 6, 101, 102, 103, 104, 105};
    QCOMPARE(ClassChatHooks::reasons().keys(), keys);
    QCOMPARE(ClassChatHooks::reasons().value(6), QStringLiteral("Other(Teachnology)"));
    QCOMPARE(ClassChatHooks::reasons().value(105), QStringLiteral("Other(Non-Teachnology)"));

    QVERIFY(window.whiteBoard() && window.whiteBoard()->isHidden());
    QVERIFY(window.getAnimationCoursewareView() && window.getAnimationCoursewareView()->isHidden());
    QCOMPARE(window.getAnimationCoursewareView()->minimumHeight(), 511);
    QVERIFY(window.chatWidget() && window.chatWidget()->isHidden());
    QCOMPARE(
        window.chatWidget()->objectName(), student ? QStringLiteral("WidgetChatStu") : QStringLiteral("WidgetChat"));
    QVERIFY(window.bigVideo() && window.bigVideo()->isHidden());
    QCOMPARE(window.bigVideo()->showType(), 0);
    QVERIFY(window.enlargedTeacherVideo() && window.enlargedTeacherVideo()->isHidden());
    QVERIFY(window.pensPopup() && window.pensPopup()->isHidden());
    // The teacher draws with all the pens, a student with seven of them.
    QCOMPARE(window.pensPopup()->findChildren<PenButton *>().size(), student ? 7 : WidgetPens::kPenCount);
    // The clock starts in init() for the teacher alone; the student's label accordingly stays
    // empty.
    QCOMPARE(window.session().timers()->beijingClockTimer.isActive(), !student);
    if (student)
        QCOMPARE(child<QLabel>(&window, "beiJingTimeLable")->text(), QString());
    QVERIFY(child<QWidget>(&window, "ClassWidgetSetting"));
    // The awards list is the teacher window's, made by its init; the student's is made only on request.
    QCOMPARE(window.awardsList() != nullptr, !student);
    // After this request the student's window is in the same state as the teacher's, and one check
    // serves both.
    if (student)
        window.createAwardsList();
    QVERIFY(window.awardsList() && window.awardsList()->isHidden());
}

void TestClassWidget::adjustVideoWidget_data()
{
    QTest::addColumn<int>("students");
    QTest::addColumn<int>("windowHeight");
    QTest::addColumn<int>("tileHeight");
    QTest::addColumn<int>("tileWidth");
    // Three rows for up to two students, else one per member.
    QTest::newRow("1 student, 800 high") << 1 << 800 << 238 << 317;
    QTest::newRow("2 students, 800 high") << 2 << 800 << 238 << 317;
    // Five members make five rows. The expected sizes agree with taking 84 from the window's
    // height, dividing by the rows and making the width four thirds of the height, each rounded
    // down: 716 / 5 gives 143, and 143 * 4 / 3 gives 190. With three rows the same reckoning gives
    // 716 / 3 = 238 and a width of 317.
    QTest::newRow("4 students, 800 high") << 4 << 800 << 143 << 190;
    // Four members, so one more row than the minimum of three: (724 - 84) / 4 is 160, and 160 * 4
    // / 3 rounds down to 213.
    QTest::newRow("3 students, 724 high") << 3 << 724 << 160 << 213;
}

void TestClassWidget::adjustVideoWidget()
{
    QFETCH(int, students);
    QFETCH(int, windowHeight);
    QFETCH(int, tileHeight);
    QFETCH(int, tileWidth);
    useServerRole(m_server->baseUrl(), QStringLiteral("teacher"), QLatin1String(kTeacherUid));
    QVector<ClassUserInfo> list;
    for (int i = 0; i < students; ++i)
        list.append(student(QString::number(1001 + i), QStringLiteral("S%1").arg(i)));
    const ClassInfoEntity info = classWith(list);
    auto room = makeRoom(info);
    ClassSession session(pelto::test::programClassRole(), ClassServices::program());
    const std::unique_ptr<ClassWidget> owned = makeRoleWindow(room.get(), session);
    ClassWidget &window = *owned;
    window.startClass(room->getUserList(), info);
    // CreateVideo returns the number of tiles it made, which is one per student and one for the
    // teacher.
    QCOMPARE(window.CreateVideo(room->getUserList()), students + 1);
    window.resize(1024, windowHeight);
    // The layout is asked for directly because the window is not on show: Qt holds back the resize
    // event of a hidden widget until it is shown.
    window.selection()->adjustVideoWidget();

    WidgetVideoItemList *tiles = window.getVideoItemList();
    for (int i = 0; i < tiles->count(); ++i)
        QCOMPARE(tiles->at(i)->size(), QSize(tileWidth, tileHeight));
    QCOMPARE(window.selection()->tileWidth(), tileWidth);
    QCOMPARE(child<QWidget>(&window, "widgetVideo")->minimumWidth(), tileWidth);
    QCOMPARE(child<QWidget>(&window, "widgetVideo")->maximumWidth(), tileWidth);
    // The label stays 50 narrower than the tile, for example 267 under a tile 317 wide.
    QCOMPARE(child<QLabel>(&window, "labelOccupied")->maximumWidth(), tileWidth - 50);
}

void TestClassWidget::restoreRequestResizesContainer()
{
    useServerRole(m_server->baseUrl(), QStringLiteral("teacher"), QLatin1String(kTeacherUid));
    const ClassInfoEntity info = classWith({student(QLatin1String(kMiaUid), QStringLiteral("Mia"))});
    auto room = makeRoom(info);
    // This test takes the room's own class window, since what it measures is the container around
    // that window.
    ClassWidget &window = *room->classWidget();
    window.startClass(room->getUserList(), info);
    window.CreateVideo(room->getUserList());

    // Without the request the container keeps its size.
    room->resize(1300, 900);
    window.selection()->adjustVideoWidget();
    QCOMPARE(room->size(), QSize(1300, 900));

    // The container's title bar asks for it when the container leaves its maximised size.
    window.slot_resetOriginVideoWidget();
    QVERIFY(window.selection()->isRestoreRequested());
    // The request is good for one adjustment. This call brings the container from 1300x900 to its
    // restored size and place and clears the request, so later adjustments leave the container's
    // size alone again.
    window.selection()->adjustVideoWidget();
    QVERIFY(!window.selection()->isRestoreRequested());
    QCOMPARE(room->size(), QSize(1066, 720));
    QCOMPARE(room->pos(), QPoint(150, 150));
    // The fixed sizes were lifted again.
    QCOMPARE(room->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

// Each row gives the class's students and what the two demand sets should show. A set belongs to a
// place among the students: the first student fills set one, the second set two. New proposals in
// the first place bring a note in place of the button, while the popup behind the set is filled
// either way.
void TestClassWidget::createVideoDemands_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QVector<ClassUserInfo>>("students");
    QTest::addColumn<bool>("noteOne");
    QTest::addColumn<bool>("buttonOneShown");
    QTest::addColumn<bool>("buttonTwoShown");
    QTest::addColumn<QVector<QString>>("preferencesOne");
    QTest::addColumn<QVector<QString>>("preferencesTwo");

    const QVector<QString> slower {QStringLiteral("Slower please"), QStringLiteral("More games")};
    const QVector<QString> songs {QStringLiteral("Songs")};
    const ClassUserInfo miaNew = student(QStringLiteral("1001"), QStringLiteral("Mia"), slower, true);
    const ClassUserInfo leoOld = student(QStringLiteral("1002"), QStringLiteral("Leo"), songs, false);
    const ClassUserInfo adaNone = student(QStringLiteral("1003"), QStringLiteral("Ada"));
    QTest::newRow("new, then old proposals")
        << "teacher" << QVector<ClassUserInfo> {miaNew, leoOld} << true << false << true << slower << songs;
    // With a single student the second set has nobody to show, so its button stays hidden and its
    // popup empty.
    QTest::newRow("old proposals first") << "teacher" << QVector<ClassUserInfo> {leoOld} << false << true << false
                                         << songs << QVector<QString>();
    // Ada has no proposals, and Leo's do not move up into her place: set one stays empty and set
    // two gets the songs.
    QTest::newRow("empty proposals") << "teacher" << QVector<ClassUserInfo> {adaNone, leoOld} << false << false << true
                                     << QVector<QString>() << songs;
    // The same students as in the first row, but the student's window shows none of their demands.
    QTest::newRow("student window") << "student" << QVector<ClassUserInfo> {miaNew, leoOld} << false << false << false
                                    << QVector<QString>() << QVector<QString>();
}

void TestClassWidget::createVideoDemands()
{
    QFETCH(QString, role);
    QFETCH(QVector<ClassUserInfo>, students);
    QFETCH(bool, noteOne);
    QFETCH(bool, buttonOneShown);
    QFETCH(bool, buttonTwoShown);
    QFETCH(QVector<QString>, preferencesOne);
    QFETCH(QVector<QString>, preferencesTwo);
    useServerRole(m_server->baseUrl(), role, ownUid(role));
    const ClassInfoEntity info = classWith(students);
    auto room = makeRoom(info);
    ClassSession session(pelto::test::programClassRole(), ClassServices::program());
    const std::unique_ptr<ClassWidget> owned = makeRoleWindow(room.get(), session);
    ClassWidget &window = *owned;
    window.startClass(room->getUserList(), info);
    QCOMPARE(window.CreateVideo(room->getUserList()), students.size() + 1);

    // The note is a widget made on demand, so its absence is a null pointer and not a hidden
    // widget as with the buttons.
    QCOMPARE(window.demands()->demandNote(1) != nullptr, noteOne);
    if (noteOne) {
        QCOMPARE(window.demands()->demandNote(1)->demands(), students.first().proposals);
        // The index counts the students alone, from 0, so 0 is the first student here although the
        // teacher comes first in the column.
        QCOMPARE(window.demands()->demandStudentIndex(1), 0);
    }
    QVERIFY(!window.demands()->demandNote(2)); // old proposals never make a note
    QCOMPARE(!window.demands()->demandButton(1)->isHidden(), buttonOneShown);
    QCOMPARE(!window.demands()->demandButton(2)->isHidden(), buttonTwoShown);
    QCOMPARE(window.demands()->preferencePopup(1)->preferences(), preferencesOne);
    QCOMPARE(window.demands()->preferencePopup(2)->preferences(), preferencesTwo);

    // The tiles are in the column in roster order, the teacher first.
    auto *column = child<QWidget>(&window, "widget_videos")->layout();
    QCOMPARE(column->count(), students.size() + 1);
    QCOMPARE(column->itemAt(0)->widget(), window.getVideoItemList()->getTeacherItem());
    // Only the teacher's window names each student with the id (the student's own tile says "me").
    const ClassUserInfo &other = students.last();
    // The last student is never the signed-in one: in the student row that is Mia, who stands
    // first. The tile therefore has a real name on it, "Leo-1002" in the teacher's window and
    // "Leo" in the student's.
    WidgetVideoItem *tile = window.getVideoItemList()->getItemByUid(other.sid);
    QVERIFY(tile);
    QCOMPARE(child<QLabel>(tile, "nickName")->text(),
        role == QLatin1String("teacher") ? other.nickname + QLatin1Char('-') + other.sid : other.nickname);
}

// Building the column a second time must replace the tiles, not add to them, and must tell the
// engine to let go of an old tile's view before the tile is deleted. The test follows one old tile
// through these steps.
void TestClassWidget::createVideoTwiceEmptiesColumn()
{
    useServerRole(m_server->baseUrl(), QStringLiteral("teacher"), QLatin1String(kTeacherUid));
    const ClassInfoEntity info = classWith({student(QStringLiteral("1001"), QStringLiteral("Mia")),
        student(QStringLiteral("1002"), QStringLiteral("Leo"))});
    auto room = makeRoom(info);
    ClassSession session(pelto::test::programClassRole(), ClassServices::program());
    const std::unique_ptr<ClassWidget> owned = makeRoleWindow(room.get(), session);
    ClassWidget &window = *owned;
    window.startClass(room->getUserList(), info);
    window.CreateVideo(room->getUserList());
    // Index 1 is the first student, as the teacher has index 0. The QPointer turns null when the
    // tile is deleted, which is how the end of the test sees it go.
    QPointer<WidgetVideoItem> oldTile = window.getVideoItemList()->at(1);
    // The engine must hold the tile's view first, or there would be nothing to take back. The
    // journal is then cleared so that the line looked for below can come from the rebuild alone.
    QVERIFY(oldTile->attachVideoView());
    m_script->journal.clear();

    QCOMPARE(window.CreateVideo(room->getUserList()), 3);
    auto *column = child<QWidget>(&window, "widget_videos")->layout();
    QCOMPARE(column->count(), 3);
    for (int i = 0; i < column->count(); ++i)
        QVERIFY(column->itemAt(i)->widget() != oldTile.data());
    // The old tile left the engine before it goes.
    QVERIFY(m_script->journal.contains(QStringLiteral("5:setupRemoteVideo(1001,null)")));
    // The old tile was handed to deleteLater(), which waits for the event loop. Sending the
    // deferred deletions here makes it happen now, after the journal check has shown that the
    // engine was told beforehand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(oldTile.isNull());
}

// The rows combine whether the member is in the channel with the disabled function bits. Bit 16 is
// the camera, as hideSelectVideo also shows. A student who is absent or has the camera off gets an
// alert and a muted view; other bits change neither.
void TestClassWidget::enterMode_data()
{
    QTest::addColumn<QString>("uid"); // whose tile is looked at
    QTest::addColumn<bool>("inChannel");
    QTest::addColumn<int>("disabledFunctions");
    QTest::addColumn<QString>("alertId"); // the text's id; empty for no alert
    QTest::addColumn<bool>("muted");
    QTest::addColumn<bool>("joined");

    const QString mia = QLatin1String(kMiaUid);
    const QString teacher = QLatin1String(kTeacherUid);
    QTest::newRow("student not come yet") << mia << false << 0 << "notcomingyet" << true << false;
    QTest::newRow("student camera off") << mia << true << 16 << "videoIsClosed" << true << true;
    QTest::newRow("student present") << mia << true << 0 << QString() << false << true;
    QTest::newRow("student, other bits only") << mia << true << 1 << QString() << false << true;
    // The own teacher tile counts as present even before the channel reports it.
    QTest::newRow("own teacher camera off") << teacher << false << 16 << "cameraNotOpen" << true << false;
    QTest::newRow("own teacher present") << teacher << false << 0 << QString() << false << false;
}

void TestClassWidget::enterMode()
{
    QFETCH(QString, uid);
    QFETCH(bool, inChannel);
    QFETCH(int, disabledFunctions);
    QFETCH(QString, alertId);
    QFETCH(bool, muted);
    QFETCH(bool, joined);
    useServerRole(m_server->baseUrl(), QStringLiteral("teacher"), QLatin1String(kTeacherUid));
    const ClassInfoEntity info = classWith({student(QLatin1String(kMiaUid), QStringLiteral("Mia")),
        student(QStringLiteral("1002"), QStringLiteral("Leo"))});
    auto room = makeRoom(info);
    ClassSession session(pelto::test::programClassRole(), ClassServices::program());
    const std::unique_ptr<ClassWidget> owned = makeRoleWindow(room.get(), session);
    ClassWidget &window = *owned;
    window.init();
    // Connected before the tiles are made and the mode is entered, so that no announced view is
    // missed. The loop at the end of the test reads the views back from the room.
    connect(&window, &ClassWidget::userVideoViewChanged, room.get(), &WidgetClassRoom::setUserVideoWidget);
    window.startClass(room->getUserList(), info);
    window.CreateVideo(room->getUserList());
    UserList *roster = room->getUserList();
    session.showMemberInChannel(uid, inChannel);
    Utility::UserInfo member;
    // The roster fills a local record. Changing that record does not touch the roster until
    // fillUserByUid writes it back, which has to happen before the mode is entered.
    QVERIFY(roster->getUserByUid(uid, member));
    member.disabledFunctions = disabledFunctions;
    QVERIFY(roster->fillUserByUid(member));

    window.enterMode(nullptr);

    QString alert;
    if (!alertId.isEmpty())
        alert = Translatelanguage::instance()->translate(alertId, 0);
    // This is the one alert with a place for a name. QString::arg on a text without a placeholder
    // would log a warning, so the other texts are left as they are.
    if (alertId == QLatin1String("cameraNotOpen"))
        alert = alert.arg(member.name); // the teacher's name
    // An expected alert must really have a translation; otherwise an empty label would match it.
    QVERIFY(alertId.isEmpty() || !alert.isEmpty());
    WidgetVideoItem *tile = window.getVideoItemList()->getItemByUid(uid);
    QVERIFY(tile);
    QCOMPARE(child<QLabel>(tile, "labelAlertMsg")->text(), alert);
    QCOMPARE(tile->getVideoWidget()->isVideoMuted(), muted);
    QCOMPARE(tile->isJoined(), joined);
    // A student who has not come has no signal to show. The own teacher tile is left out because
    // it counts as present without a report from the channel.
    if (!inChannel && uid != QLatin1String(kTeacherUid))
        QVERIFY(child<QLabel>(tile, "labelSignal")->isHidden());
    // Every tile's view is where the container finds the member's video.
    for (int i = 0; i < window.getVideoItemList()->count(); ++i) {
        WidgetVideoItem *each = window.getVideoItemList()->at(i);
        QCOMPARE(room->getUserVideoWidget(each->getUserInfo().uid), each->getVideoWidget());
    }
}

// Deselecting acts on the selected tile alone. The test first tries another student's tile, which
// must leave the selection and the big video as they are, and then the selected one, which must
// clear the selection, hide the big video and switch the student's camera bit back.
void TestClassWidget::hideSelectVideo()
{
    useServerRole(m_server->baseUrl(), QStringLiteral("teacher"), QLatin1String(kTeacherUid));
    const ClassInfoEntity info = classWith({student(QLatin1String(kMiaUid), QStringLiteral("Mia")),
        student(QStringLiteral("1002"), QStringLiteral("Leo"))});
    auto room = makeRoom(info);
    ClassSession session(pelto::test::programClassRole(), ClassServices::program());
    const std::unique_ptr<ClassWidget> owned = makeRoleWindow(room.get(), session);
    ClassWidget &window = *owned;
    window.init();
    window.startClass(room->getUserList(), info);
    window.CreateVideo(room->getUserList());
    WidgetVideoItem *mia = window.getVideoItemList()->getItemByUid(QLatin1String(kMiaUid));
    WidgetVideoItem *leo = window.getVideoItemList()->getItemByUid(QStringLiteral("1002"));
    Utility::UserInfo record;
    QVERIFY(room->getUserList()->getUserByUid(QLatin1String(kMiaUid), record));
    // The camera bit and one more bit, 17 together, so that the check at the end can tell clearing
    // one bit from clearing the whole field.
    record.disabledFunctions = 16 | 1;
    room->getUserList()->fillUserByUid(record);
    window.bigVideo()->setShowType(1);
    select(window, mia);

    {
        MessageCapture capture;
        // The call returns 0 here as well as for the selected tile, so the return value does not
        // tell whether anything was deselected. The log lines appear in this case too.
        QCOMPARE(window.selection()->hideSelectVideo(leo), 0);
        QCOMPARE(window.selection()->selectedTile(), mia);
        QVERIFY(!window.bigVideo()->isHidden());
        QVERIFY(capture.contains(QStringLiteral("<selectSomeOne> start hideSelectVideo")));
        QVERIFY(capture.contains(QStringLiteral("<selectSomeOne> end hideSelectVideo")));
    }
    QCOMPARE(window.selection()->hideSelectVideo(mia), 0);
    QVERIFY(!window.selection()->selectedTile());
    QVERIFY(window.bigVideo()->isHidden());
    // The record is read again because the earlier one is a local copy. 17 without the 16 leaves
    // 1.
    QVERIFY(room->getUserList()->getUserByUid(QLatin1String(kMiaUid), record));
    QCOMPARE(record.disabledFunctions, 1); // only the camera bit is cleared

    // Cancelling with nothing selected does nothing more.
    window.cancelSelectVideo();
    QVERIFY(!window.selection()->selectedTile());
}

void TestClassWidget::enlargeButtonAroundPrizeMode()
{
    useServerRole(m_server->baseUrl(), QStringLiteral("teacher"), QLatin1String(kTeacherUid));
    const ClassInfoEntity info = classWith({student(QLatin1String(kMiaUid), QStringLiteral("Mia"))});
    auto room = makeRoom(info);
    ClassSession session(pelto::test::programClassRole(), ClassServices::program());
    const std::unique_ptr<ClassWidget> owned = makeRoleWindow(room.get(), session);
    ClassWidget &window = *owned;
    window.startClass(room->getUserList(), info);
    window.CreateVideo(room->getUserList());
    auto *enlarge = child<QPushButton>(window.getVideoItemList()->getTeacherItem(), "btnVideoEnlarge");
    // The argument is the mode being entered, numbered like the mode switch: 1 for awards hides
    // the teacher's enlarge button, 0 for the class brings it back.
    window.selection()->checkEnlargeVideoBeforePrizeMode(1);
    QVERIFY(enlarge->isHidden());
    window.selection()->checkEnlargeVideoBeforePrizeMode(0);
    QVERIFY(!enlarge->isHidden());
}

void TestClassWidget::muteVideoStudentsOnly()
{
    useServerRole(m_server->baseUrl(), QStringLiteral("teacher"), QLatin1String(kTeacherUid));
    const ClassInfoEntity info = classWith({student(QLatin1String(kMiaUid), QStringLiteral("Mia")),
        student(QStringLiteral("1002"), QStringLiteral("Leo"))});
    auto room = makeRoom(info);
    ClassSession session(pelto::test::programClassRole(), ClassServices::program());
    const std::unique_ptr<ClassWidget> owned = makeRoleWindow(room.get(), session);
    ClassWidget &window = *owned;
    WidgetVideoItemList *tiles = window.getVideoItemList();
    // Before the class starts there is no roster: nothing is changed.
    window.CreateVideo(room->getUserList());
    {
        MessageCapture capture;
        window.muteVideo(QLatin1String(kMiaUid), true);
        // The column was built from a roster given as an argument, yet muteVideo still finds none:
        // it uses the window's own list, which startClass sets.
        QVERIFY(capture.hasMessage(QtWarningMsg, QStringLiteral("userList is nullptr")));
    }
    window.startClass(room->getUserList(), info);
    window.muteVideo(QLatin1String(kMiaUid), true);
    for (int i = 0; i < tiles->count(); ++i) {
        WidgetVideoItem *tile = tiles->at(i);
        // Mia is the one named in the call, but the audio buttons of all students are disabled,
        // Leo's included. The teacher's stays enabled.
        const bool isStudent = tile->getUserInfo().type == UserList::kStudentType;
        QCOMPARE(child<QPushButton>(tile, "btnAudio")->isEnabled(), !isStudent);
    }
    window.muteVideo(QLatin1String(kMiaUid), false);
    for (int i = 0; i < tiles->count(); ++i)
        QVERIFY(child<QPushButton>(tiles->at(i), "btnAudio")->isEnabled());
}

// Covers the switch on its own first and then inside a class window. The rule in both is that a
// signal means a change of index, so setting the index already shown must raise nothing.
void TestClassWidget::modeSwitch()
{
    useServerRole(m_server->baseUrl(), QStringLiteral("teacher"), QLatin1String(kTeacherUid));
    SwitchModeCombobox modeSwitch;
    QSignalSpy switched(&modeSwitch, &SwitchModeCombobox::signal_switchMode);
    QVERIFY(switched.isEmpty()); // filling the list is no choice
    auto *combo = child<QComboBox>(&modeSwitch, "comboBoxMode");
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QStringLiteral("Class mode"));
    QCOMPARE(combo->itemText(1), QStringLiteral("Award mode"));
    QCOMPARE(combo->focusPolicy(), Qt::NoFocus);
    QCOMPARE(modeSwitch.size(), QSize(130, 32));

    {
        MessageCapture capture;
        modeSwitch.setCurrentIndex(1);
        QCOMPARE(switched.count(), 1);
        // takeFirst() removes the signal from the spy, so the check after the repeated call below
        // sees new signals alone.
        QCOMPARE(switched.takeFirst().at(0).toInt(), 1);
        QVERIFY(capture.hasMessage(QtInfoMsg, QStringLiteral("selected 1 item")));
        QVERIFY(capture.hasMessage(QtInfoMsg, QStringLiteral("selected Award mode item")));
        QVERIFY(capture.hasMessage(QtInfoMsg, QStringLiteral("signalSwitchMode, mode:1")));
    }
    modeSwitch.setCurrentIndex(1);
    QVERIFY(switched.isEmpty());

    // A class window entering its mode sets its own index: from 0 to 0 raises nothing.
    const ClassInfoEntity info = classWith({});
    auto room = makeRoom(info);
    ClassSession session(pelto::test::programClassRole(), ClassServices::program());
    const std::unique_ptr<ClassWidget> owned = makeRoleWindow(room.get(), session);
    ClassWidget &window = *owned;
    QSignalSpy windowSwitched(&window, &WidgetClassMode::switchModeRequested);
    window.enterMode(nullptr);
    QVERIFY(windowSwitched.isEmpty());
    auto *windowSwitch = child<SwitchModeCombobox>(&window, "widget_switchmode");
    windowSwitch->setCurrentIndex(1); // a choice there goes up as the window's request
    QCOMPARE(windowSwitched.takeFirst().first().toInt(), 1);
    window.setSwitchModeVisible(false);
    QVERIFY(windowSwitch->isHidden());
    window.setSwitchModeVisible(true);
    QVERIFY(!windowSwitch->isHidden());
}

void TestClassWidget::keysAndPenPopup()
{
    useServerRole(m_server->baseUrl(), QStringLiteral("teacher"), QLatin1String(kTeacherUid));
    WidgetClassRoom room;
    ClassSession session(pelto::test::programClassRole(), ClassServices::program());
    const std::unique_ptr<ClassWidget> owned = makeRoleWindow(&room, session);
    ClassWidget &window = *owned;
    window.init();
    {
        MessageCapture capture;
        QTest::keyPress(&window, Qt::Key_Shift);
        QVERIFY(window.isShiftHeld());
        QTest::keyPress(&window, Qt::Key_A);
        // The A key is sent without a Shift modifier, and the window still reports Shift as held:
        // it remembers the press of the Shift key itself until that key is released.
        QVERIFY(window.isShiftHeld());
        QCOMPARE(capture.messages(QtInfoMsg).filter(QStringLiteral("key pressed. keyValue:")).size(), 2);
    }
    // Every key goes on to the window's board, which takes the arrows while it is on show in the active window.
    room.show();
    window.whiteBoard()->show();
    room.activateWindow();
    // Activation comes from the window system and takes a while. The arrow key must not be sent
    // before it, since the board takes arrows in the active window.
    QVERIFY(QTest::qWaitForWindowActive(&room));
    window.whiteBoard()->setFocus();
    MessageCapture turned;
    QTest::keyPress(&window, Qt::Key_Right);
    QVERIFY(turned.contains(QStringLiteral("clicked next page")));
    QTest::keyRelease(&window, Qt::Key_A);
    // Releasing another key does not end the held state; the release of Shift below does.
    QVERIFY(window.isShiftHeld());
    QTest::keyRelease(&window, Qt::Key_Shift);
    QVERIFY(!window.isShiftHeld());

    window.pensPopup()->show();
    // The event is made by hand and sent directly, so the test does not depend on where the mouse
    // pointer is.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(window.pensPopup(), &leave);
    QVERIFY(window.pensPopup()->isHidden());
    // Other events leave it alone.
    window.pensPopup()->show();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(window.pensPopup(), &enter);
    QVERIFY(!window.pensPopup()->isHidden());
}

void TestClassWidget::destructorTakesViewsOutOfEngine()
{
    useServerRole(m_server->baseUrl(), QStringLiteral("teacher"), QLatin1String(kTeacherUid));
    const ClassInfoEntity info = classWith({student(QLatin1String(kMiaUid), QStringLiteral("Mia"))});
    auto room = makeRoom(info);
    // A plain pointer, because deleting the window is the step under test and has to happen at a
    // chosen moment, while the room, the proxy and the engine are still there.
    auto *window = makeOwnClassWindow(*room);
    window->init();
    window->startClass(room->getUserList(), info);
    window->CreateVideo(room->getUserList());
    Utility::UserInfo mia;
    QVERIFY(room->getUserList()->getUserByUid(QLatin1String(kMiaUid), mia));
    window->bigVideo()->setUserInfo(mia);
    QVERIFY(window->bigVideo()->attachVideoView());
    // The uid 7 belongs to nobody in the class, so the enlarged video's journal lines cannot be
    // mistaken for Mia's.
    QVERIFY(window->enlargedTeacherVideo()->setVideoUid(QStringLiteral("7")));
    // The journal may already hold lines from starting the class, so the last two are compared. It
    // is cleared afterwards, and the check after the deletion covers everything the destructor
    // wrote.
    QCOMPARE(m_script->journal.mid(m_script->journal.size() - 2),
        QStringList({QStringLiteral("5:setupRemoteVideo(1001,view)"), QStringLiteral("5:setupRemoteVideo(7,view)")}));
    m_script->journal.clear();

    delete window;
    // The last word the engine had for each member is "no view": no frame can reach a freed one.
    QCOMPARE(m_script->journal,
        QStringList({QStringLiteral("5:setupRemoteVideo(7,null)"), QStringLiteral("5:setupRemoteVideo(1001,null)")}));
}

// The way the program itself opens a class: the room is given the class and makes the roster, the
// window and the tiles on its own, without the helpers the other tests use.
void TestClassWidget::containerOpensClassWindow()
{
    useServerRole(m_server->baseUrl(), QStringLiteral("student"), QLatin1String(kMiaUid));
    // Leo is listed before Mia on purpose. The tiles must still come out as teacher, Mia, Leo,
    // which shows that the own entry is moved ahead of the other students.
    const ClassInfoEntity info = classWith({student(QStringLiteral("1002"), QStringLiteral("Leo")),
        student(QLatin1String(kMiaUid), QStringLiteral("Mia"))});
    WidgetClassRoom room;
    MessageCapture capture;
    room.startClass(info);
    ClassWidget *window = room.classWidget();
    QVERIFY(window);
    QVERIFY(room.isVisible());
    QVERIFY(room.isAncestorOf(window));
    QCOMPARE(window->userList(), room.getUserList());
    // The teacher's tile first, then the own one, then the others.
    WidgetVideoItemList *tiles = window->getVideoItemList();
    QCOMPARE(tiles->count(), 3);
    QCOMPARE(tiles->at(0)->getUserInfo().uid, QLatin1String(kTeacherUid));
    QCOMPARE(tiles->at(1)->getUserInfo().uid, QLatin1String(kMiaUid));
    QCOMPARE(tiles->at(2)->getUserInfo().uid, QStringLiteral("1002"));
    QVERIFY2(capture.messages(QtWarningMsg).isEmpty(), qPrintable(capture.text()));
    // The roster goes first; the window drops its pointer.
}

// The expected texts by role: the student's window reads and writes Chinese, the teacher's
// English. A received line carries the sender's title or name in front, and the echo is the "OK"
// reply as it appears in the sender's own window.
void TestClassWidget::chatRowsByRole_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("firstPhrase");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("echo");
    QTest::newRow("student") << "student" << QStringLiteral("老师好！") << QStringLiteral("老师: 做得好！")
                             << QStringLiteral("我: 好的");
    QTest::newRow("teacher") << "teacher" << QStringLiteral("Well done!") << QStringLiteral("Leo: Hello, teacher!")
                             << QStringLiteral("Me: OK");
}

// Follows one chat through the window's parts: the phrase panel and its button, a received phrase,
// lines that must be dropped, the quick reply, the helpdesk forms and finally the release of the
// roster.
void TestClassWidget::chatRowsByRole()
{
    QFETCH(QString, role);
    QFETCH(QString, firstPhrase);
    QFETCH(QString, received);
    QFETCH(QString, echo);
    useServerRole(m_server->baseUrl(), role, ownUid(role));
    const bool studentRole = role == QLatin1String("student");
    // Each phrase is a pair of Chinese and English. The student list has two and the teacher list
    // one, so the row count below also tells which list the panel took. The lists are set before
    // the window is made.
    GlobalDataMgr::instance()->setMsgForStudentList({{QStringLiteral("老师好！"), QStringLiteral("Hello, teacher!")},
        {QStringLiteral("我听不到。"), QStringLiteral("I can't hear you.")}});
    GlobalDataMgr::instance()->setMsgForTeacherList({{QStringLiteral("做得好！"), QStringLiteral("Well done!")}});
    const ClassInfoEntity info = classWith({student(QLatin1String(kMiaUid), QStringLiteral("Mia")),
        student(QStringLiteral("1002"), QStringLiteral("Leo"))});
    auto room = makeRoom(info);
    ClassSession session(pelto::test::programClassRole(), ClassServices::program());
    const std::unique_ptr<ClassWidget> owned = makeRoleWindow(room.get(), session);
    ClassWidget &window = *owned;
    window.init();
    window.resize(1280, 800);
    window.startClass(room->getUserList(), info);

    // The panel has the role's phrases; the chat button opens and closes it.
    WidgetChatBase *panel = window.chatWidget();
    QCOMPARE(panel->expressionRows().size(), studentRole ? 2 : 1);
    QCOMPARE(panel->expressionRows().at(0)->text(), firstPhrase);
    QCOMPARE(panel->classId(), info.class_id);
    window.toolButtons()->chatClicked();
    QVERIFY(!panel->isHidden());
    window.toolButtons()->chatClicked();
    QVERIFY(panel->isHidden());
    // The chat button asks through the tool buttons' request as well.
    emit window.toolButtons()->chatToggleRequested();
    QVERIFY(!panel->isHidden());
    QVERIFY(window.chatHooks()->isChatOpen());
    emit window.toolButtons()->chatToggleRequested();
    QVERIFY(panel->isHidden());

    // A received phrase: the teacher's Chinese text on the student, the student's name and English on the teacher.
    ChatMessage message;
    message.class_id = info.class_id;
    message.content_cn = studentRole ? QStringLiteral("做得好！") : QStringLiteral("老师好！");
    message.content_en = studentRole ? QStringLiteral("Well done!") : QStringLiteral("Hello, teacher!");
    message.to_user = studentRole ? QLatin1String(kMiaUid) : QLatin1String(kTeacherUid);
    // Asks for a reply, which is why the row is expected to offer its OK button.
    message.need_reply = 1;
    const ImMsgInfo from {studentRole ? QLatin1String(kTeacherUid) : QStringLiteral("1002")};
    window.session().chat().receivePhrase(from, message);
    WidgetChatDisplay *display = window.chatDisplay();
    QVERIFY(!display->isHidden());
    QCOMPARE(display->rowCount(), 1);
    auto *row = qobject_cast<WidgetChatItem *>(display->row(0));
    QCOMPARE(row->messageLabel()->text(), received);
    QVERIFY(!row->okButton()->isHidden());
    QCOMPARE(row->senderUid(), from.uid);

    // A line for another student (student role) and a line from outside the class give no row.
    ChatMessage other = message;
    // In the teacher role the addressee is unchanged, so the line would be a valid one; that is
    // why it is sent in the student role alone.
    other.to_user = studentRole ? QStringLiteral("1002") : other.to_user;
    if (studentRole)
        window.session().chat().receivePhrase(from, other);
    // The sender 4242 is not in the roster. The message itself is the one accepted before, so the
    // sender is the sole reason for it to be dropped.
    window.session().chat().receivePhrase(ImMsgInfo {QStringLiteral("4242")}, message);
    QCOMPARE(display->rowCount(), 1);

    // The row's "OK" reply gets an own row of its own.
    QTest::mouseClick(row->okButton(), Qt::LeftButton);
    // One reply per row: the button goes once it is used, and the echo row never has one.
    QVERIFY(row->okButton()->isHidden());
    QCOMPARE(display->rowCount(), 2);
    auto *own = qobject_cast<WidgetChatItem *>(display->row(1));
    QCOMPARE(own->messageLabel()->text(), echo);
    QVERIFY(own->okButton()->isHidden());

    // The chat's helpdesk: the teacher's board shows its form, the student's chat leaves it. Either board's form
    // reports through the class's chat.
    auto *teacherBoard = qobject_cast<WidgetWhiteBoardTeacher *>(window.whiteBoard());
    // The cast gives null for the student's board, and the checks below branch on that pointer.
    QCOMPARE(teacherBoard == nullptr, studentRole);
    if (teacherBoard != nullptr)
        QCOMPARE(teacherBoard->helpdesk()->classChat(), &window.session().chat());
    else
        QCOMPARE(qobject_cast<WidgetWhiteBoardStudent *>(window.whiteBoard())->helpdesk()->classChat(),
            &window.session().chat());
    window.chatHooks()->helpdesk();
    if (teacherBoard != nullptr) {
        QVERIFY(!teacherBoard->helpdesk()->isHidden());
        // Hidden again so that the next check can see the helpdesk button open the form by itself.
        teacherBoard->helpdesk()->hide();
    }

    // The helpdesk button opens the teacher's form; the student's button serves something else.
    window.toolButtons()->helpdeskClicked();
    if (auto *board = qobject_cast<WidgetWhiteBoardTeacher *>(window.whiteBoard()))
        QVERIFY(!board->helpdesk()->isHidden());
    else
        QVERIFY(studentRole);

    // The container's roster goes: the panel lets go of it with the session.
    QCOMPARE(panel->userList(), room->getUserList());
    // Asked for here while the room still exists. The panel has to drop its pointer before the
    // room, which owns the roster, is destroyed at the end of the test.
    window.slot_releaseUserList();
    QVERIFY(panel->userList() == nullptr);
}

// The test class is declared in this source file and not in a header, so the meta-object code
// generated for it has to be included at the end, after the class is complete.
PELTO_QTEST_MAIN(TestClassWidget)
#include "tst_classwidget.moc"
