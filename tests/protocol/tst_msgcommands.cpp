/*
 * Feeds protocol messages to the dispatcher as JSON text and checks which typed signals come out,
 * with what payload, and which senders are refused. deliver() raises the MQTT transport's arrival
 * signal by hand, so the whole path from text to dispatcher signal runs inside one call and
 * results are read right after it. TypedSpies records the dispatcher's receive signals, while
 * separate spies, captured log messages and the kept uuids show how far a refused message got. The
 * dispatcher is a singleton holding the class members and the uuids seen, so settings and class
 * are set up before each row and the dispatcher is reset after it. Spies have to exist before the
 * delivery they are to observe.
 */
#include "protocol/dispatch/SendAndReceiveMsg.h"

#include "core/BuiltinSettings.h"
#include "protocol/ClassDurationHeartbeat.h"
#include "protocol/DeviceDetectResult.h"
#include "protocol/ProtocolMetaTypes.h"
#include "protocol/StrokeCodec.h"
#include "signal/MqttImSdk.h"
#include "tests/protocol/RecordingTransports.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestRoles.h"

#include <QFile>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>

using namespace pelto::test;

namespace {

// The first three are the members of the class that init() sets up. kOutsider is on no member list
// and in no service list, so what it may do depends on whether service ids are configured.
const QString kOwnUid = QStringLiteral("42");
const QString kTeacher = QStringLiteral("9");
const QString kStudent = QStringLiteral("1001");
const QString kOutsider = QStringLiteral("555");
// The service's id of every class (built-in settings) and the one the class information names.
const QString kService = QStringLiteral("800001");
// Known to the dispatcher only through setClassMembers(), not through the settings file, so it
// stops counting when the class is cleared.
const QString kClassService = QStringLiteral("800002");
const QString kClassId = QStringLiteral("880021");

// QVariant::value() gives a default-built T when the argument holds another type, so a signal with
// the wrong payload type shows up as a JSON mismatch in rows().
template<typename T> QJsonObject jsonOf(const QVariant &value)
{
    return value.value<T>().toJson();
}

// How each typed signal's payload argument is written back, to compare it with what was sent.
const std::map<QString, std::function<QJsonObject(const QVariant &)>> &payloadWriters()
{
    // A signal missing from this map is checked only for having fired, not for its payload; rows()
    // skips it. signal_receiveMessageWarn is such a case.
    static const std::map<QString, std::function<QJsonObject(const QVariant &)>> writers {
        {"signal_receiveEnterClass", jsonOf<ProtocolEnterOrLeaveClass>},
        {"signal_receiveExitClass", jsonOf<ProtocolEnterOrLeaveClass>},
        {"signal_receiveJoinChannelMsg", jsonOf<JoinChannelEntity>},
        {"signal_receiveClassKickOutMsg", jsonOf<ClassKickOut>},
        {"signal_receiveSharingDesktopMsg", jsonOf<SharingDesktop>},
        {"signal_receiveFunctionControl", jsonOf<FunctionControl>},
        {"signal_receiveEncourageMsg", jsonOf<EncourageMessage>},
        {"signal_receiveHighlightPerson", jsonOf<HighlightPerson>},
        {"signal_receiveAwardControl", jsonOf<PrizeModelAwardControl>},
        {"signal_receiveClassModelControl", jsonOf<ClassModelControl>},
        {"signal_receiveEnlargeVideoMsg", jsonOf<EnlargeVideoPerson>},
        {"signal_receiveVideoControl", jsonOf<ProtocolVideoControl>},
        {"signal_receiveSendSysMsg", jsonOf<SendSysMsg>},
        {"signal_receiveRefreshApp", jsonOf<RefreshApp>},
        {"signal_receiveRequestDeivceInfo", jsonOf<RequestDeivceInfo>},
        {"signal_receiveResponseDeviceInfo", jsonOf<ResponseDeviceInfo>},
        {"signal_receiveSwitchDevice", jsonOf<SwitchDevice>},
        {"signal_receiveSetVideoProfileMsg", jsonOf<SetVideoProfileMsg>},
        {"signal_receiveHelpdeskTeacherMsg", jsonOf<HelpdeskTeacherEntiry>},
        {"signal_receiveClassCancelMsg", jsonOf<ClassCancelHint>},
        {"signal_receiveVistrelHelpdeskMsg", jsonOf<VistrelHelpdeskEntity>},
        {"signal_receiveSdkSwitchCmd", jsonOf<ProtocolSdkSwitchCmd>},
        {"signal_receiveSdkSwitchReply", jsonOf<ProtocolSdkSwitchReply>},
        {"signal_receiveVideoMuted", jsonOf<ProtocolUserVideoMuted>},
        {"signal_receiveMaterialSwitchMsg", jsonOf<ClassMaterialSwitch>},
        {"signal_receiveClickElementMsg", jsonOf<ClassClickElement>},
    };
    return writers;
}

// One spy on every typed receive signal of the dispatcher and on the message warning.
class TypedSpies
{
public:
    // Finds the signals through the meta-object, so a new signal_receive... signal is watched
    // without a change here. Starting at methodOffset() leaves out the inherited signals. Signals
    // without the prefix, such as signal_protocolVersion and signal_updateStudentDrawColor, are
    // not recorded and need a spy of their own.
    explicit TypedSpies(SendAndReceiveMsg *hub)
    {
        const QMetaObject *meta = hub->metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            const QString name = QString::fromLatin1(method.name());
            if (method.methodType() == QMetaMethod::Signal && name.startsWith(QLatin1String("signal_receive")))
                m_spies.emplace(name, std::make_unique<QSignalSpy>(hub, method));
        }
    }
    // The names of the signals that fired, in name order, each as often as it fired.
    QStringList fired() const
    {
        // The map is sorted by name, so the list says nothing about the order of emission, and
        // expected lists have to be written in name order too.
        QStringList names;
        for (const auto &[name, spy] : m_spies) {
            for (int i = 0; i < spy->count(); ++i)
                names << name;
        }
        return names;
    }
    // at() throws for a name that is no watched signal, so a misspelt name cannot pass as a signal
    // that fired zero times. The reference is valid only as long as this object lives.
    const QSignalSpy &spy(const QString &name) const { return *m_spies.at(name); }

private:
    std::map<QString, std::unique_ptr<QSignalSpy>> m_spies;
};

} // namespace

