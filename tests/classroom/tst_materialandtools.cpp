// The class window's material change, function control and tool buttons made from a class session and plain
// widgets, without a class window: what they send to the class, what they keep in the class state and what
// they ask of the other components.
#include "classroom/ClassFunctionControl.h"
#include "classroom/ClassMaterialChange.h"
#include "classroom/ClassSession.h"
#include "classroom/ClassToolButtons.h"
#include "classroom/ClassWindowTools.h"
#include "classroom/WidgetAwardsList.h"
#include "classroom/WidgetVideoItemList.h"
#include "protocol/FunctionControl.h"
#include "tests/classroom/ClassProbe.h"
#include "tests/classroom/RoleWindowFixture.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestRoles.h"
#include "whiteboard/IClassWindowTools.h"
#include "whiteboard/WidgetWhiteBoard.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

using namespace pelto::test;

namespace {

// Only uid and type are filled in; the other fields keep the defaults of a fresh UserInfo. The
// tests count on that: a new member carries no disabled function bits until one is set.
Utility::UserInfo member(const QString &uid, int type)
{
    Utility::UserInfo info;
    info.uid = uid;
    info.type = type;
    return info;
}

// Reads the record into a local copy, so the result is a snapshot of that moment; call it again
// after a step that may change the roster.
int disabledBits(const UserList &roster, const QString &uid)
{
    Utility::UserInfo info;
    roster.getUserByUid(uid, info);
    return info.disabledFunctions;
}

// The role's user signed in against the API server, for the session made next.
ClassRole signedIn(const QString &apiBaseUrl, ClassRole role, const QString &uid)
{
    // Signs the user in, then hands the role back unchanged. That shape lets the call sit inside
    // the argument of the session's initializer, so the sign-in is done before the ClassSession
    // constructor runs.
    useServerRole(apiBaseUrl, role == ClassRole::Student ? QStringLiteral("student") : QStringLiteral("teacher"), uid);
    return role;
}

// A session of the class with its roster (the teacher, Mia, Leo) and the buttons the components drive.
struct Class
{
    // The session is built while the roster is still empty; the members are appended in the body
    // and handed over by pointer afterwards. In the tests, components declared after this object
    // are destroyed before it, so the session and widgets they refer to outlive them.
    Class(const QString &apiBaseUrl, ClassRole role, const QString &ownUid)
        : session(signedIn(apiBaseUrl, role, ownUid), ClassServices::program())
    {
        roster.append(member(kTeacherUid, UserList::kTeacherType));
        roster.append(member(kMiaUid, UserList::kStudentType));
        roster.append(member(kLeoUid, UserList::kStudentType));
        // Indexes follow the order of the appends above: 0 is the teacher, 1 Mia, 2 Leo. Changing
        // that order means changing these two calls as well.
        roster.setTeacherIdx(0);
        // Any uid other than Mia's makes the teacher the current user, so the fixture can't be run
        // as Leo without extending this line.
        roster.setCurUserIdx(ownUid == kMiaUid ? 1 : 0);
        session.setRoster(&roster);
        // Written straight into the session's state, without starting a class. The same class id
        // and the material id 701 come back in the messages the tests compare.
        ClassProbe::state(session).classId = kClassId;
        ClassProbe::state(session).classInfo.material.mid = QStringLiteral("701");
        // The button pointers hold no value until this loop runs. Going through their addresses
        // gives them all the same parent, host, which deletes them; a button added to the members
        // must be added here too.
        for (QPushButton **button :
            {&tips, &zoomIn, &zoomOut, &zoomReset, &prePage, &nextPage, &lock, &switchButton, &helpdesk, &updateClass})
            *button = new QPushButton(&host);
        pageNum = new QLabel(&host);
        area = new QVBoxLayout(&host);
        // The recorder shares the list behind sent, so what the components send can be read by the
        // test. The messaging object is a singleton, which is why the destructor has to undo this.
        SendAndReceiveMsg::instance()->setTransportsForTesting(std::make_unique<SentMessages>(sent));
    }
    // Runs before the members are destroyed and takes the recorder out of the singleton, so that
    // messages sent after this test don't land in its list.
    ~Class() { SendAndReceiveMsg::instance()->setTransportsForTesting(nullptr); }

