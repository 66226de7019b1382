/*
 * Sends one small payload in different ways and checks the envelope it is packed into, the
 * transports that get it, their order and what the logs keep. The dispatcher is given recording
 * transports through useDoubles() where a test has to see each hand-over; they can also pass the
 * text on to the real ones, which lets the broker tests read it back with a second MQTT client.
 * Packing draws on one counter, so nextSequence() tells how many messages were packed. cleanup()
 * resets the services, and each test starts counting from 0.
 */
#include "protocol/dispatch/SendAndReceiveMsg.h"

#include "core/BuiltinSettings.h"
#include "core/ConfigFile.h"
#include "core/GlobalDataMgr.h"
#include "core/LogMask.h"
#include "protocol/ProtocolMetaTypes.h"
#include "signal/AgoraIMRtmMgr.h"
#include "signal/MqttImSdk.h"
#include "signal/TencentIMSdk.h"
#include "tests/protocol/RecordingTransports.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/MqttTestPeer.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestRoles.h"

#include <QJsonDocument>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace pelto::test;

namespace {

const QString kOwnUid = QStringLiteral("42");
// Also part of the MQTT topics that the broker tests subscribe to.
const QString kClassId = QStringLiteral("880021");
// Paho's asynchronous client sometimes stalls for about a second; never assert a latency.
const int kWait = 10000;

// The values are repeated in the golden pattern and in the page check of liveBroker(); a change
// here has to be made there too.
TurnToPageData pageTurn()
{
    return TurnToPageData {kClassId, QStringLiteral("m7"), 0, 3};
}

// A recorded entry reads transport, destination, text, with "|" between them. This keeps the first
// two fields: "mqtt|1001" for a peer and "rtm|" for the class, where the destination is empty.
QString transportOf(const QString &entry)
{
    return entry.section(QLatin1Char('|'), 0, 1);
}

// Takes everything from the third field to the end, so a "|" inside the text does not cut it
// short.
QString textOf(const QString &entry)
{
    return entry.section(QLatin1Char('|'), 2);
}

} // namespace

class TestMsgSending : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void goldenEnvelope_data();
    void goldenEnvelope();
    void capabilitySetter();
    void oneCounterWithTheMqttTransport();
    void fanOut_data();
    void fanOut();
    void sendFailures_data();
    void sendFailures();
    void unsafeDestination_data();
    void unsafeDestination();
    void liveBroker();
    void classTopicsJoinedAreTold();
    void largeSendsLoggedInBrief_data();
    void largeSendsLoggedInBrief();

private:
    SendAndReceiveMsg *hub() { return SendAndReceiveMsg::instance(); }
    std::shared_ptr<RecordingTransports::Calls> useDoubles(bool forward = false);

    QTemporaryDir m_tmp;
};

void TestMsgSending::initTestCase()
{
    registerProtocolMetaTypes();
    QVERIFY(m_tmp.isValid());
}

void TestMsgSending::init()
{
    // A student by default; goldenEnvelope() sets the role again for its teacher row.
    useRole(m_tmp.path(), true, kOwnUid, SignedIn::Own);
}

void TestMsgSending::cleanup()
{
    // The dispatcher listens to the MQTT client that exists when it is made: the client first.
    TestServices::reset<MqttImSdk, SendAndReceiveMsg, GlobalDataMgr>();
    // These settings are not among the services reset above, so they are put back separately.
    ConfigFile::setValue(ConfigKeys::kMqttAddr, QString());
    setBuiltinSettingsFileForTesting(QString());
}

// The record is shared between the test and the transports, which the dispatcher takes over. The
// test can thus set mqttResult beforehand and read the entries afterwards without reaching into
// the dispatcher. With forward set, each call is also passed on to the real transport.
std::shared_ptr<RecordingTransports::Calls> TestMsgSending::useDoubles(bool forward)
{
    auto calls = std::make_shared<RecordingTransports::Calls>();
    hub()->setTransportsForTesting(std::make_unique<RecordingTransports>(calls, forward));
    return calls;
}