// Qt Test runs each slot once per row of the slot with the same name and _data, with init() before
// and cleanup() after every row. The object itself stays the same throughout, so m_tmp and m_uuid
// carry over from row to row.
class TestMsgCommands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rows_data();
    void rows();
    void refreshLogsBeforeItsSignal();
    void brokenEnterStillSignals();
    void senderCheck_data();
    void senderCheck();
    void strokePoints_data();
    void strokePoints();
    void longIdsAsNumberOrText_data();
    void longIdsAsNumberOrText();
    void senderSpellings_data();
    void senderSpellings();

private:
    // Asks for the instance each time instead of keeping a pointer, because cleanup() resets the
    // dispatcher between rows.
    SendAndReceiveMsg *hub() { return SendAndReceiveMsg::instance(); }
    // Takes the place of the broker connection: the arrival signal carries the raw text and its
    // parsed form side by side, and both come from the same string here. The callers look at the
    // outcome without waiting, so they rely on the handling being finished when the emit returns.
    void deliver(const QString &text)
    {
        emit MqttImSdk::instance()->signal_messageArrived(text, ImMsgParsing::parseMsg(text));
    }
    // Built-in settings without service ids (the built-in default), in a class of the teacher and two students.
    bool useNoServiceIds()
    {
        // Returns false instead of using QVERIFY, which would leave only this helper and let the
        // calling test run on; callers wrap the call in QVERIFY.
        QFile file(m_tmp.filePath(QStringLiteral("no-service.ini")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        file.write("[EnvConfig]\nrole=student\nenv=master\n");
        // Closed before the path is handed over, so that the buffered text is on disk when the
        // settings are read.
        file.close();
        setBuiltinSettingsFileForTesting(file.fileName());
        // Sets the class again without the fourth argument. Changing the settings file alone would
        // leave the class's own service id from init() in force.
        hub()->setClassMembers(kClassId, kTeacher, {kTeacher, kOwnUid, kStudent});
        return true;
    }

    QTemporaryDir m_tmp;
    // Goes into the message uuids and is never set back, so no two rows share one. The dispatcher
    // drops a message whose uuid it has already seen, which would look like a refusal.
    int m_uuid = 0;
};

// Runs once before all tests. The payload types have to be registered before a spy is made, since
// QSignalSpy stores signal arguments as QVariant.
void TestMsgCommands::initTestCase()
{
    registerProtocolMetaTypes();
    QVERIFY(m_tmp.isValid());
}

// Gives every row the same start: signed in as 42, two service ids in the settings, and a class of
// 9, 42 and 1001 with one more service id of its own. Tests that need something else change it
// afterwards.
void TestMsgCommands::init()
{
    useRole(m_tmp.path(), true, kOwnUid, SignedIn::Own);
    // The role file of useRole with the service's id of every class.
    const QString path = m_tmp.filePath(QStringLiteral("service.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The list comes out as "800001, 800009". The blank after the comma is deliberate: a row of
    // senderCheck sends from 800009 and expects it to be accepted.
    file.write(QStringLiteral("[EnvConfig]\nrole=student\nenv=master\n[Signal]\nservice_senders=%1, 800009\n")
                   .arg(kService)
                   .toUtf8());
    file.close();
    // Comes after useRole(), so that this file is the one in force, and before the row's first
    // call of hub().
    setBuiltinSettingsFileForTesting(path);
    hub()->setClassMembers(kClassId, kTeacher, {kTeacher, kOwnUid, kStudent}, {kClassService});
}

// Qt Test calls this after a failed row as well, so members, kept uuids and settings of one row do
// not reach the next.
void TestMsgCommands::cleanup()
{
    TestServices::reset<SendAndReceiveMsg>();
    setBuiltinSettingsFileForTesting(QString());
}

// One row per message type: the payload and the receive signals it should raise. The payloads are
// written by the protocol types themselves, so what is checked is that a payload survives being
// read and written again.
void TestMsgCommands::rows_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<QStringList>("fired");

    // The type number is the row's name, so a failure report says at once which message type
    // broke, and a single type can be run by its number.
    auto row = [](int type, const QJsonObject &data, const QStringList &fired) {
        QTest::newRow(qPrintable(QString::number(type))) << type << data << fired;
    };
    row(103, ProtocolEnterOrLeaveClass {kClassId, "12", "1.0.0.1", 1, 3, 1}.toJson(), {"signal_receiveEnterClass"});
    row(104, ProtocolEnterOrLeaveClass {kClassId, "13", "1.0.0.1", 0, 3, 1}.toJson(), {"signal_receiveExitClass"});
    row(111, JoinChannelEntity {kClassId, 1, 3}.toJson(), {"signal_receiveJoinChannelMsg"});
    row(113, JoinChannelEntity {kClassId, 1, 3}.toJson(), {"signal_receiveJoinChannelMsg"});
    row(130, ClassKickOut {kClassId}.toJson(), {"signal_receiveClassKickOutMsg"});
    row(401, SharingDesktop {0, 1, kClassId, 1280, 720}.toJson(), {"signal_receiveSharingDesktopMsg"});
    row(402, FunctionControl {kClassId, FunctionControl::kDraw, kOwnUid, 0}.toJson(),
        {"signal_receiveFunctionControl"});
    row(403, EncourageMessage {kClassId, 1, kOwnUid, "", "Mia", 0}.toJson(), {"signal_receiveEncourageMsg"});
    row(404, HighlightPerson {kClassId, kOwnUid, 1}.toJson(), {"signal_receiveHighlightPerson"});
    row(405, PrizeModelAwardControl {kClassId, kTeacher, {kOwnUid}, 4}.toJson(), {"signal_receiveAwardControl"});
    row(410, ClassModelControl {1, kClassId}.toJson(), {"signal_receiveClassModelControl"});
    row(411, EnlargeVideoPerson {kClassId, 1}.toJson(), {"signal_receiveEnlargeVideoMsg"});
    row(501, ProtocolVideoControl {2, kClassId, "m", "v", "a", "b", "c"}.toJson(), {"signal_receiveVideoControl"});
    row(601, SendSysMsg {kClassId, kOwnUid, 1, "hi"}.toJson(), {"signal_receiveSendSysMsg"});
    row(602, RefreshApp {kClassId, 2, kOwnUid, "again"}.toJson(), {"signal_receiveRefreshApp"});
    row(603, RequestDeivceInfo {kClassId, kOwnUid}.toJson(), {"signal_receiveRequestDeivceInfo"});
    row(604, ResponseDeviceInfo {kClassId, kOwnUid, "s", "m", "c", {{"s", "S", 1}}, {}, {{"c", "C", 3}}}.toJson(),
        {"signal_receiveResponseDeviceInfo"});
    row(605, SwitchDevice {kOwnUid, kClassId, 3, "c2", "Cam", "x"}.toJson(), {"signal_receiveSwitchDevice"});
    row(606, SetVideoProfileMsg {kClassId, kOwnUid, 40}.toJson(), {"signal_receiveSetVideoProfileMsg"});
    row(610, HelpdeskTeacherEntiry {kClassId, {{kStudent, 1}}, {2}, "d", {}, 1}.toJson(),
        {"signal_receiveHelpdeskTeacherMsg"});
    // An empty list is a check as well: this type and 630 must raise no receive signal at all.
    // What else they do is not looked at here.
    row(612, DeviceDetectResult {3, 0, kClassId}.toJson(), {});
    row(630, ClassDurationHeartbeat {kTeacher, kClassId, "1", "13", 60}.toJson(), {});
    row(631, ClassCancelHint {"cn", "en", kClassId}.toJson(), {"signal_receiveClassCancelMsg"});
    // The only row with two signals. The warning stands first because of the name order of
    // fired(), not because it has to be emitted first.
    row(677, VistrelHelpdeskEntity {kClassId, 3, 2, kOwnUid, "d"}.toJson(),
        {"signal_receiveMessageWarn", "signal_receiveVistrelHelpdeskMsg"});
    row(682, ProtocolSdkSwitchCmd {5, kClassId, "u", "1700000000"}.toJson(), {"signal_receiveSdkSwitchCmd"});
    row(683, ProtocolSdkSwitchReply {5, kClassId, "u", 0}.toJson(), {"signal_receiveSdkSwitchReply"});
    row(684, ProtocolUserVideoMuted {1, kClassId}.toJson(), {"signal_receiveVideoMuted"});
    row(685, ClassMaterialSwitch {kClassId, "m7", 1}.toJson(), {"signal_receiveMaterialSwitchMsg"});
    row(702, ClassClickElement {kClassId, "m7", 0, 2, R"({"am_page":2})"}.toJson(), {"signal_receiveClickElementMsg"});
}

void TestMsgCommands::rows()
{
    QFETCH(int, type);
    QFETCH(QJsonObject, data);
    QFETCH(QStringList, fired);

    TypedSpies spies(hub());
    // From the class's teacher, so that every command may act.
    deliver(peerMessage(type, kTeacher, QStringLiteral("row-%1").arg(++m_uuid), data));
    // On a mismatch QCOMPARE leaves the test, so below this line every expected signal has fired
    // and at(0) has an entry to return.
    QCOMPARE(spies.fired(), fired);
    for (const QString &name : fired) {
        const auto writer = payloadWriters().find(name);
        if (writer == payloadWriters().end())
            continue;
        // Argument 0 is the message info with the sender, argument 1 the payload. Writing the
        // payload back has to give exactly the JSON that was sent, so a field lost or changed on
        // the way fails here.
        const QList<QVariant> arguments = spies.spy(name).at(0);
        QCOMPARE(arguments.at(0).value<ImMsgInfo>().uid, kTeacher);
        QCOMPARE(writer->second(arguments.at(1)), data);
    }
}

void TestMsgCommands::refreshLogsBeforeItsSignal()
{
    MessageCapture capture;
    bool loggedFirst = false;
    // The log is searched while the signal is being emitted. If the line were written only
    // afterwards, hasMessage() would still give false here, although the line would be there by
    // the end of the test.
    connect(hub(), &SendAndReceiveMsg::signal_receiveRefreshApp, this,
        [&] { loggedFirst = capture.hasMessage(QtInfoMsg, QStringLiteral("<AppRestart> msgtype:602 RefreshType:3")); });
    deliver(peerMessage(602, kService, QStringLiteral("refresh-1"), RefreshApp {kClassId, 3, kOwnUid, ""}.toJson()));
    QVERIFY(loggedFirst);
}

void TestMsgCommands::brokenEnterStillSignals()
{
    QSignalSpy entered(hub(), &SendAndReceiveMsg::signal_receiveEnterClass);
    // The data is a string where an object is expected. The enter signal must still come once,
    // with a payload equal to a default-built one.
    deliver(QStringLiteral(R"({"type":103,"sender":"1001","uuid":"e-1","data":"not an object"})"));
    QCOMPARE(entered.count(), 1);
    QCOMPARE(entered.at(0).at(1).value<ProtocolEnterOrLeaveClass>().toJson(), ProtocolEnterOrLeaveClass().toJson());
}

// Teacher commands (402, and 501 with play) act only for the class's teacher. Service commands
// (130, 601, 602, 631, 682) act for the teacher or a service id, never for a student. Both kinds
// must name the current class when one is set.
void TestMsgCommands::senderCheck_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<bool>("classSet");
    QTest::addColumn<bool>("acts");
    // Whether service ids are configured (the settings' and the class's); without any, a sender outside the
    // class is the service.
    QTest::addColumn<bool>("serviceIds");

    const QJsonObject mute = FunctionControl {kClassId, FunctionControl::kMicrophone, kOwnUid, 0}.toJson();
    // Class 770000 is not the one set in init(), so this differs from mute only in its class.
    const QJsonObject muteOther = FunctionControl {"770000", FunctionControl::kMicrophone, kOwnUid, 0}.toJson();
    const QJsonObject play = ProtocolVideoControl {1, kClassId, "m", "v", "", "", ""}.toJson();
    // Differs from play only in the first field, 6 instead of 1. That value alone decides whether
    // a student may send type 501.
    const QJsonObject ready = ProtocolVideoControl {6, kClassId, "m", "v", "", "", ""}.toJson();
    const QJsonObject restart = RefreshApp {kClassId, 3, kOwnUid, ""}.toJson();
    const QJsonObject restartOther = RefreshApp {"770000", 3, kOwnUid, ""}.toJson();
    const QJsonObject kick = ClassKickOut {kClassId}.toJson();
    // Names another class on purpose: the row that uses it sends it from a student and still
    // expects the signal, so neither check applies to type 684.
    const QJsonObject muted = ProtocolUserVideoMuted {1, "770000"}.toJson();

    // The three flags at the end of a row are classSet, acts and serviceIds, in that order. So
    // true, false, true means: class set, command refused, service ids configured.
    QTest::newRow("teacher command from the teacher") << 402 << mute << kTeacher << true << true << true;
    QTest::newRow("teacher command from a student") << 402 << mute << kStudent << true << false << true;
    QTest::newRow("teacher command from an outsider") << 402 << mute << kOutsider << true << false << true;
    // Being the teacher is a matter of the member data, so after clearClassMembers() even the
    // teacher's own id is refused.
    QTest::newRow("teacher command, no class") << 402 << mute << kTeacher << false << false << true;
    QTest::newRow("teacher command naming another class") << 402 << muteOther << kTeacher << true << false << true;
    QTest::newRow("video play from a student") << 501 << play << kStudent << true << false << true;
    QTest::newRow("video play from the teacher") << 501 << play << kTeacher << true << true << true;
    QTest::newRow("video readiness from a student") << 501 << ready << kStudent << true << true << true;
    const QJsonObject sysMsg = SendSysMsg {kClassId, kOwnUid, 1, "hi"}.toJson();
    const QJsonObject engine = ProtocolSdkSwitchCmd {5, kClassId, "u", "1700000000"}.toJson();
    const QJsonObject cancel = ClassCancelHint {"cn", "en", kClassId}.toJson();

    QTest::newRow("service command from the teacher") << 602 << restart << kTeacher << true << true << true;
    QTest::newRow("service command from a student") << 602 << restart << kStudent << true << false << true;
    QTest::newRow("service command from an outsider") << 602 << restart << kOutsider << true << false << true;
    QTest::newRow("service command from the service") << 602 << restart << kService << true << true << true;
    QTest::newRow("service command from the class's service id")
        << 602 << restart << kClassService << true << true << true;
    // Without a class only the ids from the settings still count: 800001 may act, while 800002,
    // which came with the class, is refused like a student.
    QTest::newRow("service command, no class, from a student") << 602 << restart << kStudent << false << false << true;
    QTest::newRow("service command, no class, from the service") << 602 << restart << kService << false << true << true;
    QTest::newRow("service command, no class, from the last class's service id")
        << 602 << restart << kClassService << false << false << true;
    // The right sender is not enough: a service id is refused too when the command names a class
    // other than the current one.
    QTest::newRow("service command naming another class") << 602 << restartOther << kService << true << false << true;
    QTest::newRow("kick-out from a student") << 130 << kick << kStudent << true << false << true;
    QTest::newRow("kick-out from an outsider") << 130 << kick << kOutsider << true << false << true;
    QTest::newRow("kick-out from the service") << 130 << kick << kService << true << true << true;
    QTest::newRow("kick-out of another class")
        << 130 << ClassKickOut {"770000"}.toJson() << kService << true << false << true;
    QTest::newRow("system message from an outsider") << 601 << sysMsg << kOutsider << true << false << true;
    QTest::newRow("system message from the service") << 601 << sysMsg << kService << true << true << true;
    QTest::newRow("engine switch from an outsider") << 682 << engine << kOutsider << true << false << true;
    QTest::newRow("engine switch from the class's service id")
        << 682 << engine << kClassService << true << true << true;
    QTest::newRow("class cancel from an outsider") << 631 << cancel << kOutsider << true << false << true;
    QTest::newRow("class cancel from the service") << 631 << cancel << kService << true << true << true;
    QTest::newRow("service id with a blank around it in the settings")
        << 602 << restart << QStringLiteral("800009") << true << true << true;
    QTest::newRow("unchecked type from a student") << 684 << muted << kStudent << true << true << true;
    // Without configured ids the member list decides: 555 is not on it and counts as the service,
    // while 1001 is on it and is refused.
    QTest::newRow("no ids: service command from an outsider") << 602 << restart << kOutsider << true << true << false;
    QTest::newRow("no ids: kick-out from an outsider") << 130 << kick << kOutsider << true << true << false;
    QTest::newRow("no ids: kick-out from a student") << 130 << kick << kStudent << true << false << false;
    QTest::newRow("no ids: kick-out from the teacher") << 130 << kick << kTeacher << true << true << false;
    QTest::newRow("no ids: engine switch from a student") << 682 << engine << kStudent << true << false << false;
    // With neither ids nor members nobody can be told from an outsider, so the command is refused
    // instead of being accepted from anyone.
    QTest::newRow("no ids: service command, no class") << 602 << restart << kOutsider << false << false << false;
}

void TestMsgCommands::senderCheck()
{
    QFETCH(int, type);
    QFETCH(QJsonObject, data);
    QFETCH(QString, sender);
    QFETCH(bool, classSet);
    QFETCH(bool, acts);
    QFETCH(bool, serviceIds);

    // Has to come before clearClassMembers(), because useNoServiceIds() sets the class members
    // again. The other way round, the row with neither ids nor class would run with a class.
    if (!serviceIds)
        QVERIFY(useNoServiceIds());
    if (!classSet)
        hub()->clearClassMembers();
    // Made after the setup, so the counts below cover only the one message delivered.
    ActionEventLogFiles logs;
    MessageCapture capture;
    TypedSpies spies(hub());
    QSignalSpy version(hub(), &SendAndReceiveMsg::signal_protocolVersion);
    const QString uuid = QStringLiteral("check-%1").arg(++m_uuid);
    deliver(peerMessage(type, sender, uuid, data));

    QCOMPARE(spies.fired().size(), acts ? 1 : 0);
    // The steps before the check run either way.
    QCOMPARE(version.count(), 1);
    // A refused command still has its uuid kept and its receipt logged, unlike a message with a
    // malformed sender in senderSpellings(), which leaves no uuid behind.
    QVERIFY(hub()->seenUuids().contains(uuid));
    QCOMPARE(logs.actions(QStringLiteral("im_receive_") + SendAndReceiveMsg::msgTypeName(type)).size(), 1);
    const QStringList refused = capture.messages(QtWarningMsg).filter(QStringLiteral("refused command"));
    // Exactly one warning for a refusal and none for an accepted command, so a command can neither
    // vanish silently nor act and be reported as refused.
    QCOMPARE(refused.size(), acts ? 0 : 1);
    if (!acts) {
        QVERIFY(refused.first().contains(QString::number(type)));
        QVERIFY(refused.first().contains(sender));
    }
}

void TestMsgCommands::strokePoints_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("acts");

    // The limit is inclusive: a stroke of exactly this many points is drawn, one point more drops
    // the whole message.
    const int most = StrokeCodec::kMaxStrokePoints;
    QTest::newRow("305 at the limit") << 305 << most << true;
    QTest::newRow("305 over the limit") << 305 << most + 1 << false;
    QTest::newRow("305 of 23000 points") << 305 << 23000 << false;
    QTest::newRow("300 at the limit") << 300 << most << true;
    QTest::newRow("300 over the limit") << 300 << most + 1 << false;
}

