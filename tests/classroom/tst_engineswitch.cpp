// Moving a running class to the other media engine on a 682 and answering it with a 683, the channel key
// refresh, and the supervision launch with its window.
#include "classroom/ClassEngineSwitch.h"
#include "classroom/ClassSession.h"
#include "classroom/MonitorPanel.h"
#include "classroom/StudentClassWidget.h"
#include "classroom/SupervisionClassWidget.h"
#include "classroom/TeacherClassWidget.h"
#include "classroom/WidgetReEnter.h"
#include "classroom/WidgetSwitchSDKMsg.h"
#include "rtc/SDKEventsBus.h"
#include "tests/classroom/RoleWindowFixture.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/MqttTestPeer.h"
#include "tests/support/TestMain.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>

using namespace pelto::test;

namespace {

// Milliseconds. It is the upper limit of each wait, not a fixed delay: the waits return as soon as
// their condition holds.
constexpr int kWait = 5000;

// Builds the data part of a 682. The test slot below has the same name, so calls from inside the
// class must be written ::switchCommand, or the lookup stops at the member.
QJsonObject switchCommand(int kind, const QString &uuid, const QString &classId = kClassId)
{
    return {{QStringLiteral("sdk_type"), kind}, {QStringLiteral("class_id"), classId}, {QStringLiteral("uuid"), uuid},
        {QStringLiteral("class_begin_time"), QStringLiteral("1700000000")}};
}

} // namespace

// Each test opens a role's window through the fixture, feeds it messages or engine events, and
// checks three traces: the engine calls in the script's journal, the messages in sent, and the
// session's signals. Qt Test runs the slots in the order of their declaration, so moving a
// declaration changes the run order.
class TestEngineSwitch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RoleWindowFixture::initOnce(); }
    // Qt Test calls init and cleanup around each data row as well, not just once per test
    // function.
    void init() { m_f.setUp(); }
    void cleanup() { m_f.tearDown(); }

    // First: a teacher window earlier in the process leaves state that makes the program's MQTT client
    // drop the teacher's messages.
    void replyOnBrokerTopic();
    void switchCommand_data();
    void switchCommand();
    void laterCommandWins();
    void ownBlockedVideoFirst();
    void teacherRestoresStudentVideos();
    void memberReplies();
    void monitorPanelFed();
    void keyRefresh_data();
    void keyRefresh();
    void supervisionArgument_data();
    void supervisionArgument();
    void supervisionWindow();

private:
    RoleWindowFixture m_f;
};

// The rows start from engine 1. Where result is -1 the test returns before it looks at replyKind,
// so the 0 there is only a filler.
void TestEngineSwitch::switchCommand_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QJsonObject>("command");
    QTest::addColumn<int>("notified"); // the kind the session reports switched, 0 for none
    QTest::addColumn<int>("result"); // the 683's result, -1 for no reply
    QTest::addColumn<int>("replyKind");
    const QString server = kServiceUid;
    QTest::newRow("same kind: answered at once") << server << ::switchCommand(1, "u1") << 0 << 0 << 1;
    // The reply names 1, the engine still in use, and not the 2 that was asked for.
    QTest::newRow("kind 2: failure at once") << server << ::switchCommand(2, "u2") << 0 << 1 << 1;
    // Kind 5 is accepted two lines on, so only the class id can be what stops this command.
    QTest::newRow("another class: nothing") << server << ::switchCommand(5, "u3", "59999") << 0 << -1 << 0;
    QTest::newRow("1 to 5: after the own join") << server << ::switchCommand(5, "u4") << 5 << 0 << 5;
    // The same command as in the row above with another sender, so the sender alone decides.
    QTest::newRow("from a student: dropped") << kLeoUid << ::switchCommand(5, "u5") << 0 << -1 << 0;
}