// Whoever waits to send for the class (a board's catch-up held while the class's topics are not joined) hears from
// the dispatcher when the MQTT transport has both of them joined: at the class's start and again after a reconnect,
// never while only one is joined, nor for a topic acknowledged after the class was left.
void TestMsgSending::classTopicsJoinedAreTold()
{
    // Made before any topic is joined, so that the dispatcher is already listening when the first
    // acknowledgement comes.
    hub();
    MqttImSdk *mqtt = MqttImSdk::instance();
    QSignalSpy told(hub(), &SendAndReceiveMsg::signal_classTopicsJoined);
    // Records every change of state, including those the dispatcher must not announce; the full
    // sequence is compared at the end.
    QSignalSpy states(mqtt, &MqttImSdk::signal_classStateChanged);
    using State = MqttClassChannel::State;
    QCOMPARE(mqtt->classState(), State::Outside);

    // No broker here: the test acknowledges the subscribes as a broker does.
    const auto enter = [&] {
        mqtt->joinChannel(kClassId, kOwnUid);
        QCOMPARE(mqtt->classState(), State::Joining);
        // The first of two topics. With only the peer topic acknowledged the class is still
        // joining, and nothing may be announced yet.
        mqtt->slot_joinChannelSuccess(mqtt->p2pTopic());
        QCOMPARE(mqtt->classState(), State::Joining);
        mqtt->slot_joinChannelSuccess(mqtt->channelTopic());
        QCOMPARE(mqtt->classState(), State::Joined);
    };
    enter();
    QCOMPARE(told.count(), 1);
    QVERIFY(mqtt->inClass());

    // A reconnect: a client made anew has no topic joined until the class joins them again.
    mqtt->destroyClient();
    // init() after destroyClient() leads to Outside, not back to Joined: the old acknowledgements
    // do not count for the new client.
    mqtt->init(kOwnUid);
    QCOMPARE(mqtt->classState(), State::Outside);
    QVERIFY(!mqtt->inClass());
    enter();
    QCOMPARE(told.count(), 2);

    // Left: a late acknowledgement changes nothing, nor does a client made anew; the next join starts over.
    mqtt->leaveChannel();
    QCOMPARE(mqtt->classState(), State::Left);
    QVERIFY(!mqtt->inClass());
    // The acknowledgement names the right topic but comes after the class was left.
    mqtt->slot_joinChannelSuccess(mqtt->channelTopic());
    mqtt->init(kOwnUid);
    // Left outlasts init(), unlike the reconnect above, where the class had not been left.
    QCOMPARE(mqtt->classState(), State::Left);
    QCOMPARE(told.count(), 2);
    enter();
    QCOMPARE(told.count(), 3);

    // Eight changes for three joins, one reconnect and one leave. The late acknowledgement and the
    // second init() add none. qAsConst keeps the loop from detaching the spy's list.
    QList<State> seen;
    for (const QList<QVariant> &change : qAsConst(states))
        seen << change.at(0).value<State>();
    QCOMPARE(seen,
        (QList<State> {State::Joining, State::Joined, State::Outside, State::Joining, State::Joined, State::Left,
            State::Joining, State::Joined}));
}

void TestMsgSending::goldenEnvelope_data()
{
    QTest::addColumn<bool>("student");
    QTest::addColumn<int>("src");
    // The src field tells the role of the sending side: 1 for a student, 0 for a teacher.
    QTest::newRow("student") << true << 1;
    QTest::newRow("teacher") << false << 0;
}