void TestMsgCommands::strokePoints()
{
    QFETCH(int, type);
    QFETCH(int, points);
    QFETCH(bool, acts);

    QVector<int> packed(points);
    // Spreads the points over lines of 1000, so that no two are equal: index 2345 becomes (345,
    // 2), and the last of 23000 points is (999, 22).
    for (int i = 0; i < points; ++i)
        packed[i] = StrokeCodec::packPoint(QPoint(i % 1000, i / 1000));
    QJsonObject data;
    // Type 305 carries the points directly in its payload.
    if (type == 305) {
        DrawUnitEntity stroke;
        stroke.classid = kClassId;
        stroke.page = 1;
        stroke.type = 1;
        stroke.ptArray = packed;
        data = stroke.toJson();
    } else {
        // Type 300 carries the points as JSON text inside a string field, so their number shows
        // only once that inner text is decoded. The same limit has to hold there.
        DrawObjectDetail detail;
        detail.version = DrawObjectDetail::kVersion;
        detail.element.page = 1;
        detail.element.type = 1;
        detail.element.ptArray = packed;
        DrawUnitData segment;
        segment.classid = kClassId;
        segment.objectdetail = detail.toJsonString();
        data = segment.toJson();
    }
    TypedSpies spies(hub());
    QSignalSpy colour(hub(), &SendAndReceiveMsg::signal_updateStudentDrawColor);
    MessageCapture capture;
    deliver(peerMessage(type, kStudent, QStringLiteral("stroke-%1").arg(++m_uuid), data));
    QCOMPARE(spies.fired().size(), acts ? 1 : 0);
    // A dropped stroke must not touch the student's colour either, so the drop has to come before
    // that signal is emitted.
    QCOMPARE(colour.count(), acts ? 1 : 0);
    QCOMPARE(capture.messages(QtWarningMsg).filter(QStringLiteral("dropped")).size(), acts ? 0 : 1);
}