    // The values are matched by position, so their order must follow the fields of Widgets. Parts
    // these tests do without are null; the board test fills in its own board on the returned copy.
    ClassMaterialChange::Widgets materialWidgets() const
    {
        return {nullptr, nullptr, nullptr, nullptr, area, tips, zoomIn, zoomOut, zoomReset, prePage, nextPage, lock,
            switchButton, pageNum};
    }
    // Also matched by position. The last entry stands for the window's choice of popup place: it
    // answers (40, 30) whatever widget it is given, and the trophy test expects the list exactly
    // there.
    ClassToolButtons::Widgets toolWidgets()
    {
        return {nullptr, nullptr, nullptr, nullptr, nullptr, tips, zoomIn, zoomOut, zoomReset, prePage, nextPage,
            helpdesk, updateClass, [](QWidget *) { return QPoint(40, 30); }};
    }
    // Filters by message type, so counts taken from it are not upset by other messages sent in the
    // same step. It is worked out anew from sent at each call.
    QList<SentMessage> controls() const { return ofType(*sent, 402); }

    // Declared before session because the session keeps a pointer to it: members are destroyed in
    // reverse order, so the roster is still there while the session goes.
    UserList roster;
    ClassSession session;
    QWidget host;
    QPushButton *tips, *zoomIn, *zoomOut, *zoomReset, *prePage, *nextPage, *lock, *switchButton, *helpdesk,
        *updateClass;
    QLabel *pageNum;
    QVBoxLayout *area;
    // Must stay below session in this list, since its initializer reads the session's capabilities
    // and members are initialized in declaration order.
    WidgetVideoItemList tiles {session.capabilities()};
    // Shared with the recording transport, which is given its own reference. Being a default
    // member initializer, it is set before the constructor's body uses it.
    std::shared_ptr<QList<SentMessage>> sent = std::make_shared<QList<SentMessage>>();
};

} // namespace

// Qt Test runs the private slots; a slot ending in _data supplies the rows for the one of the same
// name. The tests build a fresh Class for each run, while the server is shared by all of them.
class TestMaterialAndTools : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void functionRequests_data();
    void functionRequests();
    void turnPageLockReachesNewcomer();
    void materialSwitch_data();
    void materialSwitch();
    void pageTurnsAskForTips();
    void boardTurnIsTheClassTurn_data();
    void boardTurnIsTheClassTurn();
    void studentPageTools_data();
    void studentPageTools();
    void toolButtonsAskSession();
    void windowToolsFollowButtons();

private:
    // The API server the teacher's session asks for the server time.
    std::unique_ptr<LocalHttpServer> m_server;
};

void TestMaterialAndTools::initTestCase()
{
    RoleWindowFixture::initOnce();
    // One server serves the whole run. Its fallback answers any request with success and empty
    // data, so the requests made by a session get a valid reply without a route for each.
    m_server = std::make_unique<LocalHttpServer>(serverCertificate(), serverKey());
    m_server->setFallback([](const HttpRecordedRequest &) {
        return HttpCannedAnswer::json(R"({"errorCode":200,"errorMsg":"","data":{}})");
    });
}

// Called by Qt Test after each test function and after each data row. AppContext is a singleton,
// so without this a page or class state left by one row would be seen by the next.
void TestMaterialAndTools::cleanup()
{
    AppContext::instance()->resetClassState();
    AppContext::instance()->forgetShownPage();
}

// The bit columns hold what is expected after the request. Mia starts with the camera bit set and
// Leo with none, so 0 for Mia means her camera was given back, and the camera value for Leo means
// his was taken. Rows with an empty route give type 0, which is then not compared.
void TestMaterialAndTools::functionRequests_data()
{
    QTest::addColumn<bool>("teacher");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("route"); // of the one message sent; empty: nothing sent
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("miaBits");
    QTest::addColumn<int>("leoBits");
    const int camera = FunctionControl::kCameraVideo;
    // Mia's camera starts switched off by the teacher.
    QTest::newRow("engine change gives cameras back") << true << "restore"
                                                      << "channel" << 402 << 0 << 0;
    QTest::newRow("student gives none back") << false << "restore" << QString() << 0 << camera << 0;
    QTest::newRow("tile switches a student's camera off") << true << "leo off"
                                                          << "channel" << 402 << camera << camera;
    // The same call as the teacher's row above, but from a student: Leo's bit is set in the local
    // roster and the class is not told.
    QTest::newRow("student's tile keeps the bit only") << false << "leo off" << QString() << 0 << camera << camera;
    QTest::newRow("own camera told to the class") << true << "own off"
                                                  << "channel" << 684 << camera << 0;
}