void TestMsgSending::goldenEnvelope()
{
    QFETCH(bool, student);
    QFETCH(int, src);
    // Replaces the role that init() set, and does so before the first call of hub().
    useRole(m_tmp.path(), student, kOwnUid, SignedIn::Own);

    // The sender is the argument 1001, not the signed-in user 42, and the pattern below expects it
    // so.
    const QString text = hub()->packMsg(pageTurn(), MessageType::WBPage, QStringLiteral("1001"));
    // QJsonObject writes its keys in sorted order, so the whole text is fixed apart from the uuid,
    // whose third group must begin with 4 as in a random one. The pattern is anchored at both
    // ends: a field added, renamed or missing fails here.
    const QRegularExpression golden(QStringLiteral(
        R"x(^\{"data":\{"classid":"880021","mtlid":"m7","prePage":0,"toPage":3\},"sender":"1001","sequence":0,)x"
        R"x("src":%1,"type":301,"uuid":"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}","version":3,)x"
        R"x("video_local_play_capability":1\}$)x")
                                        .arg(src));
    QVERIFY2(golden.match(text).hasMatch(), qPrintable(text));
    // The message above took number 0.
    QCOMPARE(hub()->nextSequence(), 1);
    QCOMPARE(SendAndReceiveMsg::getSrc(), src);

    // Two numbers share the name WBDraw, so a name does not lead back to a single number.
    QCOMPARE(SendAndReceiveMsg::msgTypeName(305), QStringLiteral("WBDraw"));
    QCOMPARE(SendAndReceiveMsg::msgTypeName(300), QStringLiteral("WBDraw"));
    QCOMPARE(SendAndReceiveMsg::msgTypeName(677), QStringLiteral("Vistrel"));
    QCOMPARE(SendAndReceiveMsg::msgTypeName(0), QStringLiteral("Null"));
    // An unknown number gives an empty name, while 0 has one of its own, "Null".
    QCOMPARE(SendAndReceiveMsg::msgTypeName(999), QString());
    // Pins the number of named types, so adding or removing one has to be answered here as well.
    QCOMPARE(QMetaEnum::fromType<MessageType::Number>().keyCount(), 48);
}

void TestMsgSending::capabilitySetter()
{
    MessageCapture capture;
    hub()->setVideoLocalPlayCapability(0);
    QVERIFY(capture.hasMessage(QtInfoMsg, QStringLiteral("setVideoLocalPlayCapability, value:0")));
    const QJsonObject message = QJsonDocument::fromJson(hub()->packMsg(pageTurn(), 301, kOwnUid).toUtf8()).object();
    // A new dispatcher sends 1, as the golden text shows. The fallback of -1 keeps a missing field
    // from passing for the 0 that was set.
    QCOMPARE(message.value(QLatin1String("video_local_play_capability")).toInt(-1), 0);
}

void TestMsgSending::oneCounterWithTheMqttTransport()
{
    hub()->packMsg(pageTurn(), 301, kOwnUid);
    // The transport's heartbeat is packed (and refused, with no broker) from the same counter.
    QCOMPARE(MqttImSdk::instance()->sendTchClassDuration(60), -1);
    // The first message took 0 and the refused heartbeat 1. A number is used up by packing,
    // whether or not the message leaves, so the next one carries 2.
    QCOMPARE(hub()->nextSequence(), 2);
    const QJsonObject next = QJsonDocument::fromJson(hub()->packMsg(pageTurn(), 301, kOwnUid).toUtf8()).object();
    QCOMPARE(next.value(QLatin1String("sequence")).toInt(-1), 2);
}