void TestMsgCommands::longIdsAsNumberOrText_data()
{
    QTest::addColumn<bool>("senderAsNumber");
    QTest::addColumn<bool>("classAsNumber");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<bool>("acts");

    // Ids past 2^53, which a double cannot hold; one side may write them as numbers, the other as text.
    const QString teacher = QStringLiteral("9223372036854775807");
    // Near 2^63 neighbouring doubles are 1024 apart, so ...807, ...806 and the class id ...805
    // would all round to 9223372036854775808. Read through a double, this student would pass for
    // the teacher.
    const QString nearTeacher = QStringLiteral("9223372036854775806");
    QTest::newRow("both as text") << false << false << teacher << true;
    QTest::newRow("sender as number") << true << false << teacher << true;
    QTest::newRow("class id as number") << false << true << teacher << true;
    QTest::newRow("both as numbers") << true << true << teacher << true;
    QTest::newRow("a student one below the teacher, as number") << true << false << nearTeacher << false;
}

void TestMsgCommands::longIdsAsNumberOrText()
{
    QFETCH(bool, senderAsNumber);
    QFETCH(bool, classAsNumber);
    QFETCH(QString, sender);
    QFETCH(bool, acts);

    const QString classId = QStringLiteral("9223372036854775805");
    // Replaces the class from init(). The members are given as text, whichever way the message
    // writes them.
    hub()->setClassMembers(classId, QStringLiteral("9223372036854775807"),
        {QStringLiteral("9223372036854775807"), kOwnUid, QStringLiteral("9223372036854775806")});
    MessageCapture capture;
    TypedSpies spies(hub());
    const QJsonObject mute = FunctionControl {classId, FunctionControl::kMicrophone, kOwnUid, 0}.toJson();
    QString text = peerMessage(402, sender, QStringLiteral("long-id-%1").arg(++m_uuid), mute);
    if (senderAsNumber)
        text.replace(QStringLiteral("\"sender\":\"%1\"").arg(sender), QStringLiteral("\"sender\":%1").arg(sender));
    if (classAsNumber)
        text.replace(QStringLiteral("\"classid\":\"%1\"").arg(classId), QStringLiteral("\"classid\":%1").arg(classId));
    // Makes sure the replacements above took effect. If the JSON were laid out differently they
    // would match nothing, and the number rows would quietly test the text form again.
    QCOMPARE(text.contains(QStringLiteral("\"sender\":\"")), !senderAsNumber);
    QCOMPARE(text.contains(QStringLiteral("\"classid\":\"")), !classAsNumber);
    deliver(text);

    QCOMPARE(spies.spy(QStringLiteral("signal_receiveFunctionControl")).count(), acts ? 1 : 0);
    if (acts) {
        const auto control
            = spies.spy(QStringLiteral("signal_receiveFunctionControl")).at(0).at(1).value<FunctionControl>();
        // The class id must come out as the same digits even when it arrived as a bare number.
        QCOMPARE(control.classid, classId);
    }
}