// Sends one 682 to a student window and follows it to its 683. A row that switches is checked in
// two stages: the join with no reply yet, then the reply once the join is reported. The other rows
// must cause no join at all.
void TestEngineSwitch::switchCommand()
{
    QFETCH(QString, sender);
    QFETCH(QJsonObject, command);
    QFETCH(int, notified);
    QFETCH(int, result);
    QFETCH(int, replyKind);
    m_f.useRole(QStringLiteral("student"), kMiaUid);
    StudentClassWidget *window = m_f.open<StudentClassWidget>();
    QVERIFY(window != nullptr);
    QSignalSpy switched(&window->session(), &ClassSession::engineSwitched);
    // Drops the engine calls made while the window opened. Otherwise a join from then would be
    // taken for one caused by the command.
    m_f.script->journal.clear();

    // The test does not wait between this call and the checks below, so the signal and the new
    // join must have happened by the time receive returns.
    receive(682, sender, command);
    QCOMPARE(switched.count(), notified == 0 ? 0 : 1);
    if (notified != 0) {
        QCOMPARE(switched.first().at(0).toInt(), notified);
        // The reply waits for the join on the new engine, which uses that engine's key set.
        QVERIFY(ofType(*m_f.sent, 683).isEmpty());
        // A journal entry is the engine kind, a colon and the call. Here engine 5 joins class
        // 50001 as user 1001, with a picture view and the key of engine 5.
        QVERIFY2(m_f.script->journal.contains(QStringLiteral("5:joinClass(50001,1001,view,media-key-5)")),
            qPrintable(m_f.script->journal.join('\n')));
        QCOMPARE(GlobalDataMgr::instance()->sdkType(), 5);
        QCOMPARE(GlobalDataMgr::instance()->sdkParam(), QStringLiteral("media-key-5"));
        // The test plays the engine's part and reports the user's own join, which is what releases
        // the reply that was held back.
        SDKEventsBus::instance()->emitSelfJoined(AVSDK::SDKCore(5), true, kClassId, kMiaUid.toInt());
        QCoreApplication::processEvents();
    } else {
        // This also covers the rows that are answered at once: a reply of success for the same
        // kind must not rejoin the class.
        QVERIFY(m_f.script->journal.filter(QStringLiteral("joinClass")).isEmpty());
    }
    const QList<SentMessage> replies = ofType(*m_f.sent, 683);
    if (result < 0) {
        QVERIFY(replies.isEmpty());
        return;
    }
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies.first().route, QStringLiteral("rtcchange"));
    QCOMPARE(replies.first().envelope.value("sender").toString(), kMiaUid);
    const QJsonObject reply = replies.first().data();
    QCOMPARE(reply.value("result").toInt(), result);
    QCOMPARE(reply.value("sdk_type").toInt(), replyKind);
    QCOMPARE(reply.value("class_id").toString(), kClassId);
    // The uuid of the command comes back in the reply, which ties the answer to the order it
    // belongs to.
    QCOMPARE(reply.value("uuid").toString(), command.value("uuid").toString());
    // A later join owes nothing.
    SDKEventsBus::instance()->emitSelfJoined(AVSDK::SDKCore(replyKind), true, kClassId, kMiaUid.toInt());
    QCoreApplication::processEvents();
    // Still one: the first join used up the pending reply, so a second join report must not send
    // it again.
    QCOMPARE(ofType(*m_f.sent, 683).size(), 1);
}

