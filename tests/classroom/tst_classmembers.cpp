// The class's member rows without any window: what the session relays (engine joins and leaves, presence,
// the teacher's function control, a member's camera word, praise) and its own commands change a member's
// row, each real change told once and a repeat not at all; a tile draws its member's row. Whether a member
// is in the channel is that row alone: the roster's flag, the tile, the trophy list and the page-turn lock
// all see the same after joins, leaves, presence and re-entry.
#include "classroom/ClassMembers.h"
#include "classroom/ClassPraise.h"
#include "classroom/ClassSession.h"
#include "classroom/StudentAwardsListItem.h"
#include "classroom/WidgetAwardsList.h"
#include "classroom/WidgetVideoItemS.h"
#include "classroom/WidgetVideoToolStudentRole.h"
#include "core/Translatelanguage.h"
#include "protocol/EncourageMessage.h"
#include "protocol/FunctionControl.h"
#include "protocol/ProtocolUserVideoMuted.h"
#include "protocol/dispatch/MsgTransports.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "rtc/SDKEventsBus.h"
#include "session/AppContext.h"
#include "signal/MqttImSdk.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestRoles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace pelto::test;

namespace {

const QString kClassId = QStringLiteral("50061");
const QString kTeacherUid = QStringLiteral("9001");
const QString kMiaUid = QStringLiteral("1001");
const QString kLeoUid = QStringLiteral("1002");
// In neither the roster nor the member list that openSession hands to the messaging, so this uid
// stands for someone the class does not know.
const QString kOutsider = QStringLiteral("4711");
// In seconds, as begin_time takes it; init() multiplies it by 1000 for the test clock.
constexpr qint64 kBegin = 1700000000;

// Sets only identity and type. Praise count, disabled functions and channel flag keep their
// defaults, and openSession changes the first two for Leo.
Utility::UserInfo member(const QString &uid, int type)
{
    Utility::UserInfo info;
    info.uid = uid;
    info.name = uid;
    info.type = type;
    return info;
}

// A row as the table writes it.
QString describe(const ClassMember &row)
{
    // The whole row becomes one text, so a single comparison covers all six fields and a failure
    // prints both rows in full. The expected strings in the tables repeat this field order and
    // spelling, so a change here must be made there too.
    return QStringLiteral("joined=%1 camera=%2 mic=%3 pen=%4 clicks=%5 praise=%6")
        .arg(int(row.joined))
        .arg(int(row.cameraOn))
        .arg(int(row.microphoneOn))
        .arg(int(row.penAllowed))
        .arg(int(row.clicksAllowed))
        .arg(row.praiseCount);
}

// The message types each member was sent alone, in order.
class PeerSends final : public MsgTransports
{
public:
    // The object is given away to the message singleton as a unique_ptr, so the test keeps its own
    // share of the hash to read and clear what was sent.
    explicit PeerSends(std::shared_ptr<QMultiHash<QString, int>> sent)
        : m_sent(std::move(sent))
    { }
    void rtmSendChannelMessage(const QString &) override { }
    void rtmSendPeerMessage(const QString &, const QString &) override { }
    void imSendChannelMessage(const QString &, const QString &) override { }
    void imSendC2CMessage(const QString &, const QString &, int, const QString &) override { }
    int mqttSendChannelMsg(const QString &) override { return 1; }
    // Keyed by receiver, with the message's "type" number as the value; a text that is no JSON
    // object is kept as type 0. Sends to the channel, the server or over the other transports are
    // swallowed, so a uid found in the hash was addressed by a peer message.
    int mqttSendPeerMsg(const QString &dst, const QString &text) override
    {
        m_sent->insert(dst, QJsonDocument::fromJson(text.toUtf8()).object().value(QStringLiteral("type")).toInt());
        return 1;
    }
    int mqttSendServerMsg(const QString &) override { return 1; }
    int mqttSendRtcChangeMsg(const QString &) override { return 1; }

private:
    std::shared_ptr<QMultiHash<QString, int>> m_sent;
};

} // namespace

// Runs a real ClassSession and checks the member rows it keeps. Each data row gets a new session
// from openSession, the steps are played by apply, and then the row, the number of change signals
// and the readers of the row are compared. QtTest calls init() before and cleanup() after each
// data row, so no state passes from one to the next through the singletons.
class TestClassMembers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rowsFollowTheSession_data();
    void rowsFollowTheSession();
    void tileDrawsItsMembersRow();
    void everyReaderSeesTheRow_data();
    void everyReaderSeesTheRow();