void TestMsgCommands::senderSpellings_data()
{
    // The sender as written in the text, raw; a null one leaves the key out.
    QTest::addColumn<QByteArray>("sender");
    // The sender the kick-out acts for; null when nothing may act on the message.
    QTest::addColumn<QString>("actsFor");

    // Null, not just empty: senderSpellings() tells refused rows from accepted ones with isNull().
    const QString nobody;
    QTest::newRow("an outsider") << QByteArray(R"("555")") << kOutsider;
    QTest::newRow("an outsider as a number") << QByteArray("555") << kOutsider;
    // The JSON parser turns the escapes into 555, so this is an ordinary id by the time the sender
    // is checked.
    QTest::newRow("an outsider's digits as escapes") << QByteArray(R"("\u0035\u0035\u0035")") << kOutsider;
    // A member who writes her own id and then an escaped NUL: the broker's reader stops at the NUL.
    QTest::newRow("a member's id and an escaped NUL") << QByteArray(R"("1001\u0000")") << nobody;
    // Cut at the NUL this is member 1001; read whole it matches no member and, without service
    // ids, would count as the service. Two readers could thus disagree on who sent it, so it has
    // to be dropped.
    QTest::newRow("a member's id, an escaped NUL, an outsider") << QByteArray(R"("1001\u0000555")") << nobody;
    QTest::newRow("an escaped NUL alone") << QByteArray(R"("\u0000")") << nobody;
    QTest::newRow("leading blank") << QByteArray(R"(" 555")") << nobody;
    QTest::newRow("trailing blank") << QByteArray(R"("555 ")") << nobody;
    QTest::newRow("trailing tab") << QByteArray(R"("555\t")") << nobody;
    QTest::newRow("plus sign") << QByteArray(R"("+555")") << nobody;
    QTest::newRow("minus sign") << QByteArray(R"("-555")") << nobody;
    QTest::newRow("negative number") << QByteArray("-555") << nobody;
    QTest::newRow("fraction, read as 0") << QByteArray("555.5") << nobody;
    QTest::newRow("out of range, read as 0") << QByteArray("1e300") << nobody;
    // Equal to 555 as a number but not as text. Accepting it would give one user two spellings,
    // and a comparison with the member list would miss one of them.
    QTest::newRow("leading zero") << QByteArray(R"("0555")") << nobody;
    // QChar::isDigit() is true for these characters, so the check has to ask for ASCII digits.
    QTest::newRow("full-width digits") << QByteArray("\"\xef\xbc\x95\xef\xbc\x95\xef\xbc\x95\"") << nobody;
    QTest::newRow("zero-width space") << QByteArray(R"("555\u200b")") << nobody;
    QTest::newRow("byte order mark") << QByteArray(R"("\ufeff555")") << nobody;
    QTest::newRow("surrogate pair") << QByteArray(R"("555\ud83d\ude00")") << nobody;
    QTest::newRow("lone surrogate") << QByteArray(R"("555\ud800")") << nobody;
    QTest::newRow("21 digits") << QByteArray(R"("555555555555555555555")") << nobody;
    QTest::newRow("empty") << QByteArray(R"("")") << nobody;
    QTest::newRow("null") << QByteArray("null") << nobody;
    QTest::newRow("an object") << QByteArray(R"({"id":"555"})") << nobody;
    QTest::newRow("no sender") << QByteArray() << nobody;
}