// Covers a command that arrives inside the handling of another. The first asks for 5 and starts
// the leave; during that leave the second asks for 4 and is handled in a nested call. When control
// returns to the first, it must not go on to join engine 5.
void TestEngineSwitch::laterCommandWins()
{
    m_f.useRole(QStringLiteral("student"), kMiaUid);
    StudentClassWidget *window = m_f.open<StudentClassWidget>();
    QSignalSpy switched(&window->session(), &ClassSession::engineSwitched);
    // A second command arrives while the engine group waits for the old engine's leave.
    m_f.script->whileLeaving = [] { receive(682, kServiceUid, ::switchCommand(4, "second")); };
    m_f.script->journal.clear();
    receive(682, kServiceUid, ::switchCommand(5, "first"));
    // Cleared so that a later leave, such as one during cleanup, does not send the second command
    // again.
    m_f.script->whileLeaving = nullptr;

    // Both commands are reported as switched, although only one of them ends in a join.
    QCOMPARE(switched.count(), 2);
    QCOMPARE(SDKProxy::instance()->getSdkType(), 4);
    // One join, on the engine of the later command.
    QCOMPARE(m_f.script->journal.filter(QStringLiteral("joinClass")),
        QStringList(QStringLiteral("4:joinClass(50001,1001,view,)")));
    // The second command is also held to the rule that no reply goes out before the join is
    // reported.
    QVERIFY(ofType(*m_f.sent, 683).isEmpty());
    SDKEventsBus::instance()->emitSelfJoined(AVSDK::SDKCore(4), true, kClassId, kMiaUid.toInt());
    QCoreApplication::processEvents();
    const QList<SentMessage> replies = ofType(*m_f.sent, 683);
    QCOMPARE(replies.size(), 1);
    // The overtaken command gets no 683 of its own; the single reply carries the uuid of the later
    // one.
    QCOMPARE(replies.first().data().value("uuid").toString(), QStringLiteral("second"));
    QCOMPARE(replies.first().data().value("sdk_type").toInt(), 4);
}

// A student whose own video is blocked gets it back on a switch, and this must happen on the old
// engine before it is left.
void TestEngineSwitch::ownBlockedVideoFirst()
{
    m_f.useRole(QStringLiteral("student"), kMiaUid);
    StudentClassWidget *window = m_f.open<StudentClassWidget>();
    Utility::UserInfo mia;
    QVERIFY(window->userList()->getUserByUid(kMiaUid, mia));
    // The field is a bit mask. 16 is the video block that the switch lifts; 8 is set beside it to
    // show that other blocks survive: 24 becomes 8.
    mia.disabledFunctions = 16 | 8;
    // mia is a local object, so the changed mask has to be written back to the list before the
    // command arrives.
    window->userList()->fillUserByUid(mia);
    m_f.script->journal.clear();

    receive(682, kServiceUid, ::switchCommand(5, "u"));
    QVERIFY(!m_f.script->journal.isEmpty());
    // The prefix 1 and the first place in the journal together prove the order: sending is turned
    // on before any other engine call of the switch.
    QCOMPARE(m_f.script->journal.first(), QStringLiteral("1:enableLocalVideoDataSend(true)"));
    QVERIFY(window->userList()->getUserByUid(kMiaUid, mia));
    QCOMPARE(mia.disabledFunctions, 8);
}

// On a switch the teacher's window lifts the video block of its students by sending a 402 for each
// blocked one, and clears the bit in its own list.
void TestEngineSwitch::teacherRestoresStudentVideos()
{
    m_f.useRole(QStringLiteral("teacher"), kTeacherUid);
    TeacherClassWidget *window = m_f.open<TeacherClassWidget>();
    QVERIFY(window != nullptr);
    Utility::UserInfo leo;
    QVERIFY(window->userList()->getUserByUid(kLeoUid, leo));
    leo.disabledFunctions = 16;
    window->userList()->fillUserByUid(leo);

    receive(682, kServiceUid, ::switchCommand(5, "t"));
    const QList<SentMessage> controls = ofType(*m_f.sent, 402);
    // Only Leo was given the block, so exactly one control message may go out; a message to the
    // whole class would fail here.
    QCOMPARE(controls.size(), 1);
    QCOMPARE(controls.first().data().value("uid").toString(), kLeoUid);
    QCOMPARE(controls.first().data().value("type").toInt(), 16);
    QCOMPARE(controls.first().data().value("enabled").toInt(), 1);
    QVERIFY(window->userList()->getUserByUid(kLeoUid, leo));
    // The teacher's list is already updated here, without any answer from Leo: 16 becomes 0.
    QCOMPARE(leo.disabledFunctions, 0);
}