// Runs one request per row against a new session, then checks three things separately: how many
// messages went out, what they said, and which bits the roster holds. A row can therefore change
// the roster without sending, or send without changing it.
void TestMaterialAndTools::functionRequests()
{
    QFETCH(bool, teacher);
    QFETCH(QString, request);
    QFETCH(QString, route);
    QFETCH(int, type);
    QFETCH(int, miaBits);
    QFETCH(int, leoBits);
    Class c(m_server->baseUrl(), teacher ? ClassRole::Teacher : ClassRole::Student, teacher ? kTeacherUid : kMiaUid);
    ClassFunctionControl functions(c.session, {&c.tiles, c.lock});
    // The last argument means enabled, so false sets the bit in disabledFunctions. The restore
    // rows need this start: with no bit set there would be nothing to give back.
    c.roster.setFunctionBits(kMiaUid, FunctionControl::kCameraVideo, false);

    // The restore row never calls functions directly. It goes through the session's signal, so
    // functions has to exist before the signal is emitted.
    if (request == QLatin1String("restore"))
        emit c.session.studentVideosRestoreRequested();
    else if (request == QLatin1String("leo off"))
        functions.setEnableVideo(kLeoUid, false);
    else
        functions.sendOwnVideoMuted(false);

    QCOMPARE(c.sent->size(), route.isEmpty() ? 0 : 1);
    if (!route.isEmpty()) {
        QCOMPARE(c.sent->first().route, route);
        QCOMPARE(c.sent->first().type(), type);
    }
    // One message, for Mia, is the whole answer: Leo's camera was not off, so he gets none
    // although he is in the roster.
    if (request == QLatin1String("restore") && teacher)
        QCOMPARE(c.sent->first().data(),
            (QJsonObject {{QStringLiteral("classid"), kClassId}, {QStringLiteral("type"), 16},
                {QStringLiteral("uid"), kMiaUid}, {QStringLiteral("enabled"), 1}}));
    // The argument and the field run opposite ways: sendOwnVideoMuted(false) is sent as mute 1.
    if (request == QLatin1String("own off"))
        QCOMPARE(c.sent->first().data().value(QStringLiteral("mute")).toInt(), 1);
    QCOMPARE(disabledBits(c.roster, kMiaUid), miaBits);
    QCOMPARE(disabledBits(c.roster, kLeoUid), leoBits);
}

// Walks the lock through its life: open, locked with one student present, a student who was in the
// roster when it was set, one added afterwards, and open again. What decides whether a joining
// student is told is the lock already recorded for that student.
void TestMaterialAndTools::turnPageLockReachesNewcomer()
{
    Class c(m_server->baseUrl(), ClassRole::Teacher, kTeacherUid);
    ClassFunctionControl functions(c.session, {&c.tiles, c.lock});
    // Mia is in the channel and Leo is not. That is why the click on the lock below sends one
    // message, to her, though both are in the roster.
    c.session.showMemberInChannel(kMiaUid, true);
    // What the class window does for a student joining the channel.
    const auto studentJoined = [&functions](const QString &uid) {
        if (functions.isTurnPageLocked())
            functions.lockTurnPageFor(uid);
    };

    // Unlocked, a newcomer is told nothing.
    studentJoined(kLeoUid);
    QVERIFY(c.sent->isEmpty());

    // The lock button: the student in the channel is told, every student's record carries it.
    c.lock->click();
    QVERIFY(c.session.pageTurnsLocked());
    QCOMPARE(c.controls().size(), 1);
    QCOMPARE(c.controls().first().peer, kMiaUid);
    QCOMPARE(c.controls().first().data().value(QStringLiteral("type")).toInt(), int(FunctionControl::kTurnPage));
    // Locking is sent as the page turn function with enabled 0; the lock being on means the
    // function is off.
    QCOMPARE(c.controls().first().data().value(QStringLiteral("enabled")).toInt(), 0);

    // Leo's record carries the lock (the newcomer catch-up sends it); a member added later gets it here.
    c.sent->clear();
    studentJoined(kLeoUid);
    QVERIFY(c.sent->isEmpty());
    const QString ada = QStringLiteral("1003");
    // Ada is added after the lock was set, so her fresh record has no lock bit. This is the case
    // lockTurnPageFor must both record and send.
    c.roster.append(member(ada, UserList::kStudentType));
    studentJoined(ada);
    QCOMPARE(c.controls().size(), 1);
    QCOMPARE(c.controls().first().route, QStringLiteral("peer"));
    QCOMPARE(c.controls().first().peer, ada);

    // Unlocked again: nothing more for anyone joining.
    c.lock->click();
    QVERIFY(!c.session.pageTurnsLocked());
    // Cleared after the click, so that messages caused by the unlocking itself are not counted as
    // sent to the joining student.
    c.sent->clear();
    studentJoined(ada);
    QVERIFY(c.sent->isEmpty());
}