// With no service ids configured (the built-in default) any sender outside the class is the service: a sender that
// reads as no plain id must not get that far.
void TestMsgCommands::senderSpellings()
{
    QFETCH(QByteArray, sender);
    QFETCH(QString, actsFor);

    // With service ids configured, 555 would be refused as an outsider in any spelling, and the
    // rows could not show that the spelling made the difference.
    QVERIFY(useNoServiceIds());

    // Put together by hand, because a JSON writer would replace the spelling under test, such as
    // the escapes for 555, with its own. The class id is the current one, so only the sender can
    // stop the kick-out.
    QByteArray text = R"({"data":{"class_id":"880021"},)";
    if (!sender.isNull())
        text += R"("sender":)" + sender + ",";
    const QString uuid = QStringLiteral("spelling-%1").arg(++m_uuid);
    text += R"("type":130,"uuid":")" + uuid.toUtf8() + R"(","version":3})";
    MessageCapture capture;
    TypedSpies spies(hub());
    QSignalSpy version(hub(), &SendAndReceiveMsg::signal_protocolVersion);
    deliver(QString::fromUtf8(text));

    const QSignalSpy &kicked = spies.spy(QStringLiteral("signal_receiveClassKickOutMsg"));
    QCOMPARE(kicked.count(), actsFor.isNull() ? 0 : 1);
    if (!actsFor.isNull()) {
        // The number and the escaped form must arrive as the same text, "555", as the plain one.
        QCOMPARE(kicked.at(0).at(0).value<ImMsgInfo>().uid, actsFor);
        return;
    }
    QCOMPARE(spies.fired(), QStringList());
    // A text the parser refuses is a message from nobody, as before.
    if (ImMsgParsing::parseMsg(QString::fromUtf8(text)).error != 0)
        return;
    // Dropped before anything reads the sender: no version for it, no uuid kept, one warning that shows it safely.
    QCOMPARE(version.count(), 0);
    // The uuid must not be kept, so a malformed message cannot use up the uuid of a proper one
    // that follows.
    QVERIFY(!hub()->seenUuids().contains(uuid));
    const QStringList dropped = capture.messages(QtWarningMsg).filter(QStringLiteral("is not a plain user id"));
    QCOMPARE(dropped.size(), 1);
    QVERIFY2(dropped.first().startsWith(QStringLiteral("message type 130 dropped: its sender \"")),
        qPrintable(dropped.first()));
    // Matters for the rows with an escaped NUL: the warning quotes the sender, and a raw NUL in it
    // could cut the line short for whatever reads the log.
    QVERIFY(!dropped.first().contains(QChar(0)));
}

PELTO_QTEST_GUILESS_MAIN(TestMsgCommands)
#include "tst_msgcommands.moc"