// The teacher's side of the exchange: each member's 683 becomes a signal with the user id and
// result, plus a log line. A reply for another class gives only a log line.
void TestEngineSwitch::memberReplies()
{
    m_f.useRole(QStringLiteral("teacher"), kTeacherUid);
    TeacherClassWidget *window = m_f.open<TeacherClassWidget>();
    QSignalSpy replies(&window->session(), &ClassSession::engineSwitchReplied);
    MessageCapture capture;
    const auto reply = [](int result, const QString &classId) {
        return QJsonObject {{QStringLiteral("sdk_type"), 5}, {QStringLiteral("class_id"), classId},
            {QStringLiteral("uuid"), QStringLiteral("x")}, {QStringLiteral("result"), result}};
    };
    receive(683, kLeoUid, reply(1, kClassId));
    receive(683, kMiaUid, reply(0, kClassId));
    window->session().engineSwitch()->receiveReply(
        ImMsgInfo {kMiaUid}, ProtocolSdkSwitchReply {5, QStringLiteral("59999"), {}, 0});
    // Three replies went in. The last names class 59999 and must not be signalled, even though its
    // result is 0.
    QCOMPARE(replies.count(), 2);
    // The signal carries the user id as a number first and the result second, in the order the
    // replies arrived.
    QCOMPARE(replies.at(0), QVariantList({1002, 1}));
    QCOMPARE(replies.at(1), QVariantList({1001, 0}));
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("user 1002 switch fail:1")));
    QVERIFY(capture.hasMessage(QtInfoMsg, QStringLiteral("user 1001 switch success")));
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("not channel message: 59999")));
}

// Follows the panel both ways: the window feeds it class data, the engine kind and member replies,
// and the panel's own controls act on the engine and the class.
void TestEngineSwitch::monitorPanelFed()
{
    m_f.useRole(QStringLiteral("student"), kMiaUid);
    StudentClassWidget *window = m_f.open<StudentClassWidget>();
    QVERIFY(window->monitorPanel() == nullptr); // nothing in the program makes one
    // A QPointer turns null when its object is deleted, which lets the end of the test check that
    // the panel goes with the window.
    QPointer<MonitorPanel> panel = new MonitorPanel;
    window->setMonitorPanel(panel);
    // Called by hand once the panel is set, because the member boxes, class id and log line
    // checked next are filled in from here.
    window->onStartClass();
    QCOMPARE(panel->reEnterTab()->memberBoxes().size(), 3);
    QCOMPARE(panel->reEnterTab()->classId(), kClassId);
    QVERIFY(panel->switchSdkTab()->logText().contains(QStringLiteral("switch to agora because of others.")));

    window->updateSDK(4);
    // The window speaks of engines by number, the panel by name: 4 shows as agora_lbdc, and
    // tencent below is 5.
    QCOMPARE(panel->findChild<QComboBox *>(QStringLiteral("comboSDKs"))->currentText(), QStringLiteral("agora_lbdc"));
    emit window->session().engineSwitchReplied(1002, 1);
    QVERIFY(panel->switchSdkTab()->logText().contains(QStringLiteral("1002 switch unsuccessfully")));

    // The panel's own pick switches this client's engine.
    panel->findChild<QComboBox *>(QStringLiteral("comboSDKs"))->setCurrentText(QStringLiteral("tencent"));
    QCOMPARE(SDKProxy::instance()->getSdkType(), 5);

    // Its order for the members goes to the class (682) through the window that holds it.
    m_f.sent->clear();
    WidgetSwitchSDKMsg *members = panel->switchSdkTab();
    members->findChild<QComboBox *>(QStringLiteral("comboBox_sdk"))->setCurrentText(QStringLiteral("agora_lbdc"));
    // Choosing an entry in the members' box is only the preparation; the test expects one 682
    // after the click.
    members->findChild<QPushButton *>(QStringLiteral("btnSwitch"))->click();
    const QList<SentMessage> orders = ofType(*m_f.sent, 682);
    QCOMPARE(orders.size(), 1);
    // The order takes the route to the whole channel, unlike the 683 replies, which go by
    // rtcchange.
    QCOMPARE(orders.first().route, QStringLiteral("channel"));
    QCOMPARE(orders.first().data().value(QStringLiteral("sdk_type")).toInt(), 4);

    m_f.room.reset();
    // Objects given to deleteLater are removed only when their DeferredDelete event is handled, so
    // those events are sent explicitly before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(panel.isNull());
}