// Material type 0 is the board and 1 the courseware. A direct switch changes the session without
// telling the class, while the button also sends a message. For a teacher the button switches at
// once; for a student it sends the opposite type, here 0 from 1, and the session stays at 1.
// Events are expected from teachers only.
void TestMaterialAndTools::materialSwitch_data()
{
    QTest::addColumn<bool>("teacher");
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("step"); // "switch to 0", "switch to 1" or "button"
    QTest::addColumn<int>("to");
    QTest::addColumn<QList<int>>("events");
    QTest::addColumn<int>("sentType"); // the material message's type; -1 for none
    QTest::addColumn<bool>("lockShown");
    QTest::newRow("teacher to courseware") << true << 0 << "switch to 1" << 1 << QList<int> {5002} << -1 << false;
    QTest::newRow("teacher to board") << true << 1 << "switch to 0" << 0 << QList<int> {5001} << -1 << true;
    QTest::newRow("teacher's button") << true << 0 << "button" << 1 << QList<int> {5002} << 1 << false;
    QTest::newRow("student's button asks for the board") << false << 1 << "button" << 1 << QList<int>() << 0 << true;
    QTest::newRow("student to board") << false << 1 << "switch to 0" << 0 << QList<int>() << -1 << true;
}

void TestMaterialAndTools::materialSwitch()
{
    QFETCH(bool, teacher);
    QFETCH(int, from);
    QFETCH(QString, step);
    QFETCH(int, to);
    QFETCH(QList<int>, events);
    QFETCH(int, sentType);
    QFETCH(bool, lockShown);
    Class c(m_server->baseUrl(), teacher ? ClassRole::Teacher : ClassRole::Student, teacher ? kTeacherUid : kMiaUid);
    ClassMaterialChange material(c.session, c.materialWidgets());
    // The starting type is set behind the component's back, so it causes no event or message that
    // would be counted as part of the step.
    ClassProbe::state(c.session).materialType = from;
    // isVisible() is false for a child of a hidden parent, so without showing host the lock button
    // would look hidden in all rows.
    c.host.show();
    c.tips->setEnabled(true);
    QSignalSpy posted(&material, &ClassMaterialChange::classEventReportRequested);
    QSignalSpy notReady(&material, &ClassMaterialChange::materialNotReady);

    if (step == QLatin1String("button"))
        c.switchButton->click();
    else
        material.switchClassMaterial(step.back().digitValue());

    QCOMPARE(c.session.materialType(), to);
    QList<int> got;
    // Only the first argument, the event number, is compared; the list also checks that no extra
    // event was posted.
    for (const QList<QVariant> &args : posted)
        got << args.at(0).toInt();
    QCOMPARE(got, events);
    const QList<SentMessage> switches = ofType(*c.sent, 685);
    QCOMPARE(switches.size(), sentType < 0 ? 0 : 1);
    if (sentType >= 0)
        QCOMPARE(switches.first().data(),
            (QJsonObject {{QStringLiteral("classid"), kClassId}, {QStringLiteral("mtlid"), QStringLiteral("701")},
                {QStringLiteral("type"), sentType}}));
    QCOMPARE(c.lock->isVisible(), lockShown);
    // The teacher's material not downloaded yet: the tips go away until it is.
    QCOMPARE(notReady.size(), teacher ? 1 : 0);
}

// Follows a turn from the component into the session: the state holds the new page as soon as
// turnPage returns, and the session's two signals carry it onwards.
void TestMaterialAndTools::pageTurnsAskForTips()
{
    Class c(m_server->baseUrl(), ClassRole::Teacher, kTeacherUid);
    ClassMaterialChange material(c.session, c.materialWidgets());
    QSignalSpy turned(&c.session, &ClassSession::currentPageChanged);
    QSignalSpy kept(&c.session, &ClassSession::pageToKeepChanged);
    QSignalSpy downloaded(&material, &ClassMaterialChange::materialDownloaded);

    material.turnPage(3);
    QCOMPARE(ClassProbe::state(c.session).currentPage, 3);
    QCOMPARE(material.currentPage(), 3);
    QCOMPARE(turned.size(), 1);
    QCOMPARE(turned.first().at(0).toInt(), 3);
    // The page is kept for a re-entry of this class on its board.
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first(), (QList<QVariant> {kClassId, 0, 3}));

    // Every turn is told: whether the tips follow is the tips' own choice.
    material.turnPage(4);
    QCOMPARE(ClassProbe::state(c.session).currentPage, 4);
    QCOMPARE(turned.size(), 2);

    material.completeDownload();
    QCOMPARE(downloaded.size(), 1);
    material.showPageNum(4, 12);
    // Both numbers are shown with at least two digits, so page 4 of 12 reads 04/12.
    QCOMPARE(c.pageNum->text(), QStringLiteral("04/12"));
}