private:
    // A session of the role for the class: Mia and Leo the students (Leo praised three times and his pen
    // switched off before), Mia the own user of a student session.
    std::unique_ptr<ClassSession> openSession(ClassRole role);
    // One step of a table row: what reaches the session from outside, or one of its own commands.
    void apply(ClassSession &session, const QString &step);

    // The session holds a pointer to this list, so it lives in the test object. Each test's
    // session is a local that is gone before cleanup() empties the list.
    UserList m_roster;
};

// Runs once before all tests, so what it sets holds for every session opened later.
void TestClassMembers::initTestCase()
{
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
    qRegisterMetaType<Utility::UserInfo>();
    // The rows follow each step at once: a presence leave's grace is none here.
    ClassSession::setLeaveGraceMsForTesting(0);
}

void TestClassMembers::init()
{
    // The clock stands at the class's begin time in milliseconds: 1700000000 s becomes
    // 1700000000000 ms.
    TestServices::clock().set(kBegin * 1000);
}

// Runs after a failed test too. The transports, the class member list, the app context, the
// configuration and the clock are shared by the whole program, so each is put back here.
void TestClassMembers::cleanup()
{
    SendAndReceiveMsg::instance()->setTransportsForTesting(nullptr);
    SendAndReceiveMsg::instance()->clearClassMembers();
    m_roster.clear();
    AppContext::instance()->resetClassState();
    TestDevConfig::reset();
    TestServices::clock().followSystem();
}

std::unique_ptr<ClassSession> TestClassMembers::openSession(ClassRole role)
{
    // This one flag picks the configured role, the own uid and the current user's index below; the
    // three must agree.
    const bool student = role == ClassRole::Student;
    // No server: the clock's question fails, which the rows do not care about.
    useServerRole(QStringLiteral("https://127.0.0.1:1"),
        student ? QStringLiteral("student") : QStringLiteral("teacher"), student ? kMiaUid : kTeacherUid);
    // The order of the appends fixes the indexes used below: teacher 0, Mia 1, Leo 2. The trophy
    // list test also relies on Leo coming after Mia.
    m_roster.append(member(kTeacherUid, UserList::kTeacherType));
    m_roster.append(member(kMiaUid, UserList::kStudentType));
    Utility::UserInfo leo = member(kLeoUid, UserList::kStudentType);
    leo.praiseCount = 3;
    // This bit in the record is why Leo's rows start with pen=0 while Mia's start with pen=1.
    leo.disabledFunctions = FunctionControl::kDraw;
    m_roster.append(leo);
    m_roster.setTeacherIdx(0);
    m_roster.setCurUserIdx(student ? 1 : 0);
    auto session = std::make_unique<ClassSession>(role, ClassServices::program());
    session->connectMessages();
    ClassInfoEntity info;
    info.class_id = kClassId;
    info.begin_time = QString::number(kBegin);
    info.teacher.tid = kTeacherUid;
    // QVERIFY returns without a value and so cannot be used in this function; a null session is
    // handed back and each caller checks it.
    if (!session->openClass(info))
        return nullptr;
    // Only a pointer is passed: m_roster must outlive the session or be let go with
    // releaseRoster() first.
    session->setRoster(&m_roster);
    // The messaging is told the class, its teacher and its members, so that the 402, 684 and 403
    // steps go through the receiving path with known senders.
    SendAndReceiveMsg::instance()->setClassMembers(kClassId, kTeacherUid, {kTeacherUid, kMiaUid, kLeoUid});
    return session;
}