// Runs the exchange over a real broker: a separate peer publishes the 682 on the class's channel
// topic and listens on the student's reply topic.
void TestEngineSwitch::replyOnBrokerTopic()
{
    PELTO_REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    MqttTestPeer peer(QStringLiteral("observer"));
    QVERIFY2(peer.connectTo(broker.uri()), qPrintable(peer.errorString()));
    const QString topic = QStringLiteral("tp/pelto/signal/server/rtc/change/%1").arg(kMiaUid);
    // Subscribed before any command is sent, as a broker does not pass on ordinary messages
    // published before the subscription.
    QVERIFY(peer.subscribe(topic));
    m_f.useRole(QStringLiteral("student"), kMiaUid, broker.uri());
    // Created before the window opens, so a channel join reported during opening is counted too.
    QSignalSpy joined(MqttImSdk::instance(), &MqttImSdk::signal_joinChannelSuccess);
    QVERIFY(m_f.open<StudentClassWidget>(sampleClass(), false) != nullptr);
    // The count is tested first because wait only sees signals that arrive after it starts; a join
    // already reported would otherwise end in a timeout.
    QVERIFY(joined.count() > 0 || joined.wait(kWait));

    // The server's command over the broker, as the teacher's id sends it. The program's client may be
    // taken over by its own reconnect right after a send; a command is sent again until one is answered.
    QStringList uuids;
    // At most three attempts of up to five seconds each. Every attempt has its own uuid, so a
    // reply can be matched to one of them.
    for (int attempt = 1; attempt <= 3 && peer.messagesOn(topic).isEmpty(); ++attempt) {
        uuids << QStringLiteral("cmd-%1").arg(attempt);
        // The envelope and its data carry different uuids, broker-1 and cmd-1 on the first
        // attempt; the reply repeats the one in the data. Kind 1 is the engine in use, so the
        // answer needs no join.
        const QJsonObject envelope {{QStringLiteral("version"), 3}, {QStringLiteral("type"), 682},
            {QStringLiteral("sender"), kTeacherUid}, {QStringLiteral("uuid"), QStringLiteral("broker-%1").arg(attempt)},
            {QStringLiteral("data"), ::switchCommand(1, uuids.last())}};
        QVERIFY(peer.publish(QStringLiteral("tp/pelto/signal/channel/%1/message").arg(kClassId),
            QJsonDocument(envelope).toJson(QJsonDocument::Compact)));
        (void)QTest::qWaitFor([&peer, &topic] { return !peer.messagesOn(topic).isEmpty(); }, kWait);
    }
    QVERIFY(!peer.messagesOn(topic).isEmpty());
    const QJsonObject reply = QJsonDocument::fromJson(peer.messagesOn(topic).first().payload).object();
    QCOMPARE(reply.value("type").toInt(), 683);
    // A late answer to an earlier attempt is as good as one to the last, so any uuid sent so far
    // is accepted.
    QVERIFY(uuids.contains(reply.value("data").toObject().value("uuid").toString()));
    QCOMPARE(reply.value("data").toObject().value("result").toInt(), 0);
    peer.disconnectFrom();
}

// The box column holds the string ids of the expected message box as title|text; empty means that
// no box may appear.
void TestEngineSwitch::keyRefresh_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("rejoined");
    QTest::addColumn<QString>("box");
    QTest::newRow("new key: leave and join with it")
        << QByteArray(R"({"errorCode":200,"errorMsg":"","data":{"sig_key":"sig-2","media_key":"media-key-2",)"
                      R"("record_key":"rec-2","rtm_token":"rtm-token-2","expired_time":99}})")
        << true << "";
    QTest::newRow("refused: the box, old key kept")
        << QByteArray(R"({"errorCode":500,"errorMsg":"closed","data":null})") << false << "pelto|videoerrorenteragain";
    // A success code with an empty array where the key object belongs: no rejoin, and no box
    // either.
    QTest::newRow("no key set: old key kept")
        << QByteArray(R"({"errorCode":200,"errorMsg":"","data":[]})") << false << "";
}