void TestMaterialAndTools::boardTurnIsTheClassTurn_data()
{
    QTest::addColumn<bool>("teacher");
    QTest::newRow("teacher: the class turns") << true;
    QTest::newRow("student: the board's ask goes nowhere") << false;
}

// The turn starts at the board this time, not at the material component. Under a teacher the
// request becomes a class turn: one message, one page change and one page to keep. Under a student
// the same request ends without any of the three.
void TestMaterialAndTools::boardTurnIsTheClassTurn()
{
    QFETCH(bool, teacher);
    Class c(m_server->baseUrl(), teacher ? ClassRole::Teacher : ClassRole::Student, teacher ? kTeacherUid : kMiaUid);
    // Owned by host through its parent, so it is freed with the fixture and needs no delete here.
    auto *board = new WidgetWhiteBoard(&c.host, false);
    board->setUserList(&c.roster, kClassId);
    board->setMaterialInfo(QStringLiteral("m7"), QString(), QString());
    ClassMaterialChange::Widgets widgets = c.materialWidgets();
    // Has to be set before the component is made, because the constructor receives the widgets
    // then; changing this struct later would not be sure to reach it.
    widgets.board = board;
    ClassMaterialChange material(c.session, widgets);
    material.showPdf();
    // Drops whatever the setup sent, and the spies are created after it as well, so the counts
    // below belong to the one page turn.
    c.sent->clear();
    QSignalSpy turned(&c.session, &ClassSession::currentPageChanged);
    QSignalSpy kept(&c.session, &ClassSession::pageToKeepChanged);

    board->sendPageTurn(3);
    const QList<SentMessage> turns = ofType(*c.sent, 301);
    QCOMPARE(turns.size(), teacher ? 1 : 0);
    QCOMPARE(turned.size(), teacher ? 1 : 0);
    QCOMPARE(kept.size(), teacher ? 1 : 0);
    if (!teacher)
        return;
    // Told to the class once, with the board's material, and kept as the class's page.
    QCOMPARE(turns.first().route, QStringLiteral("channel"));
    QCOMPARE(turns.first().envelope.value(QLatin1String("sender")).toString(), kTeacherUid);
    // The material id is m7, given to the board above, and not the 701 held in the session's
    // state. The turn starts from page 0, hence prePage 0 and toPage 3.
    QCOMPARE(turns.first().data(),
        (QJsonObject {{QStringLiteral("classid"), kClassId}, {QStringLiteral("mtlid"), QStringLiteral("m7")},
            {QStringLiteral("prePage"), 0}, {QStringLiteral("toPage"), 3}}));
    QCOMPARE(c.session.currentPage(), 3);
    QCOMPARE(kept.first(), (QList<QVariant> {kClassId, 0, 3}));
    // Without a roster (the class closing) the board asks for nothing.
    board->slot_releaseUserList();
    board->sendPageTurn(4);
    // Still the one message from the turn to page 3, and the session stays on that page: the
    // request for page 4 went nowhere.
    QCOMPARE(ofType(*c.sent, 301).size(), 1);
    QCOMPARE(c.session.currentPage(), 3);
}

void TestMaterialAndTools::studentPageTools_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::newRow("teacher allows page turns") << true;
    QTest::newRow("teacher locked page turns") << false;
}