void TestMsgSending::fanOut_data()
{
    QTest::addColumn<int>("sdkType");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("mqttResult");
    QTest::addColumn<QStringList>("transports");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<int>("result");

    // The order matters: fanOut() compares it with the order in which the transports were called.
    const QStringList channelAll {"rtm|", "im|", "mqtt|"};
    QTest::newRow("class, kind 1") << 1 << "channel" << 17 << channelAll << "send IM msg, msg:" << 0;
    // Kinds 4 and 5 leave RTM out, and with it the "send IM" line; the other two transports stay.
    QTest::newRow("class, kind 4") << 4 << "channel" << 17 << QStringList {"im|", "mqtt|"} << QString() << 0;
    QTest::newRow("class, kind 5") << 5 << "channel" << 17 << QStringList {"im|", "mqtt|"} << QString() << 0;
    QTest::newRow("peer, kind 1") << 1 << "peer" << 17 << QStringList {"rtm|1001", "im-c2c-1|1001", "mqtt|1001"}
                                  << "send IM Peer msg, dstUid:1001,msg:" << 0;
    QTest::newRow("peer, kind 5") << 5 << "peer" << 17 << QStringList {"im-c2c-1|1001", "mqtt|1001"} << QString() << 0;
    // Server messages and engine changes go by MQTT alone, and its answer is handed back to the
    // caller, a refusal of -1 included. Class and peer sends return nothing, so their rows expect
    // the initial 0.
    QTest::newRow("server") << 1 << "server" << 17 << QStringList {"mqtt-server|"}
                            << "have sent mqtt msg. content:" << 17;
    QTest::newRow("server, MQTT refuses")
        << 1 << "server" << -1 << QStringList {"mqtt-server|"} << "have sent mqtt msg. content:" << -1;
    QTest::newRow("engine change") << 1 << "rtc" << 23 << QStringList {"mqtt-rtc|"}
                                   << "have sent mqtt msg. content:" << 23;
}

void TestMsgSending::fanOut()
{
    QFETCH(int, sdkType);
    QFETCH(QString, operation);
    QFETCH(int, mqttResult);
    QFETCH(QStringList, transports);
    QFETCH(QString, logLine);
    QFETCH(int, result);

    ActionEventLogFiles logs;
    MessageCapture capture;
    // Decides whether RTM takes part, so it is set before the send.
    GlobalDataMgr::instance()->setSdkType(sdkType);
    auto calls = useDoubles();
    calls->mqttResult = mqttResult;

    int answer = 0;
    if (operation == QLatin1String("channel"))
        hub()->sendChannelMsg(pageTurn(), MessageType::WBPage, kOwnUid);
    else if (operation == QLatin1String("peer"))
        hub()->sendPeerMsg(pageTurn(), MessageType::WBPage, kOwnUid, QStringLiteral("1001"));
    else if (operation == QLatin1String("server"))
        answer = hub()->sendServerMsg(pageTurn(), MessageType::WBPage, kOwnUid);
    else
        answer = hub()->sendRtcChangeMsg(pageTurn(), MessageType::WBPage, kOwnUid);
    QCOMPARE(answer, result);

    // Packed once: one text, in the transports' order.
    QStringList used;
    for (const QString &entry : calls->entries) {
        used << transportOf(entry);
        // A text packed again for the next transport would have another uuid, and receivers could
        // not recognise the copies as one message.
        QCOMPARE(textOf(entry), textOf(calls->entries.first()));
    }
    QCOMPARE(used, transports);
    QCOMPARE(hub()->nextSequence(), 1);

    // That line belongs to the RTM send: one for the rows that begin with RTM, none for the rest.
    // The anchor leaves out lines that merely mention the words.
    const QStringList rtmLines = capture.messages(QtInfoMsg).filter(QRegularExpression(QStringLiteral("^send IM")));
    QCOMPARE(rtmLines.size(), transports.first().startsWith(QLatin1String("rtm")) ? 1 : 0);
    if (!logLine.isEmpty())
        QVERIFY2(capture.contains(logLine + textOf(calls->entries.first())), qPrintable(capture.text()));

    // One action line for the message, not one for each transport, and it holds the same text.
    QCOMPARE(logs.actions(QStringLiteral("im_send_WBPage")),
        QStringList {QStringLiteral("im|") + textOf(calls->entries.first())});
}

void TestMsgSending::sendFailures_data()
{
    QTest::addColumn<bool>("rtm");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("logLine");
    // The two transports report failures by signals of their own, under different action names and
    // log lines.
    QTest::newRow("RTM") << true << "rtm_message_send_failure"
                         << "send msg failed,errorCode:5";
    QTest::newRow("IM") << false << "sig_message_send_failure"
                        << "slot_onTencentMsgSendFailure, message id:m, error code:5";
}