// The engine asks for a new channel key, the session fetches one from the server, and only a
// usable answer makes it leave and join again on the same engine.
void TestEngineSwitch::keyRefresh()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, rejoined);
    QFETCH(QString, box);
    m_f.server->reply(QStringLiteral("/PTV1/PcClass/updateSdkSig"), answer);
    m_f.useRole(QStringLiteral("student"), kMiaUid);
    StudentClassWidget *window = m_f.open<StudentClassWidget>();
    m_f.script->journal.clear();
    MessageCapture capture;

    SDKEventsBus::instance()->emitRequestChannelKey(AVSDK::SDKCore(1));
    // True while the request is under way. After the answer it must be false again in every row,
    // including the failed ones.
    QVERIFY(window->session().engineSwitch()->rejoinOnSigUpdate());
    // The answer arrives asynchronously, so the test waits for the log line of its handler and
    // then lets queued work finish before it looks at the results.
    QTRY_VERIFY_WITH_TIMEOUT(capture.contains(QStringLiteral("slot_onFinish_updateSdkSig")), kWait);
    QCoreApplication::processEvents();
    QCOMPARE(m_f.server->requests(QStringLiteral("/PTV1/PcClass/updateSdkSig")).size(), 1);
    QVERIFY(!window->session().engineSwitch()->rejoinOnSigUpdate());
    if (rejoined) {
        // The whole journal is compared: the leave has to come before the join, both on engine 1,
        // and nothing else may be called.
        QCOMPARE(m_f.script->journal,
            QStringList(
                {QStringLiteral("1:leaveClass()"), QStringLiteral("1:joinClass(50001,1001,view,media-key-2)")}));
    } else {
        // Class matches both leaveClass and joinClass, so a refresh that fails must neither leave
        // the running class nor join it again.
        QVERIFY(m_f.script->journal.filter(QStringLiteral("Class")).isEmpty());
    }
    // The box's title and text are the string table's.
    const auto text = [](const QString &id) { return Translatelanguage::instance()->translate(id, 0); };
    // For pelto|videoerrorenteragain, section 0 is the title id and the rest is the text id. Both
    // are translated and joined with the same bar as in the recorded boxes.
    QCOMPARE(m_f.boxes,
        box.isEmpty() ? QStringList() : QStringList(text(box.section('|', 0, 0)) + '|' + text(box.section('|', 1))));
    // The answer holds keys: none reaches the log.
    for (const char *secret : {"media-key-2", "rtm-token-2", "sig-2", "rec-2"})
        QVERIFY2(!capture.contains(QLatin1String(secret)), secret);
}

// Parsing is all or nothing: where flag is false, token and class id must both be empty, even if
// one of them was present in the argument.
void TestEngineSwitch::supervisionArgument_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("classId");
    QTest::newRow("marker, token, class id")
        << "x/supervisionClass/token=tok-secret-9&classId=42" << true << "tok-secret-9"
        << "42";
    QTest::newRow("query form") << "pelto://supervisionClass/?token=tok-secret-9&classId=50001" << true
                                << "tok-secret-9"
                                << "50001";
    // The two parameters are found by name, whatever their order.
    QTest::newRow("class id first") << "x/supervisionClass/classId=42&token=tok-secret-9" << true << "tok-secret-9"
                                    << "42";
    QTest::newRow("no marker") << "x/token=tok-secret-9&classId=42" << false << ""
                               << "";
    QTest::newRow("no class id") << "x/supervisionClass/token=tok-secret-9" << false << ""
                                 << "";
    QTest::newRow("class id not decimal") << "x/supervisionClass/token=tok-secret-9&classId=4%2F2" << false << ""
                                          << "";
    QTest::newRow("empty token") << "x/supervisionClass/token=&classId=42" << false << ""
                                 << "";
}