// Splits a step at single spaces into a verb, mostly a uid, and a flag. Engine and presence steps
// emit the signals the session listens to, the numbered ones pack a message and feed it to the
// receiver, and the rest call the session directly.
void TestClassMembers::apply(ClassSession &session, const QString &step)
{
    const QStringList w = step.split(QLatin1Char(' '));
    const QString &what = w.at(0);
    // value() gives an empty string when the word is absent, as in "release", where at() would
    // assert.
    const QString uid = w.value(1);
    // Anything but "1", a missing word included, counts as off.
    const bool on = w.value(2) == QLatin1String("1");
    SendAndReceiveMsg *msg = SendAndReceiveMsg::instance();
    if (what == QLatin1String("self")) {
        emit session.engineEvents()->signal_onSelfJoined(kClassId, uid);
    } else if (what == QLatin1String("join")) {
        emit session.engineEvents()->signal_onUserJoined(uid);
    } else if (what == QLatin1String("leave")) {
        emit session.engineEvents()->signal_onUserLeaved(uid);
    } else if (what == QLatin1String("engineCamera")) {
        // The signal carries muted, the step says camera on, hence the negation: "engineCamera
        // 1002 0" emits muted = true and the row ends at camera=0.
        emit session.engineEvents()->signal_UserMuteVideo(uid, !on);
    } else if (what == QLatin1String("presenceLeft")) {
        emit session.mqtt()->signal_channelUserLeaved(uid);
    } else if (what == QLatin1String("presenceJoined")) {
        emit session.mqtt()->signal_channelUserJoined(uid);
    } else if (what == QLatin1String("ownIn")) {
        // The own join as the engine answered it (1), the own tile out at the class leave (0).
        session.setOwnInChannel(uid, on);
    } else if (what == QLatin1String("shown")) {
        // The window shows the member in the channel (a catch-up, a teacher's column attached) or gone.
        session.showMemberInChannel(uid, on);
    } else if (what == QLatin1String("release")) {
        session.releaseRoster();
    } else if (what == QLatin1String("402")) {
        // 402 <uid> <enabled> <function bits> [<sender>]
        FunctionControl control;
        control.classid = kClassId;
        control.uid = uid;
        control.enabled = on ? 1 : 0;
        control.type = w.value(3).toInt();
        // Packed and received as a whole message, so parsing and the sender check are part of the
        // test. "402 1001 0 8" gives enabled 0 and type 8 from the teacher; a fifth word replaces
        // the sender.
        msg->receiveMsg(msg->packMsg(control, MessageType::FunctionControl, w.value(4, kTeacherUid)));
    } else if (what == QLatin1String("684")) {
        // 684 <sender> <camera on> [<class>]
        ProtocolUserVideoMuted muted;
        muted.class_id = w.value(3, kClassId);
        // Inverted like the engine's signal. Here the uid is the sender, whose own camera the
        // message speaks of, so "684 1002 0" is Leo reporting his camera off.
        muted.mute = on ? 0 : 1;
        msg->receiveMsg(msg->packMsg(muted, MessageType::UserVideoMuted, uid));
    } else if (what == QLatin1String("403")) {
        EncourageMessage praise;
        praise.classid = kClassId;
        praise.type = 1;
        // The uid is the praised member; the sender is the teacher.
        praise.uid = uid;
        msg->receiveMsg(msg->packMsg(praise, MessageType::Encourage, kTeacherUid));
    } else if (what == QLatin1String("audio")) {
        session.setMemberAudio(uid, on);
    } else if (what == QLatin1String("draw")) {
        session.setMemberDraw(uid, on);
    } else if (what == QLatin1String("trigger")) {
        session.setMemberTrigger(uid, on);
    } else if (what == QLatin1String("video")) {
        session.setMemberVideo(uid, on);
    } else if (what == QLatin1String("ownVideo")) {
        // Takes no uid: the session announces the own user's camera. The uid in "ownVideo 9001 0"
        // only keeps the word order the same.
        session.announceOwnVideo(on);
    } else if (what == QLatin1String("praise")) {
        Utility::UserInfo praised;
        // Read from the roster anew at each step, so a second praise starts from the record as the
        // first one left it.
        m_roster.getUserByUid(uid, praised);
        session.praise(praised);
    } else {
        // QFAIL returns from this helper only. The test is marked failed, but the caller's loop
        // goes on with its next step.
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

// Each row names the session's role, the steps, the member whose row is compared, that row's final
// text, and how many change signals the steps may cause. The first part runs in a student session
// with Mia as own user, the last part in a teacher session.
void TestClassMembers::rowsFollowTheSession_data()
{
    QTest::addColumn<bool>("teacher");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("changes");

    // The default row: all devices and the pen allowed, clicks not. It is also what is read for a
    // uid that has no row, as the stranger and the released roster cases show.
    const QString fresh = QStringLiteral("joined=0 camera=1 mic=1 pen=1 clicks=0 praise=0");
    QTest::newRow("nothing happened") << false << QStringList() << kMiaUid << fresh << 0;
    // Taking pen=0 and praise=3 over from the record is no change, so nothing is signalled.
    QTest::newRow("Leo's first row is the roster's record")
        << false << QStringList() << kLeoUid << QStringLiteral("joined=0 camera=1 mic=1 pen=0 clicks=0 praise=3") << 0;
    QTest::newRow("engine join, repeated") << false << QStringList {"join 1002", "join 1002"} << kLeoUid
                                           << QStringLiteral("joined=1 camera=1 mic=1 pen=0 clicks=0 praise=3") << 1;
    QTest::newRow("own join") << false << QStringList {"self 1001"} << kMiaUid
                              << QStringLiteral("joined=1 camera=1 mic=1 pen=1 clicks=0 praise=0") << 1;
    QTest::newRow("join and leave, the leave repeated")
        << false << QStringList {"join 1001", "leave 1001", "leave 1001"} << kMiaUid << fresh << 2;
    QTest::newRow("presence left") << false << QStringList {"join 1002", "presenceLeft 1002", "presenceLeft 1002"}
                                   << kLeoUid << QStringLiteral("joined=0 camera=1 mic=1 pen=0 clicks=0 praise=3") << 2;
    // As the window shows it: only the member's presence brings it back, the engine alone does not.
    QTest::newRow("engine join after presence left")
        << false << QStringList {"join 1002", "presenceLeft 1002", "join 1002"} << kLeoUid
        << QStringLiteral("joined=0 camera=1 mic=1 pen=0 clicks=0 praise=3") << 2;
    // The presence leave finds Leo not joined and the presence return alone does not join him, so
    // neither is signalled. The return does let the engine join count again, which is the one
    // change.
    QTest::newRow("engine join after presence back")
        << false << QStringList {"presenceLeft 1002", "presenceJoined 1002", "join 1002"} << kLeoUid
        << QStringLiteral("joined=1 camera=1 mic=1 pen=0 clicks=0 praise=3") << 1;
    QTest::newRow("own join answered, then the own tile left at the class leave")
        << false << QStringList {"ownIn 1001 1", "ownIn 1001 1", "ownIn 1001 0"} << kMiaUid << fresh << 2;
    QTest::newRow("own join answered after the engine's own join")
        << false << QStringList {"self 1001", "ownIn 1001 1"} << kMiaUid
        << QStringLiteral("joined=1 camera=1 mic=1 pen=1 clicks=0 praise=0") << 1;
    // The catch-up of a member whose presence came back shows it with no engine join of its own.
    QTest::newRow("caught up after presence left and back")
        << false << QStringList {"join 1002", "presenceLeft 1002", "join 1002", "presenceJoined 1002", "shown 1002 1"}
        << kLeoUid << QStringLiteral("joined=1 camera=1 mic=1 pen=0 clicks=0 praise=3") << 3;
    // Showing the member lifts the hold of the presence leave without any presence return.
    // Changes: shown 1, leave 2, join 3.
    QTest::newRow("engine join counts again once shown")
        << false << QStringList {"presenceLeft 1002", "shown 1002 1", "leave 1002", "join 1002"} << kLeoUid
        << QStringLiteral("joined=1 camera=1 mic=1 pen=0 clicks=0 praise=3") << 3;
    QTest::newRow("shown gone") << false << QStringList {"join 1002", "shown 1002 0", "shown 1002 0"} << kLeoUid
                                << QStringLiteral("joined=0 camera=1 mic=1 pen=0 clicks=0 praise=3") << 2;
    // Once the roster is let go, a row kept follows still; no new row starts.
    QTest::newRow("kept row after the roster went")
        << false << QStringList {"join 1002", "release", "leave 1002"} << kLeoUid
        << QStringLiteral("joined=0 camera=1 mic=1 pen=0 clicks=0 praise=3") << 2;
    QTest::newRow("no new row after the roster went")
        << false << QStringList {"release", "join 1001", "shown 1001 1"} << kMiaUid << fresh << 0;
    QTest::newRow("402 microphone off for me, repeated")
        << false << QStringList {"402 1001 0 8", "402 1001 0 8"} << kMiaUid
        << QStringLiteral("joined=0 camera=1 mic=0 pen=1 clicks=0 praise=0") << 1;
    // The bits add up to 25, for pen, microphone and camera. One message that changes three fields
    // is still told once.
    QTest::newRow("402 several functions at once")
        << false << QStringList {QStringLiteral("402 1001 0 %1").arg(1 | 8 | 16)} << kMiaUid
        << QStringLiteral("joined=0 camera=0 mic=0 pen=0 clicks=0 praise=0") << 1;
    // Bit 64 sets clicks=1. Bit 32 touches no field of the row, so the second message neither
    // changes nor signals anything.
    QTest::newRow("402 clicks allowed, then the page-turn bit alone")
        << false << QStringList {"402 1001 1 64", "402 1001 0 32"} << kMiaUid
        << QStringLiteral("joined=0 camera=1 mic=1 pen=1 clicks=1 praise=0") << 1;
    QTest::newRow("402 from a student is dropped")
        << false << QStringList {"402 1001 0 8 1002"} << kMiaUid << fresh << 0;
    QTest::newRow("402 for the pen already off")
        << false << QStringList {"402 1002 0 1"} << kLeoUid
        << QStringLiteral("joined=0 camera=1 mic=1 pen=0 clicks=0 praise=3") << 0;
    // The row ends as it began, yet both messages were real changes, so two signals are due.
    QTest::newRow("684 camera off, then on") << false << QStringList {"684 1002 0", "684 1002 1"} << kLeoUid
                                             << QStringLiteral("joined=0 camera=1 mic=1 pen=0 clicks=0 praise=3") << 2;
    QTest::newRow("684 of another class") << false << QStringList {"684 1002 0 50062"} << kLeoUid
                                          << QStringLiteral("joined=0 camera=1 mic=1 pen=0 clicks=0 praise=3") << 0;
    QTest::newRow("engine camera off, repeated")
        << false << QStringList {"engineCamera 1002 0", "engineCamera 1002 0"} << kLeoUid
        << QStringLiteral("joined=0 camera=0 mic=1 pen=0 clicks=0 praise=3") << 1;
    // Praise is counted, not set, so the same message twice is no repeat: 3 becomes 4, then 5,
    // with two signals.
    QTest::newRow("praise received twice") << false << QStringList {"403 1002", "403 1002"} << kLeoUid
                                           << QStringLiteral("joined=0 camera=1 mic=1 pen=0 clicks=0 praise=5") << 2;
    QTest::newRow("a stranger keeps no row")
        << false << QStringList {"join 4711", "403 4711", "402 4711 0 8", "shown 4711 1"} << kOutsider << fresh << 0;

    QTest::newRow("teacher switches Mia's microphone off, repeated")
        << true << QStringList {"audio 1001 0", "audio 1001 0"} << kMiaUid
        << QStringLiteral("joined=0 camera=1 mic=0 pen=1 clicks=0 praise=0") << 1;
    // Leo starts with pen=0 and clicks=0; each command flips one field and is told separately.
    QTest::newRow("teacher gives Leo the pen and the clicks")
        << true << QStringList {"draw 1002 1", "trigger 1002 1"} << kLeoUid
        << QStringLiteral("joined=0 camera=1 mic=1 pen=1 clicks=1 praise=3") << 2;
    QTest::newRow("teacher switches Mia's camera off")
        << true << QStringList {"video 1001 0"} << kMiaUid
        << QStringLiteral("joined=0 camera=0 mic=1 pen=1 clicks=0 praise=0") << 1;
    QTest::newRow("teacher's own camera off") << true << QStringList {"ownVideo 9001 0"} << kTeacherUid
                                              << QStringLiteral("joined=0 camera=0 mic=1 pen=1 clicks=0 praise=0") << 1;
    QTest::newRow("teacher's column attached with Mia in the channel")
        << true << QStringList {"shown 1001 1", "shown 1001 1"} << kMiaUid
        << QStringLiteral("joined=1 camera=1 mic=1 pen=1 clicks=0 praise=0") << 1;
    // The count rises from 3 to 5 through the session's own command, just as it does through
    // received messages.
    QTest::newRow("teacher praises Leo twice")
        << true << QStringList {"praise 1002", "praise 1002"} << kLeoUid
        << QStringLiteral("joined=0 camera=1 mic=1 pen=0 clicks=0 praise=5") << 2;
}

// Plays one table row and checks the final row, the number of signals, that every signal names the
// same member, and that the roster agrees.
void TestClassMembers::rowsFollowTheSession()
{
    QFETCH(bool, teacher);
    QFETCH(QStringList, steps);
    QFETCH(QString, uid);
    QFETCH(QString, row);
    QFETCH(int, changes);
    std::unique_ptr<ClassSession> session = openSession(teacher ? ClassRole::Teacher : ClassRole::Student);
    QVERIFY(session);
    const ClassMembers &members = session->members();
    // Attached after openSession, so only what the steps cause is counted.
    QSignalSpy changed(&members, &ClassMembers::memberChanged);
    for (const QString &step : qAsConst(steps))
        apply(*session, step);
    QCOMPARE(describe(members.member(uid)), row);
    QCOMPARE(changed.size(), changes);
    for (const QList<QVariant> &signal : qAsConst(changed))
        QCOMPARE(signal.at(0).toString(), uid);
    // The roster keeps the praise count the row shows, and while the class holds it, the row's channel state.
    Utility::UserInfo record;
    // The stranger is not in the roster, so this comparison is skipped for that case.
    if (m_roster.getUserByUid(uid, record))
        QCOMPARE(record.praiseCount, members.member(uid).praiseCount);
    // After a "release" step the session has no roster any more, and the record's channel flag
    // need not follow the kept row.
    if (session->roster() != nullptr && m_roster.getUserByUid(uid, record))
        QCOMPARE(record.inChannel, members.member(uid).joined);
}

// All steps concern Leo. The tables differ in what they ask: here only whether he counts as in the
// channel, since every reader must give that same answer.
void TestClassMembers::everyReaderSeesTheRow_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("inChannel");

    QTest::newRow("not come yet") << QStringList() << false;
    QTest::newRow("engine join") << QStringList {"join 1002"} << true;
    QTest::newRow("engine leave") << QStringList {"join 1002", "leave 1002"} << false;
    QTest::newRow("presence left") << QStringList {"join 1002", "presenceLeft 1002"} << false;
    QTest::newRow("late engine join after presence left")
        << QStringList {"join 1002", "presenceLeft 1002", "join 1002"} << false;
    QTest::newRow("re-entered, caught up")
        << QStringList {"join 1002", "presenceLeft 1002", "presenceJoined 1002", "shown 1002 1"} << true;
    // Unlike the case above, no window shows him: a new engine leave and join after the presence
    // return is enough.
    QTest::newRow("re-entered, engine join once presence back")
        << QStringList {"join 1002", "presenceLeft 1002", "presenceJoined 1002", "leave 1002", "join 1002"} << true;
    QTest::newRow("shown gone by the window") << QStringList {"join 1002", "shown 1002 0"} << false;
}

// Puts a tile and a trophy list on one session, plays the steps, and then asks the row, the roster
// record, the tile, the trophy list and the page-turn messages the same question.
void TestClassMembers::everyReaderSeesTheRow()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, inChannel);
    auto sent = std::make_shared<QMultiHash<QString, int>>();
    // Installed before the session opens and removed again in cleanup().
    SendAndReceiveMsg::instance()->setTransportsForTesting(std::make_unique<PeerSends>(sent));
    std::unique_ptr<ClassSession> session = openSession(ClassRole::Teacher);
    QVERIFY(session);
    QWidget window;
    // Declared after the session, whose member table it points to, so it is destroyed first. The
    // same holds for the ClassPraise below, which refers to the session.
    WidgetVideoItemS tile(ClassCapabilities::forRole(ClassRole::Teacher));
    Utility::UserInfo leo;
    m_roster.getUserByUid(kLeoUid, leo);
    tile.setUserInfo(leo);
    tile.setMembers(&session->members());
    ClassPraise praise(*session, ClassPraise::Widgets {&window, &window, nullptr});
    WidgetAwardsList *awards = praise.createAwardsList();
    praise.startClass();
    // Two rows for a roster of three: the teacher gets none. They follow the roster's order, so
    // index 1 is Leo.
    QCOMPARE(awards->rows().size(), 2);
    StudentAwardsListItem *leoRow = awards->rows().at(1);
    QCOMPARE(leoRow->uid(), kLeoUid);

    for (const QString &step : qAsConst(steps))
        apply(*session, step);

    QCOMPARE(session->members().member(kLeoUid).joined, inChannel);
    Utility::UserInfo record;
    QVERIFY(m_roster.getUserByUid(kLeoUid, record));
    QCOMPARE(record.inChannel, inChannel);
    QCOMPARE(tile.isJoined(), inChannel);
    // The steps never touch the list itself; the check mark has to follow the member's channel
    // state on its own.
    QCOMPARE(leoRow->isChecked(), inChannel);
    // The page-turn lock is told to the students in the channel alone.
    sent->clear();
    session->lockPageTurns(true);
    QCOMPARE(sent->contains(kLeoUid), inChannel);
    // No step brings Mia into the channel, so she must get nothing, whichever case is running.
    QVERIFY(!sent->contains(kMiaUid));
}