void TestMsgSending::sendFailures()
{
    QFETCH(bool, rtm);
    QFETCH(QString, action);
    QFETCH(QString, logLine);

    ActionEventLogFiles logs;
    MessageCapture capture;
    // Both failures come out as this one signal with the message id and the code, so a listener
    // need not know the transport.
    QSignalSpy failed(hub(), &SendAndReceiveMsg::signal_onMessageSendError);
    if (rtm)
        emit AgoraIMRtmMgr::instance()->signal_onMessageSendError(QStringLiteral("m"), 5);
    else
        emit TencentIMSdk::instance()->signal_tencentMessageSendFail(QStringLiteral("m"), 5);

    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("m"));
    QCOMPARE(failed.at(0).at(1).toInt(), 5);
    QVERIFY2(capture.contains(logLine), qPrintable(capture.text()));
    QCOMPARE(logs.actions(action), QStringList {QStringLiteral("error|{code:5, msgId:m}")});
    // The error level is required of the RTM line only.
    if (rtm)
        QVERIFY(capture.hasMessage(QtCriticalMsg, logLine));
}

void TestMsgSending::unsafeDestination_data()
{
    // The peer id becomes a level of an MQTT topic, as in "tp/pelto/signal/p2p/7/channel/880021".
    // A "/" would add a level, and "+" and "#" are wildcards, which a topic to publish on may not
    // contain.
    QTest::addColumn<QString>("destination");
    QTest::newRow("empty") << QString();
    QTest::newRow("level separator") << "1001/channel";
    QTest::newRow("single-level wildcard") << "+";
    QTest::newRow("multi-level wildcard") << "10#";
    QTest::newRow("control character") << QStringLiteral("10\n01");
}

void TestMsgSending::unsafeDestination()
{
    QFETCH(QString, destination);
    MessageCapture capture;
    auto calls = useDoubles();
    hub()->sendPeerMsg(ChatMessage::okReply(kClassId, destination), MessageType::Chat, kOwnUid, destination);
    // Nothing reaches RTM or IM either, although only MQTT has topics.
    QVERIFY(calls->entries.isEmpty());
    // Refused before packing, so no sequence number is lost.
    QCOMPARE(hub()->nextSequence(), 0);
    QVERIFY(!capture.messages(QtWarningMsg).filter(QStringLiteral("unusable peer id")).isEmpty());
}