void TestEngineSwitch::supervisionArgument()
{
    QFETCH(QString, argument);
    QFETCH(bool, flag);
    QFETCH(QString, token);
    QFETCH(QString, classId);
    MessageCapture capture;
    // The getters below take no argument, so the result is shared state. A room made later sees
    // it, which supervisionWindow relies on.
    analysisSupervisionParameter(argument);
    QCOMPARE(isSupervision(), flag);
    QCOMPARE(getSupervisionToken(), token);
    QCOMPARE(getSupervisionClassId(), classId);
    // The token must stay out of the log both when the argument is accepted and when it is
    // rejected.
    QVERIFY(!capture.contains(QStringLiteral("tok-secret-9")));
    const bool marked = argument.contains(QLatin1String("supervisionClass/"));
    // A warning is due only for an argument that has the marker but cannot be used: one for the
    // row without a class id, none for the row without a marker or for a valid one.
    QCOMPARE(capture.messages(QtWarningMsg).filter(QStringLiteral("<supervision>")).size(), marked && !flag ? 1 : 0);
}

// With the supervision argument parsed, the room builds a supervision window that joins without
// view or microphone, and later class events must not turn the microphone or the drawing buttons
// on.
void TestEngineSwitch::supervisionWindow()
{
    // Must come before the room is made, as the room's class widget is checked right after
    // construction. The role is a plain student, so the argument is what leads to the supervision
    // window.
    analysisSupervisionParameter(QStringLiteral("x/supervisionClass/token=t&classId=50001"));
    m_f.useRole(QStringLiteral("student"), kMiaUid);
    m_f.room = std::make_unique<WidgetClassRoom>();
    auto *window = qobject_cast<SupervisionClassWidget *>(m_f.room->classWidget());
    QVERIFY(window != nullptr);
    m_f.script->journal.clear();
    m_f.room->startClass(sampleClass());

    // No picture, no microphone.
    const QStringList joins = m_f.script->journal.filter(QStringLiteral("joinClass"));
    // null stands where the other windows pass view: the join gets no picture, but uses the usual
    // key of engine 1.
    QCOMPARE(joins, QStringList(QStringLiteral("1:joinClass(50001,1001,null,media-key-1)")));
    QVERIFY(m_f.script->journal.contains(QStringLiteral("1:enableLocalAudio(false)")));
    QVERIFY(m_f.script->journal.filter(QStringLiteral("enableLocalAudio(true)")).isEmpty());
    // True only if all four buttons exist and are disabled. A missing button counts as a failure,
    // so renaming one cannot make the check pass unnoticed.
    const auto drawButtonsOff = [window] {
        for (const char *name : {"btnPen", "btnUndo", "btnErase", "btnColor"}) {
            auto *button = window->findChild<QPushButton *>(QLatin1String(name));
            if (button == nullptr || button->isEnabled())
                return false;
        }
        return true;
    };
    QVERIFY(drawButtonsOff());

    // Commands for others, a member's and the teacher's leave leave both off.
    SendAndReceiveMsg::instance()->setTransportsForTesting(std::make_unique<SentMessages>(m_f.sent));
    // 1 | 16 enables two functions in one command, but for Leo; this window runs as Mia and must
    // not apply it to itself.
    receive(402, kTeacherUid, {{"classid", kClassId}, {"type", 1 | 16}, {"uid", kLeoUid}, {"enabled", 1}});
    window->slot_onChannelUserLeaved(kLeoUid);
    window->slot_onChannelUserLeaved(kTeacherUid);
    QCoreApplication::processEvents();
    QVERIFY(drawButtonsOff());
    // The journal was last cleared before the class started, so this covers the whole run, on
    // whichever engine.
    QVERIFY(m_f.script->journal.filter(QStringLiteral("enableLocalAudio(true)")).isEmpty());
}

// A Q_OBJECT class defined in a .cpp needs its moc output included in that same file, after the
// class; the include below does this.
PELTO_QTEST_MAIN(TestEngineSwitch)
#include "tst_engineswitch.moc"