// The permission is set while the courseware is showing. The first loop expects the tools off in
// both rows, even when turns are allowed; the second shows that going back to the board applies
// the permission instead of simply enabling everything.
void TestMaterialAndTools::studentPageTools()
{
    QFETCH(bool, allowed);
    Class c(m_server->baseUrl(), ClassRole::Student, kMiaUid);
    ClassMaterialChange material(c.session, c.materialWidgets());
    ClassProbe::state(c.session).materialType = 1;
    c.session.setPageTurnAllowed(allowed);

    // On the courseware the student's page tools are off; back on the board they follow the teacher's leave.
    material.switchClassMaterial(1);
    for (QPushButton *button : {c.zoomIn, c.zoomOut, c.zoomReset, c.prePage, c.nextPage})
        QVERIFY(!button->isEnabled());
    material.switchClassMaterial(0);
    for (QPushButton *button : {c.zoomIn, c.zoomOut, c.zoomReset, c.prePage, c.nextPage})
        QCOMPARE(button->isEnabled(), allowed);
}

void TestMaterialAndTools::toolButtonsAskSession()
{
    Class c(m_server->baseUrl(), ClassRole::Teacher, kTeacherUid);
    ClassToolButtons tools(c.session, c.toolWidgets());
    QSignalSpy tipsToggled(&tools, &ClassToolButtons::tipsToggleRequested);
    QSignalSpy helpdesk(&tools, &ClassToolButtons::helpdeskRequested);
    QSignalSpy chat(&tools, &ClassToolButtons::chatToggleRequested);

    // The tips button asks the tips to show or hide themselves.
    c.tips->click();
    // The second click must ask again: the button only requests a toggle and leaves it to the
    // receiver to know whether the tips are showing.
    c.tips->click();
    QCOMPARE(tipsToggled.size(), 2);

    c.helpdesk->click();
    QCOMPARE(helpdesk.size(), 1);
    tools.chatClicked();
    QCOMPARE(chat.size(), 1);

    // The trophy: nothing before the list exists; then it opens where the window places popups, and closes.
    tools.trophyClicked();
    QVERIFY(!tools.awardsShown());
    auto *awards = new WidgetAwardsList(&c.host);
    awards->hide();
    tools.setAwardsList(awards);
    // The list is a child of host, so it can't count as visible until host is shown.
    c.host.show();
    tools.trophyClicked();
    QVERIFY(tools.awardsShown());
    QVERIFY(awards->isVisible());
    // The position is relative to host, the list's parent, and equals the point returned by the
    // function in toolWidgets.
    QCOMPARE(awards->pos(), QPoint(40, 30));
    tools.trophyClicked();
    QVERIFY(!tools.awardsShown());
    QVERIFY(awards->isHidden());
    // Closed by its own button, the list opens again at the next click.
    tools.trophyClicked();
    QVERIFY(tools.awardsShown());
    // Stands in for the list's own close button. The component must follow this signal; otherwise
    // it would still think the list open and the next click would close it instead of opening it.
    emit awards->signal_awardsWidgetClose();
    QVERIFY(!tools.awardsShown());
    tools.trophyClicked();
    QVERIFY(tools.awardsShown());
    tools.trophyClicked();
    // The list gone with its window, the trophy does nothing.
    delete awards;
    tools.trophyClicked();
    QVERIFY(!tools.awardsShown());
}

void TestMaterialAndTools::windowToolsFollowButtons()
{
    Class c(m_server->baseUrl(), ClassRole::Student, kMiaUid);
    Utility::UserInfo mia;
    // The record is read, changed and written back, so Mia's uid and type survive the change. She
    // is the current user here, which makes palette type 2 the value to be found later.
    c.roster.getUserByUid(kMiaUid, mia);
    mia.paletteType = 2;
    c.roster.fillUserByUid(mia);
    ClassToolButtons buttons(c.session, c.toolWidgets());
    QSignalSpy chat(&buttons, &ClassToolButtons::chatToggleRequested);

    // A role window's tool bar before the window's init handed over its buttons: nothing happens.
    ClassWindowTools<IClassWindowTools> tools;
    tools.on_btnChat_clicked();
    tools.on_btnTrophy_clicked();
    // Mia's record already holds 2, yet the answer is 0: without the buttons the tool bar has no
    // way to the session and falls back to a default.
    QCOMPARE(tools.getCurrentUserPaletteType(), 0);
    QVERIFY(tools.drawingWhiteBoard() == nullptr);
    QCOMPARE(chat.size(), 0);

    // From here the same calls are passed on: the chat click comes out as the buttons' signal, and
    // the palette type is found through their session's roster.
    tools.setToolButtons(&buttons);
    tools.on_btnChat_clicked();
    QCOMPARE(chat.size(), 1);
    QCOMPARE(tools.getCurrentUserPaletteType(), 2);
}

PELTO_QTEST_MAIN(TestMaterialAndTools)
#include "tst_materialandtools.moc"