void TestMsgSending::liveBroker()
{
    PELTO_REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    const QString classTopic = QStringLiteral("tp/pelto/signal/channel/%1/message").arg(kClassId);

    // Logged in and joined as the class window does.
    GlobalDataMgr::instance()->setMqttAddrList({broker.uri()});
    // The address list is set first and the client initialised and logged in afterwards, so that
    // it finds this broker.
    GlobalDataMgr::instance()->initMqttAddr();
    GlobalDataMgr::instance()->setSdkType(1);
    MqttImSdk *mqtt = MqttImSdk::instance();
    // Recording and forwarding together: the test sees all three hand-overs, and the MQTT copy
    // really reaches the broker.
    auto calls = useDoubles(true);
    mqtt->init(kOwnUid);
    // The spy is in place before login(), so an early answer is not missed.
    QSignalSpy loggedIn(mqtt, &MqttImSdk::signal_loginSuccess);
    mqtt->login(kClassId, kOwnUid, QStringLiteral("cookie"));
    QVERIFY(loggedIn.wait(kWait));
    // Listening before the join, the peer sees the join's announcement (111) pass before the page turn.
    MqttTestPeer peer(QStringLiteral("observer"));
    QVERIFY2(peer.connectTo(broker.uri()), qPrintable(peer.errorString()));
    QVERIFY2(peer.subscribe(classTopic), qPrintable(peer.errorString()));
    QSignalSpy joined(mqtt, &MqttImSdk::signal_joinChannelSuccess);
    mqtt->joinChannel(kClassId, kOwnUid);
    // Two acknowledgements, one for the class topic and one for the user's own.
    QTRY_COMPARE_WITH_TIMEOUT(joined.count(), 2, kWait);
    // Waits for the announcement and then clears it; otherwise it could be taken for the page turn
    // below.
    QTRY_COMPARE_WITH_TIMEOUT(peer.messagesOn(classTopic).size(), 1, kWait);
    peer.clear();

    hub()->sendChannelMsg(pageTurn(), MessageType::WBPage, kOwnUid);
    QCOMPARE(calls->entries.size(), 3);
    QStringList used;
    for (const QString &entry : calls->entries)
        used << transportOf(entry);
    QCOMPARE(used, (QStringList {"rtm|", "im|", "mqtt|"}));
    const QString sent = textOf(calls->entries.at(0));
    QCOMPARE(textOf(calls->entries.at(1)), sent);
    QCOMPARE(textOf(calls->entries.at(2)), sent);
    QTRY_VERIFY_WITH_TIMEOUT(!peer.messagesOn(classTopic).isEmpty(), kWait);
    // What arrives through the broker is byte for byte the text the other transports were given.
    QCOMPARE(QString::fromUtf8(peer.messagesOn(classTopic).constLast().payload), sent);

    // A member's message on the class topic comes out once as its typed signal.
    QSignalSpy page(hub(), &SendAndReceiveMsg::signal_receiveTurnToPageMsg);
    // Comes from user 7, because a message from 42 would be dropped as the user's own. For the
    // same reason an echo of the page turn sent above does not add to the count.
    const QString incoming = peerMessage(301, QStringLiteral("7"), QStringLiteral("live-1"), pageTurn().toJson());
    QVERIFY(peer.publish(classTopic, incoming.toUtf8()));
    QVERIFY(page.wait(kWait));
    QCOMPARE(page.count(), 1);
    QCOMPARE(page.at(0).at(0).value<ImMsgInfo>().uid, QStringLiteral("7"));
    QCOMPARE(page.at(0).at(1).value<TurnToPageData>().toPage, 3);
    // The same text again, as another transport would bring it, is dropped.
    emit TencentIMSdk::instance()->signal_tencentReceiveMessage(incoming);
    // The uuid "live-1" is already known from MQTT, so the copy by the IM transport adds nothing.
    QCOMPARE(page.count(), 1);

    // Both clients are closed while the broker, a local of this test, is still running.
    peer.disconnectFrom();
    mqtt->destroyClient();
}

void TestMsgSending::largeSendsLoggedInBrief_data()
{
    // Both sizes are held to the same bound, which shows that the log does not grow with the
    // message.
    QTest::addColumn<int>("payloadChars");
    QTest::newRow("20,000 characters a segment") << 20000;
    QTest::newRow("200,000 characters a segment") << 200000;
}