// One session and one tile through a chain of steps; each check builds on the state the steps
// before it left, so the order matters.
void TestClassMembers::tileDrawsItsMembersRow()
{
    std::unique_ptr<ClassSession> session = openSession(ClassRole::Teacher);
    QVERIFY(session);
    WidgetVideoItemS tile(ClassCapabilities::forRole(ClassRole::Teacher));
    Utility::UserInfo leo;
    m_roster.getUserByUid(kLeoUid, leo);
    tile.setUserInfo(leo);
    tile.setMembers(&session->members());
    // Found by object name, so renaming one of these widgets in the tile must be followed here.
    auto *praised = tile.findChild<QLabel *>(QStringLiteral("labelPraiseNum"));
    auto *audio = tile.findChild<QPushButton *>(QStringLiteral("btnAudio"));
    auto *pen = tile.findChild<QPushButton *>(QStringLiteral("btnDraw"));
    // The count comes from Leo's roster record, before any step has run.
    QCOMPARE(praised->text(), QStringLiteral("x3"));
    QVERIFY(!tile.isJoined());

    apply(*session, QStringLiteral("join 1002"));
    QVERIFY(tile.isJoined());
    // A notice over the tile hides the joined look; drawn again, it is the row's.
    auto *signalIcon = tile.findChild<QLabel *>(QStringLiteral("labelSignal"));
    // The tile is never shown, so isVisible() would be false throughout. isVisibleTo() asks
    // whether the icon would be seen if the tile were.
    QVERIFY(signalIcon != nullptr && signalIcon->isVisibleTo(&tile));
    tile.showNotComingYet();
    QVERIFY(!signalIcon->isVisibleTo(&tile));
    tile.redrawJoined();
    QVERIFY(signalIcon->isVisibleTo(&tile));
    apply(*session, QStringLiteral("praise 1002"));
    QCOMPARE(praised->text(), QStringLiteral("x4"));
    apply(*session, QStringLiteral("audio 1002 0"));
    // A checked button means switched off, so microphone off in the row is a checked audio button.
    QVERIFY(audio->isChecked());
    QVERIFY(!tile.tool()->isAudioEnabled());
    // Another member's row leaves the tile alone.
    apply(*session, QStringLiteral("audio 1001 0"));
    // Mia never joined, so this finds her row already at joined=0; the audio step before it is the
    // one that changes her row.
    apply(*session, QStringLiteral("leave 1001"));
    QVERIFY(tile.isJoined());
    apply(*session, QStringLiteral("leave 1002"));
    QVERIFY(!tile.isJoined());
    // Shown again by a catch-up, and gone by presence.
    apply(*session, QStringLiteral("shown 1002 1"));
    QVERIFY(tile.isJoined());
    apply(*session, QStringLiteral("presenceLeft 1002"));
    QVERIFY(!tile.isJoined());
    // The pen's row changes once the teacher gives it back: the switch shows it allowed.
    pen->setChecked(true);
    apply(*session, QStringLiteral("draw 1002 1"));
    QVERIFY(!pen->isChecked());
    // The microphone has been off since the earlier audio step, so this is a real change, and both
    // the button and the tool must come back.
    apply(*session, QStringLiteral("audio 1002 1"));
    QVERIFY(!audio->isChecked());
    QVERIFY(tile.tool()->isAudioEnabled());
}

// The .moc include that follows is needed because a class with Q_OBJECT is declared in this source
// file and not in a header.
PELTO_QTEST_MAIN(TestClassMembers)
#include "tst_classmembers.moc"