void TestMsgSending::largeSendsLoggedInBrief()
{
    QFETCH(int, payloadChars);
    PELTO_REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    // The peer's own topic within the class, where messages to user 7 are expected.
    const QString peerTopic = QStringLiteral("tp/pelto/signal/p2p/7/channel/%1").arg(kClassId);

    // Every transport as the class uses them: RTM's kind of class, the IM transport not logged in, MQTT joined.
    GlobalDataMgr::instance()->setMqttAddrList({broker.uri()});
    GlobalDataMgr::instance()->initMqttAddr();
    GlobalDataMgr::instance()->setSdkType(1);
    MqttImSdk *mqtt = MqttImSdk::instance();
    // The record is not needed here, only the forwarding.
    useDoubles(true);
    mqtt->init(kOwnUid);
    QSignalSpy loggedIn(mqtt, &MqttImSdk::signal_loginSuccess);
    mqtt->login(kClassId, kOwnUid, QStringLiteral("cookie"));
    QVERIFY(loggedIn.wait(kWait));
    QSignalSpy joined(mqtt, &MqttImSdk::signal_joinChannelSuccess);
    mqtt->joinChannel(kClassId, kOwnUid);
    QTRY_COMPARE_WITH_TIMEOUT(joined.count(), 2, kWait);
    MqttTestPeer peer(QStringLiteral("observer"));
    QVERIFY2(peer.connectTo(broker.uri()), qPrintable(peer.errorString()));
    QVERIFY2(peer.subscribe(peerTopic), qPrintable(peer.errorString()));

    // A member's catch-up: large segments to one peer. Each goes out whole; its log lines hold an excerpt.
    ActionEventLogFiles logs;
    MessageCapture capture;
    const int segments = 10;
    TurnToPageData segment = pageTurn();
    // Blowing up one string field makes the whole envelope large without changing its shape.
    segment.mtlid = QString(payloadChars, QLatin1Char('m'));
    for (int i = 0; i < segments; ++i)
        hub()->sendPeerMsg(segment, MessageType::WBPage, kOwnUid, QStringLiteral("7"));
    QTRY_COMPARE_WITH_TIMEOUT(peer.messagesOn(peerTopic).size(), segments, kWait);
    // The payload on the wire is longer than the field alone, so it was not shortened like its log
    // lines.
    QVERIFY(peer.messagesOn(peerTopic).first().payload.size() > payloadChars);
    // Each segment's publish is answered. (The class's own announcement after the join may be sent and answered
    // meanwhile: only the segments' tokens count.)
    const auto segmentsAnswered = [&capture] {
        // The first pattern collects the tokens of the segments, known by "mtlid" in the excerpt;
        // the second counts the answers to those tokens. One pass is enough as long as a hand-over
        // is logged before its answer. Each poll reads all lines again and starts from 0.
        static const QRegularExpression handed(QStringLiteral("after SendMsg msgId:\\d+, respToken:(\\d+)"));
        static const QRegularExpression answered(QStringLiteral("sendMsgSuccess token:(\\d+)$"));
        QSet<QString> tokens;
        int count = 0;
        for (const QString &line : capture.messages()) {
            const QRegularExpressionMatch hand = handed.match(line);
            if (hand.hasMatch() && line.contains(QLatin1String("\"mtlid\"")))
                tokens.insert(hand.captured(1));
            const QRegularExpressionMatch answer = answered.match(line);
            if (answer.hasMatch() && tokens.contains(answer.captured(1)))
                ++count;
        }
        return count;
    };
    QTRY_COMPARE_WITH_TIMEOUT(segmentsAnswered(), segments, kWait);

    // A few lines a segment, none longer than the excerpt and its frame, however large the segment; the whole
    // length is told.
    const QStringList sentActions = logs.actions(QStringLiteral("im_send_WBPage"));
    QCOMPARE(sentActions.size(), segments);
    // The excerpt ends by telling the full length, so a shortened line can be recognised as such.
    QVERIFY2(sentActions.first().endsWith(QStringLiteral("characters in all]")), qPrintable(sentActions.first()));
    // Adds up all captured messages and action lines, whoever wrote them.
    qint64 written = 0;
    for (const QString &line : capture.messages())
        written += line.size();
    for (const ActionEventLogFiles::ActionLine &line : logs.actionLines())
        written += line.name.size() + line.info.size();
    // Allows four lines a segment, each with one excerpt and 200 characters of frame. payloadChars
    // is not part of it: ten segments of 200,000 characters get no more room than ten of 20,000.
    const qint64 bound = qint64(segments) * 4 * (kSentTextLogChars + 200);
    QVERIFY2(written < bound, qPrintable(QStringLiteral("%1 characters logged, more than %2").arg(written).arg(bound)));
    // Neither the size nor the IM transport that is not logged in may lead to an error line.
    QVERIFY(capture.messages(QtCriticalMsg).isEmpty());

    peer.disconnectFrom();
    mqtt->destroyClient();
}

PELTO_QTEST_GUILESS_MAIN(TestMsgSending)
#include "tst_msgsending.moc"
