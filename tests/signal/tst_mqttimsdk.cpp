#include "signal/MqttImSdk.h"

#include "core/BuiltinSettings.h"
#include "core/ConfigFile.h"
#include "core/DottingLog.h"
#include "core/GlobalDataMgr.h"
#include "core/RefusalLog.h"
#include "net/HttpMgr.h"
#include "platform/os/TcpNoDelay.h"
#include "protocol/ImMsg.h"
#include "signal/MqttCallbackBridge.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/MqttTestPeer.h"
#include "tests/support/TcpRelay.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestRoles.h"
#include "tests/support/httpserver/LocalHttpServer.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

using pelto::test::ActionEventLogFiles;
using pelto::test::MessageCapture;
using pelto::test::MosquittoBroker;
using pelto::test::MqttTestPeer;
using pelto::test::SignedIn;
using pelto::test::TcpRelay;
using pelto::test::TestDevConfig;
using pelto::test::TestServices;
using pelto::test::useRole;

namespace {

const QString kClassId = QStringLiteral("900");
const QString kUid = QStringLiteral("42");
const QString kPeerUid = QStringLiteral("7");
// The sender of the message that marks the end of a row's arrivals.
const QString kMarker = QStringLiteral("9999");
const QString kCookie = QStringLiteral("sess-5f2a9c0d1e");
// Paho's asynchronous client sometimes stalls for about a second; never assert a latency.
const int kWait = 10000;

QString channelTopic(const QString &classId = kClassId)
{
    return QStringLiteral("tp/pelto/signal/channel/%1/message").arg(classId);
}

QString p2pTopic(const QString &uid, const QString &classId = kClassId)
{
    return QStringLiteral("tp/pelto/signal/p2p/%1/channel/%2").arg(uid, classId);
}

QJsonObject parseObject(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// A classroom message as another member's program would send it.
QByteArray envelope(int type, const QString &sender, const QJsonObject &data = {})
{
    QJsonObject o {{QStringLiteral("version"), 3}, {QStringLiteral("sequence"), 1}, {QStringLiteral("type"), type},
        {QStringLiteral("src"), 1}, {QStringLiteral("sender"), sender},
        {QStringLiteral("uuid"), QStringLiteral("5b7f3c1e-0000-4000-8000-%1").arg(type, 12, 10, QLatin1Char('0'))},
        {QStringLiteral("video_local_play_capability"), 1}, {QStringLiteral("data"), data}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QList<int> typesOf(const QList<MqttTestPeer::Message> &messages)
{
    QList<int> types;
    for (const auto &m : messages)
        types.append(parseObject(m.payload).value(QStringLiteral("type")).toInt());
    return types;
}

int countOf(const QString &haystack, const QString &needle)
{
    return haystack.count(needle);
}

// Order of the transport's second-stage signals, as a list of "name:argument" entries.
class SignalLog : public QObject
{
public:
    explicit SignalLog(MqttImSdk *sdk)
    {
        connect(sdk, &MqttImSdk::signal_channelUserJoined, this,
            [this](const QString &uid) { m_entries << QStringLiteral("joined:") + uid; });
        connect(sdk, &MqttImSdk::signal_channelUserLeaved, this,
            [this](const QString &uid) { m_entries << QStringLiteral("left:") + uid; });
        // The type as the parse that travels with the text reads it.
        connect(sdk, &MqttImSdk::signal_messageArrived, this,
            [this](const QString &text, const ImMsgParsing::ParsedMsg &parsed) {
                m_entries << QStringLiteral("arrived:%1").arg(parsed.header.type);
                m_texts << text;
            });
        connect(sdk, &MqttImSdk::signal_logoutSuccess, this, [this] { m_entries << QStringLiteral("logoutSuccess"); });
        connect(sdk, &MqttImSdk::signal_loginSuccess, this, [this] { m_entries << QStringLiteral("loginSuccess"); });
        connect(sdk, &MqttImSdk::signal_loginFailure, this,
            [this](int code) { m_entries << QStringLiteral("loginFailure:%1").arg(code); });
    }
    QStringList entries() const { return m_entries; }
    QStringList texts() const { return m_texts; }
    void clear()
    {
        m_entries.clear();
        m_texts.clear();
    }

private:
    QStringList m_entries;
    QStringList m_texts;
};

// Whether the callbacks' registry could be locked by another thread while a text was being parsed: the parse of a
// text with a raw NUL byte writes its refusal from inside, on the parsing thread.
std::atomic<int> s_lockFreeDuringParse {-1};
QtMessageHandler s_previousHandler = nullptr;

void probeRegistryLock(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("json text refused")) && s_lockFreeDuringParse.load() < 0) {
        std::promise<void> locked;
        std::future<void> done = locked.get_future();
        // Detached: if the lock is held here it only gets it once the parse is over, after this waited in vain.
        std::thread([probe = std::move(locked)]() mutable {
            MqttCallbackBridge::dropRequest(MqttCallbackBridge::requestContext(0, QStringLiteral("probe")));
            probe.set_value();
        }).detach();
        s_lockFreeDuringParse = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready ? 1 : 0;
    }
    if (s_previousHandler)
        s_previousHandler(type, context, message);
}

// Just enough of an MQTT 5 broker to answer each connect with a reason of the test's choosing and to end a
// connection with a DISCONNECT of its own, which mosquitto 2.0 never gets out to a connection it replaces.
class ScriptedBroker : public QObject
{
public:
    ScriptedBroker()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                m_sockets.append(socket);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
    }
    QString uri() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(m_server.serverPort()); }
    // Each topic filter subscribed so far, with the quality of service asked for it (which is granted).
    QList<QPair<QString, int>> subscriptions() const { return m_subscriptions; }
    // The reason codes of the next connects' answers, in turn; 0 (success) once they are used up.
    void answerNext(const QList<int> &reasons) { m_answers = reasons; }
    int connects() const { return m_connects; }
    void disconnectAll(int reason)
    {
        for (QTcpSocket *socket : qAsConst(m_sockets)) {
            if (socket)
                socket->write(QByteArray("\xE0\x02", 2) + char(reason) + '\0');
        }
    }
    void closeAll()
    {
        for (QTcpSocket *socket : qAsConst(m_sockets)) {
            if (socket)
                socket->close();
        }
    }

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        // Fixed header: the packet's kind, then its length (7 bits a byte, low first).
        while (buffer.size() >= 2) {
            int length = 0;
            int at = 1;
            for (int shift = 0; at < buffer.size(); shift += 7) {
                const quint8 byte = quint8(buffer.at(at++));
                length |= (byte & 0x7f) << shift;
                if (!(byte & 0x80))
                    break;
            }
            if (buffer.size() < at + length)
                return;
            const quint8 kind = quint8(buffer.at(0)) >> 4;
            const QByteArray body = buffer.mid(at, length);
            buffer.remove(0, at + length);
            if (kind == 1) { // CONNECT: CONNACK, no session, the reason, no properties
                ++m_connects;
                const int reason = m_answers.isEmpty() ? 0 : m_answers.takeFirst();
                socket->write(QByteArray("\x20\x03\x00", 3) + char(reason) + '\0');
            } else if (kind == 8) { // SUBSCRIBE: SUBACK granting what each filter asked
                socket->write(subscribed(body));
            } else if (kind == 12) { // PINGREQ
                socket->write(QByteArray("\xD0\x00", 2));
            }
        }
    }

    // An MQTT 5 SUBSCRIBE's variable header and payload: the packet id, the properties, then each filter with its
    // options, whose low two bits are the quality of service asked.
    QByteArray subscribed(const QByteArray &body)
    {
        if (body.size() < 3)
            return QByteArray();
        int at = 2;
        int properties = 0;
        for (int shift = 0; at < body.size(); shift += 7) {
            const quint8 byte = quint8(body.at(at++));
            properties |= (byte & 0x7f) << shift;
            if (!(byte & 0x80))
                break;
        }
        at += properties;
        QByteArray granted;
        while (at + 2 <= body.size()) {
            const int size = (quint8(body.at(at)) << 8) | quint8(body.at(at + 1));
            if (at + 2 + size >= body.size())
                break;
            const QString filter = QString::fromUtf8(body.mid(at + 2, size));
            const int qos = quint8(body.at(at + 2 + size)) & 0x03;
            m_subscriptions.append(qMakePair(filter, qos));
            granted += char(qos);
            at += 2 + size + 1;
        }
        // SUBACK: the packet id, no properties, a reason (the granted quality of service) per filter.
        return QByteArray("\x90", 1) + char(3 + granted.size()) + body.left(2) + '\0' + granted;
    }

    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_sockets;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<int> m_answers;
    int m_connects = 0;
    QList<QPair<QString, int>> m_subscriptions;
};

} // namespace

class TestMqttImSdk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void identityByRole_data();
    void identityByRole();
    void joinPublishesOnePresence();
    void presenceExchange();
    void ownMessagesComeBackIgnored();
    void presenceReturnsArePaced();
    void presenceBeyondTheTableIsSaidDropped();
    void arrivals_data();
    void arrivals();
    void lastWill_data();
    void lastWill();
    void loginDuringLogout_data();
    void loginDuringLogout();
    void connectFailureDuringLogout();
    void deferredLoginAfterLogoutFailure();
    void overlappingJoinsKeepTheirTopics();
    void secondLoginWhileConnecting();
    void refusedConnect_data();
    void refusedConnect();
    void refusedDisconnectDefersNothing();
    void brokerRotation();
    void sends_data();
    void sends();
    void heartbeat_data();
    void heartbeat();
    void brokerLossAndRelogin();
    void burstsWaitTheirTurnInOrder();
    void aLostConnectionAnswersEverySend();
    void replacedByAnotherDevice_data();
    void replacedByAnotherDevice();
    void endedByTheBroker_data();
    void endedByTheBroker();
    void classLeftWhileTheServerIsAsked();
    void classLeftWithNothingToLogOut_data();
    void classLeftWithNothingToLogOut();
    void sessionAnswerRead_data();
    void sessionAnswerRead();
    void classTopicsAreSubscribedAtLeastOnce();
    void refusalsBackOffThroughTheBrokers();
    void initTwiceKeepsOneConnectionPerSignal();
    void eventsAndActionLines();
    void callbackData_data();
    void callbackData();
    void connectionSendsWithoutDelay();
    void destroyClientInAnyState();
    void tlsBroker_data();
    void tlsBroker();
    void clearTextBrokerOffThisMachine_data();
    void clearTextBrokerOffThisMachine();
    void shutDownInClassLeaves();
    void leaveBehindABurstGoesBeforeTheLogout();
    void drainedWhenEverySendIsAnswered();
    void arrivalsFromTheLibrarysThread();

private:
    QString writeFile(const QString &name, const QByteArray &data);
    MqttImSdk *sdk() { return MqttImSdk::instance(); }
    void pointAt(const QStringList &brokers);
    void loginToBroker(const QString &uri, const QString &cookie = kCookie);
    void joinClass();
    void connectPeer(MqttTestPeer &peer, const QString &topic, const QString &uri = QString());
    // The start most cases share: an observer on its topic (when given), then the program logged in to the test
    // broker and, for enterClass, in the class. False once a step failed: the case returns at once.
    bool logIn(MqttTestPeer *observer = nullptr, const QString &topic = QString());
    bool enterClass(MqttTestPeer *observer = nullptr, const QString &topic = QString());

    QTemporaryDir m_tmp;
    std::unique_ptr<MessageCapture> m_capture;
    std::unique_ptr<MosquittoBroker> m_broker;
};

void TestMqttImSdk::initTestCase()
{
    PELTO_REQUIRE_MOSQUITTO();
    QVERIFY(m_tmp.isValid());
    pelto::test::trustTestCa();
    m_capture = std::make_unique<MessageCapture>();
    m_broker = std::make_unique<MosquittoBroker>();
    QVERIFY2(m_broker->start(), qPrintable(m_broker->errorString()));
}

// The capture hands messages on to the test log: it ends while that log still takes them, before
// the services, which log as they go, are deleted.
void TestMqttImSdk::cleanupTestCase()
{
    m_capture.reset();
}

void TestMqttImSdk::init()
{
    useRole(m_tmp.path(), true, kUid, SignedIn::Own);
    DottingLog::instance()->setTimeOffset(0);
    if (!m_broker->isRunning())
        QVERIFY2(m_broker->start(), qPrintable(m_broker->errorString()));
}

void TestMqttImSdk::cleanup()
{
    TestServices::reset<MqttImSdk, GlobalDataMgr>();
    ConfigFile::setValue(ConfigKeys::kMqttAddr, QString());
    setBuiltinSettingsFileForTesting(QString());
    qunsetenv("SSL_CERT_FILE");
    // The password is the user's session cookie: no line may carry it.
    QVERIFY(!m_capture->contains(kCookie));
    m_capture->clear();
}

void TestMqttImSdk::pointAt(const QStringList &brokers)
{
    GlobalDataMgr::instance()->setMqttAddrList(brokers);
    GlobalDataMgr::instance()->initMqttAddr();
}

// As the class window does at class start.
void TestMqttImSdk::loginToBroker(const QString &uri, const QString &cookie)
{
    pointAt({uri});
    sdk()->init(kUid);
    QSignalSpy ok(sdk(), &MqttImSdk::signal_loginSuccess);
    QSignalSpy failed(sdk(), &MqttImSdk::signal_loginFailure);
    sdk()->login(kClassId, kUid, cookie);
    QTRY_VERIFY_WITH_TIMEOUT(ok.count() + failed.count() > 0, kWait);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(ok.takeFirst().at(0).toString(), kUid);
    QVERIFY(sdk()->isConnected());
}

void TestMqttImSdk::joinClass()
{
    QSignalSpy joined(sdk(), &MqttImSdk::signal_joinChannelSuccess);
    sdk()->joinChannel(kClassId, kUid);
    QTRY_COMPARE_WITH_TIMEOUT(joined.count(), 2, kWait);
    QCOMPARE(joined.at(0).at(0).toString(), kClassId);
    QCOMPARE(joined.at(1).at(0).toString(), kClassId);
    QVERIFY(sdk()->isInChannel());
}

void TestMqttImSdk::connectPeer(MqttTestPeer &peer, const QString &topic, const QString &uri)
{
    QVERIFY2(peer.connectTo(uri.isEmpty() ? m_broker->uri() : uri), qPrintable(peer.errorString()));
    QVERIFY2(peer.subscribe(topic), qPrintable(peer.errorString()));
}

bool TestMqttImSdk::logIn(MqttTestPeer *observer, const QString &topic)
{
    if (observer != nullptr) {
        connectPeer(*observer, topic);
        if (QTest::currentTestFailed())
            return false;
    }
    loginToBroker(m_broker->uri());
    return !QTest::currentTestFailed();
}

bool TestMqttImSdk::enterClass(MqttTestPeer *observer, const QString &topic)
{
    if (!logIn(observer, topic))
        return false;
    joinClass();
    return !QTest::currentTestFailed();
}

void TestMqttImSdk::identityByRole_data()
{
    QTest::addColumn<bool>("student");
    QTest::addColumn<QString>("cookie");
    QTest::addColumn<QString>("clientId");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<int>("failureCode");

    QTest::newRow("student") << true << kCookie << "client_student_42"
                             << "username_student_42" << 0;
    QTest::newRow("teacher") << false << kCookie << "client_teacher_42"
                             << "username_teacher_42" << 0;
    // The broker answers a wrong password with "not authorised" (CONNACK reason 0x87).
    QTest::newRow("student, stale cookie") << true << "sess-stale"
                                           << "client_student_42"
                                           << "username_student_42" << int(MQTTREASONCODE_NOT_AUTHORIZED);
}

void TestMqttImSdk::identityByRole()
{
    QFETCH(bool, student);
    QFETCH(QString, cookie);
    QFETCH(QString, clientId);
    QFETCH(QString, userName);
    QFETCH(int, failureCode);

    MosquittoBroker guarded;
    guarded.addUser(QStringLiteral("username_student_42"), kCookie);
    guarded.addUser(QStringLiteral("username_teacher_42"), kCookie);
    QVERIFY2(guarded.start(), qPrintable(guarded.errorString()));

    useRole(m_tmp.path(), student, kUid, SignedIn::Own);
    pointAt({guarded.uri()});
    sdk()->init(kUid);
    QSignalSpy ok(sdk(), &MqttImSdk::signal_loginSuccess);
    QSignalSpy failed(sdk(), &MqttImSdk::signal_loginFailure);
    sdk()->login(kClassId, kUid, cookie);
    QTRY_VERIFY_WITH_TIMEOUT(ok.count() + failed.count() > 0, kWait);

    // MQTT 5 (p5), a clean start, keep-alive 60 s, the role's user name.
    const QString connectLine = QStringLiteral("as %1 (p5, c1, k60, u'%2')").arg(clientId, userName);
    if (failureCode == 0) {
        QCOMPARE(failed.count(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(guarded.log().contains(connectLine), kWait);
    } else {
        QCOMPARE(ok.count(), 0);
        QCOMPARE(failed.takeFirst().at(0).toInt(), failureCode);
        QVERIFY(guarded.log().contains(QStringLiteral("disconnected, not authorised.")));
        QVERIFY(!guarded.log().contains(connectLine));
    }
}

void TestMqttImSdk::joinPublishesOnePresence()
{
    MqttTestPeer peer(QStringLiteral("observer"));
    if (!enterClass(&peer, channelTopic()))
        return;
    // A later message of the same sender on the same topic marks the end of what join sent.
    QVERIFY(sdk()->sendChannelMsg(QStringLiteral("end-marker")) > 0);
    QTRY_VERIFY_WITH_TIMEOUT(!peer.messages().isEmpty() && peer.messages().last().payload == "end-marker", kWait);

    const QList<MqttTestPeer::Message> messages = peer.messagesOn(channelTopic());
    QCOMPARE(messages.size(), 2);
    const MqttTestPeer::Message presence = messages.first();
    QCOMPARE(presence.qos, 1);
    QCOMPARE(presence.retained, false);
    const QJsonObject o = parseObject(presence.payload);
    QCOMPARE(o.value(QStringLiteral("type")).toInt(), 111);
    QCOMPARE(o.value(QStringLiteral("sender")).toString(), kUid);
    QCOMPARE(o.value(QStringLiteral("version")).toInt(), 3);
    QCOMPARE(o.value(QStringLiteral("src")).toInt(), 1);
    QVERIFY(!o.value(QStringLiteral("uuid")).toString().isEmpty());
    const QJsonObject data = o.value(QStringLiteral("data")).toObject();
    QCOMPARE(data.value(QStringLiteral("classid")).toString(), kClassId);
    QCOMPARE(data.value(QStringLiteral("supportAnimation")).toInt(), 1);
    QCOMPARE(data.value(QStringLiteral("award_version")).toInt(), 3);
}

void TestMqttImSdk::presenceExchange()
{
    // B: another member, a plain client on its own peer topic and the class channel.
    MqttTestPeer peerB(QStringLiteral("client_student_7"));
    connectPeer(peerB, p2pTopic(kPeerUid));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(peerB.subscribe(channelTopic()));

    if (!logIn())
        return;
    SignalLog log(sdk());
    joinClass();
    if (QTest::currentTestFailed())
        return;

    // A announced itself; B answers on A's peer topic.
    QTRY_COMPARE_WITH_TIMEOUT(typesOf(peerB.messagesOn(channelTopic())), QList<int> {111}, kWait);
    QVERIFY(peerB.publish(p2pTopic(kUid), envelope(113, kPeerUid, {{QStringLiteral("classid"), kClassId}})));
    QTRY_COMPARE_WITH_TIMEOUT(log.entries(), (QStringList {"joined:7", "arrived:113"}), kWait);

    // B announces itself, and again at once: only the first 111 is answered now (the second waits for the end of
    // the interval), so a flood of joins from one sender cannot make every member publish a reply for each.
    log.clear();
    QVERIFY(peerB.publish(channelTopic(), envelope(111, kPeerUid, {{QStringLiteral("classid"), kClassId}})));
    QVERIFY(peerB.publish(channelTopic(), envelope(111, kPeerUid, {{QStringLiteral("classid"), kClassId}})));
    QTRY_COMPARE_WITH_TIMEOUT(log.entries(), (QStringList {"joined:7", "arrived:111", "arrived:111"}), kWait);
    // A message A sends to B after handling both: any second answer would have reached B before it.
    QVERIFY(sdk()->sendPeerMsg(kPeerUid, QString::fromUtf8(envelope(1, kUid, {}))) >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(typesOf(peerB.messagesOn(p2pTopic(kPeerUid))), (QList<int> {113, 1}), kWait);
    for (const auto &reply : peerB.messagesOn(p2pTopic(kPeerUid)).mid(0, 1)) {
        QCOMPARE(reply.qos, 1);
        const QJsonObject o = parseObject(reply.payload);
        QCOMPARE(o.value(QStringLiteral("type")).toInt(), 113);
        QCOMPARE(o.value(QStringLiteral("sender")).toString(), kUid);
        const QJsonObject data = o.value(QStringLiteral("data")).toObject();
        QCOMPARE(data.value(QStringLiteral("classid")).toString(), kClassId);
        QCOMPARE(data.value(QStringLiteral("supportAnimation")).toInt(), 1);
        QCOMPARE(data.value(QStringLiteral("award_version")).toInt(), 3);
    }

    // B leaves.
    log.clear();
    QVERIFY(peerB.publish(channelTopic(), envelope(112, kPeerUid, {{QStringLiteral("classid"), kClassId}})));
    QTRY_COMPARE_WITH_TIMEOUT(log.entries(), (QStringList {"left:7", "arrived:112"}), kWait);

    // A's own messages came back on the channel topic and were neither handled nor passed on.
    const QStringList seen = log.texts();
    for (const QString &text : seen)
        QVERIFY(!text.contains(QStringLiteral("\"sender\":\"42\"")));

    // A leaves: 112 on the channel, and after one unsubscribe it is no longer in the channel.
    peerB.clear();
    sdk()->leaveChannel();
    QTRY_COMPARE_WITH_TIMEOUT(typesOf(peerB.messagesOn(channelTopic())), QList<int> {112}, kWait);
    const MqttTestPeer::Message leave = peerB.messagesOn(channelTopic()).first();
    QCOMPARE(leave.qos, 1);
    QCOMPARE(parseObject(leave.payload).value(QStringLiteral("sender")).toString(), kUid);
    QCOMPARE(parseObject(leave.payload).value(QStringLiteral("data")).toObject(),
        (QJsonObject {{QStringLiteral("classid"), kClassId}}));
    QTRY_VERIFY_WITH_TIMEOUT(!sdk()->isInChannel(), kWait);

    // What still reaches the transport after the leave (queued before the unsubscribes were through) belongs to
    // the class left: B's announcement is neither answered nor handed on. Once joined again, it is.
    log.clear();
    peerB.clear();
    sdk()->slot_messageArrived(QString::fromUtf8(envelope(111, kPeerUid, {{QStringLiteral("classid"), kClassId}})));
    QVERIFY(log.entries().isEmpty());
    joinClass();
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(typesOf(peerB.messagesOn(channelTopic())), QList<int> {111}, kWait);
    sdk()->slot_messageArrived(QString::fromUtf8(envelope(111, kPeerUid, {{QStringLiteral("classid"), kClassId}})));
    QCOMPARE(log.entries(), (QStringList {"joined:7", "arrived:111"}));
    QTRY_COMPARE_WITH_TIMEOUT(typesOf(peerB.messagesOn(p2pTopic(kPeerUid))), QList<int> {113}, kWait);
}

// The client's own messages come back on the class topic: its presence, its leave and a command of its own are taken
// neither as a member's presence nor handed on to the window, whether the broker brings them back or they are handed
// straight to the transport.
void TestMqttImSdk::ownMessagesComeBackIgnored()
{
    MqttTestPeer peerB(QStringLiteral("client_student_7"));
    connectPeer(peerB, p2pTopic(kPeerUid));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(peerB.subscribe(channelTopic()));
    if (!logIn())
        return;
    SignalLog log(sdk());
    QSignalSpy announced(sdk(), &MqttImSdk::signal_channelUserAnnounced);
    joinClass();
    if (QTest::currentTestFailed())
        return;
    const QJsonObject classId {{QStringLiteral("classid"), kClassId}};
    const QList<QByteArray> own {envelope(111, kUid, classId), envelope(112, kUid, classId),
        envelope(301, kUid, {{QStringLiteral("classid"), kClassId}, {QStringLiteral("toPage"), 2}})};
    for (const QByteArray &text : own)
        QVERIFY(sdk()->sendChannelMsg(QString::fromUtf8(text)) > 0);
    // B has them all (after the presence of the join), and speaks only then: the broker brought them back to the
    // client before B's line.
    QTRY_COMPARE_WITH_TIMEOUT(typesOf(peerB.messagesOn(channelTopic())), (QList<int> {111, 111, 112, 301}), kWait);
    QVERIFY(peerB.publish(channelTopic(), envelope(1, kPeerUid, classId)));
    QTRY_COMPARE_WITH_TIMEOUT(log.entries(), QStringList(QStringLiteral("arrived:1")), kWait);
    QCOMPARE(announced.count(), 0);

    log.clear();
    for (const QByteArray &text : own)
        sdk()->slot_messageArrived(QString::fromUtf8(text));
    QCOMPARE(log.entries(), QStringList());
    QCOMPARE(announced.count(), 0);
}

void TestMqttImSdk::presenceReturnsArePaced()
{
    // The clock stands still: B comes and goes as often as it likes inside one interval.
    TestServices::clock().stop();
    const auto restore = qScopeGuard([] { TestServices::clock().followSystem(); });
    MqttTestPeer peerB(QStringLiteral("client_student_7"));
    if (!enterClass(&peerB, p2pTopic(kPeerUid)))
        return;
    QSignalSpy announced(sdk(), &MqttImSdk::signal_channelUserAnnounced);
    QSignalSpy arrived(sdk(), &MqttImSdk::signal_messageArrived);
    const QByteArray join = envelope(111, kPeerUid, {{QStringLiteral("classid"), kClassId}});
    const QByteArray leave = envelope(112, kPeerUid, {{QStringLiteral("classid"), kClassId}});

    // B joins, then leaves and comes back forty times, and stays: each return would ask every member for an
    // answer and the class for a catch-up.
    QVERIFY(peerB.publish(channelTopic(), join));
    const int rounds = 40;
    for (int i = 0; i < rounds; ++i) {
        QVERIFY(peerB.publish(channelTopic(), leave));
        QVERIFY(peerB.publish(channelTopic(), join));
    }
    QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), 1 + 2 * rounds, kWait);
    // A message A sends to B after handling them all: any further answer would have reached B before it.
    QVERIFY(sdk()->sendPeerMsg(kPeerUid, QString::fromUtf8(envelope(1, kUid, {}))) >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(typesOf(peerB.messagesOn(p2pTopic(kPeerUid))), (QList<int> {113, 1}), kWait);
    QCOMPARE(announced.count(), 1);

    // B is back since its last answer: it gets one more at the end of the interval, once for all its returns.
    TestServices::clock().advance(2000);
    QTRY_COMPARE_WITH_TIMEOUT(typesOf(peerB.messagesOn(p2pTopic(kPeerUid))), (QList<int> {113, 1, 113}), kWait);
    QCOMPARE(announced.count(), 2);

    // Gone again before its answer: none goes out for it.
    QVERIFY(peerB.publish(channelTopic(), leave));
    QVERIFY(peerB.publish(channelTopic(), join));
    QVERIFY(peerB.publish(channelTopic(), leave));
    QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), 4 + 2 * rounds, kWait);
    TestServices::clock().advance(2000);
    QVERIFY(sdk()->sendPeerMsg(kPeerUid, QString::fromUtf8(envelope(1, kUid, {}))) >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(typesOf(peerB.messagesOn(p2pTopic(kPeerUid))), (QList<int> {113, 1, 113, 1}), kWait);
    QCOMPARE(announced.count(), 2);

    // B joins and announces itself again without a leave in between, as a second connection of the same member
    // does when the first one's leave never comes: answered now, and again at the end of the interval, not
    // dropped (the newcomer knows nobody until it is answered).
    QVERIFY(peerB.publish(channelTopic(), join));
    QVERIFY(peerB.publish(channelTopic(), join));
    QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), 6 + 2 * rounds, kWait);
    QVERIFY(sdk()->sendPeerMsg(kPeerUid, QString::fromUtf8(envelope(1, kUid, {}))) >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(
        typesOf(peerB.messagesOn(p2pTopic(kPeerUid))), (QList<int> {113, 1, 113, 1, 113, 1}), kWait);
    QCOMPARE(announced.count(), 3);
    TestServices::clock().advance(2000);
    QTRY_COMPARE_WITH_TIMEOUT(
        typesOf(peerB.messagesOn(p2pTopic(kPeerUid))), (QList<int> {113, 1, 113, 1, 113, 1, 113}), kWait);
    QCOMPARE(announced.count(), 4);
}

// More members announcing themselves within one interval than the pacer keeps (invented ids, a flood): the ones
// beyond it are not answered, and the log says so instead of promising a later answer.
void TestMqttImSdk::presenceBeyondTheTableIsSaidDropped()
{
    TestServices::clock().stop();
    const auto restore = qScopeGuard([] { TestServices::clock().followSystem(); });
    if (!enterClass())
        return;
    m_capture->clear();
    QSignalSpy arrived(sdk(), &MqttImSdk::signal_messageArrived);
    const QJsonObject data {{QStringLiteral("classid"), kClassId}};
    const int kept = 256; // the members the pacer remembers
    const int members = kept + 1;
    for (int i = 0; i < members; ++i) {
        const QString uid = QString::number(900000 + i);
        sdk()->queueArrival(channelTopic(), QString::fromUtf8(envelope(111, uid, data)));
    }
    QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), members, kWait);
    QVERIFY(m_capture->hasMessage(QtWarningMsg,
        QStringLiteral("presence of %1 not answered: %2 members were answered within the last 2000 ms, as many as "
                       "are kept")
            .arg(900000 + members - 1)
            .arg(kept)));
    QVERIFY(!m_capture->contains(QStringLiteral("answered at the end of its interval")));
}

void TestMqttImSdk::arrivals_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("replyTopics");

    const QJsonObject data {{QStringLiteral("classid"), kClassId}};
    QTest::newRow("111 from a member") << envelope(111, kPeerUid, data) << QStringList {"joined:7", "arrived:111"}
                                       << QStringList {p2pTopic(kPeerUid)};
    QTest::newRow("113 from a member") << envelope(113, kPeerUid, data) << QStringList {"joined:7", "arrived:113"}
                                       << QStringList();
    QTest::newRow("112 from a member") << envelope(112, kPeerUid, data) << QStringList {"left:7", "arrived:112"}
                                       << QStringList();
    QTest::newRow("another type") << envelope(300, kPeerUid, data) << QStringList {"arrived:300"} << QStringList();
    QTest::newRow("own 111 echo") << envelope(111, kUid, data) << QStringList() << QStringList();
    QTest::newRow("own chat echo") << envelope(1, kUid, data) << QStringList() << QStringList();
    QTest::newRow("not JSON") << QByteArray("{\"type\":111,") << QStringList {"arrived:0"} << QStringList();
    QTest::newRow("JSON array") << QByteArray("[111,\"7\"]") << QStringList {"arrived:0"} << QStringList();
    QTest::newRow("empty") << QByteArray() << QStringList {"arrived:0"} << QStringList();
    // A sender that is no plain user id reaches neither presence nor the dispatcher; one that would change the reply
    // topic (it becomes a level of it) never gets that far either.
    QTest::newRow("111 without sender") << envelope(111, QString(), data) << QStringList() << QStringList();
    QTest::newRow("111 from sender with '/'")
        << envelope(111, QStringLiteral("7/channel/900/message/x"), data) << QStringList() << QStringList();
    QTest::newRow("111 from sender '#'") << envelope(111, QStringLiteral("#"), data) << QStringList() << QStringList();
    QTest::newRow("111 from sender with '+'")
        << envelope(111, QStringLiteral("+"), data) << QStringList() << QStringList();
    QTest::newRow("112 from a member and an escaped NUL")
        << envelope(112, kPeerUid + QChar(0), data) << QStringList() << QStringList();
    // Padded with spaces after the JSON: the size alone decides.
    const QByteArray join = envelope(111, kPeerUid, data);
    QTest::newRow("111 at the size limit")
        << join + QByteArray(ImMsgParsing::kMaxMessageSize - join.size(), ' ')
        << QStringList {"joined:7", "arrived:111"} << QStringList {p2pTopic(kPeerUid)};
    QTest::newRow("111 over the size limit")
        << join + QByteArray(ImMsgParsing::kMaxMessageSize + 1 - join.size(), ' ') << QStringList() << QStringList();
}

void TestMqttImSdk::arrivals()
{
    QFETCH(QByteArray, payload);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, replyTopics);

    MqttTestPeer peer(QStringLiteral("client_student_7"));
    if (!enterClass(&peer, QStringLiteral("tp/pelto/signal/p2p/#")))
        return;

    SignalLog log(sdk());
    QVERIFY(peer.publish(channelTopic(), payload));
    // Arrivals are handled in order: once this marker is passed on, the row's message was handled.
    QVERIFY(peer.publish(channelTopic(), envelope(300, kMarker)));
    QTRY_VERIFY_WITH_TIMEOUT(!log.texts().isEmpty() && log.texts().last().contains("\"sender\":\"9999\""), kWait);
    QStringList entries = log.entries();
    entries.removeLast();
    QCOMPARE(entries, expected);

    // Replies, if any, were published before this probe from the same client.
    QVERIFY(sdk()->sendPeerMsg(QStringLiteral("probe"), QStringLiteral("probe")) > 0);
    QTRY_COMPARE_WITH_TIMEOUT(peer.messagesOn(p2pTopic(QStringLiteral("probe"))).size(), 1, kWait);
    QStringList topics;
    for (const auto &m : peer.messages()) {
        if (m.topic != p2pTopic(QStringLiteral("probe")))
            topics << m.topic;
    }
    QCOMPARE(topics, replyTopics);
}

void TestMqttImSdk::lastWill_data()
{
    QTest::addColumn<bool>("cut");
    QTest::newRow("connection dropped without DISCONNECT") << true;
    QTest::newRow("orderly logout") << false;
}

void TestMqttImSdk::lastWill()
{
    QFETCH(bool, cut);

    MqttTestPeer peer(QStringLiteral("observer"));
    connectPeer(peer, channelTopic());
    if (QTest::currentTestFailed())
        return;

    // The transport reaches the broker through a relay that can break the path.
    TcpRelay relay(QHostAddress::LocalHost, m_broker->port());
    QVERIFY(relay.listen());
    loginToBroker(QStringLiteral("tcp://127.0.0.1:%1").arg(relay.port()));
    if (QTest::currentTestFailed())
        return;

    QSignalSpy lost(sdk(), &MqttImSdk::signal_connectionLost);
    if (cut) {
        relay.cutAll();
        QTRY_COMPARE_WITH_TIMEOUT(peer.messagesOn(channelTopic()).size(), 1, kWait);
        const MqttTestPeer::Message will = peer.messagesOn(channelTopic()).first();
        QCOMPARE(will.qos, 0);
        QCOMPARE(will.retained, false);
        const QJsonObject o = parseObject(will.payload);
        QCOMPARE(o.value(QStringLiteral("type")).toInt(), 112);
        QCOMPARE(o.value(QStringLiteral("sender")).toString(), kUid);
        QCOMPARE(o.value(QStringLiteral("data")).toObject(), (QJsonObject {{QStringLiteral("classid"), kClassId}}));
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, kWait);
        QVERIFY(!sdk()->isConnected());
    } else {
        QSignalSpy loggedOut(sdk(), &MqttImSdk::signal_logoutSuccess);
        sdk()->logout();
        QTRY_COMPARE_WITH_TIMEOUT(loggedOut.count(), 1, kWait);
        QCOMPARE(loggedOut.first().at(0).toString(), kUid);
        QTRY_COMPARE_WITH_TIMEOUT(relay.connectionCount(), 0, kWait);
        // Anything the broker published for the closed connection came before this marker.
        QVERIFY(peer.publish(channelTopic(), "marker"));
        QTRY_COMPARE_WITH_TIMEOUT(peer.messagesOn(channelTopic()).size(), 1, kWait);
        QCOMPARE(peer.messagesOn(channelTopic()).first().payload, QByteArray("marker"));
        QCOMPARE(lost.count(), 0);
    }
}

void TestMqttImSdk::loginDuringLogout_data()
{
    QTest::addColumn<QString>("cookie");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("deferred login succeeds") << kCookie << "loginSuccess";
    // The connect that runs after the logout uses the password of the login call that waited.
    QTest::newRow("deferred login with a stale cookie") << "sess-stale"
                                                        << "loginFailure:135";
}

void TestMqttImSdk::loginDuringLogout()
{
    QFETCH(QString, cookie);
    QFETCH(QString, outcome);

    MosquittoBroker guarded;
    guarded.addUser(QStringLiteral("username_student_42"), kCookie);
    QVERIFY2(guarded.start(), qPrintable(guarded.errorString()));
    loginToBroker(guarded.uri());
    if (QTest::currentTestFailed())
        return;

    SignalLog log(sdk());
    sdk()->logout();
    sdk()->login(kClassId, kUid, cookie);
    QTRY_COMPARE_WITH_TIMEOUT(log.entries().size(), 2, kWait);
    QCOMPARE(log.entries(), (QStringList {"logoutSuccess", outcome}));
    // Two connects reached the broker: the first login's and the deferred one.
    const QString brokerLog = guarded.log();
    QCOMPARE(countOf(brokerLog, QStringLiteral("as client_student_42 ("))
            + countOf(brokerLog, QStringLiteral("not authorised.")),
        2);
}

void TestMqttImSdk::connectFailureDuringLogout()
{
    const QString other = QStringLiteral("tcp://127.0.0.1:1");
    pointAt({m_broker->uri(), other});
    sdk()->init(kUid);
    QSignalSpy ok(sdk(), &MqttImSdk::signal_loginSuccess);
    sdk()->login(kClassId, kUid, kCookie);
    QTRY_COMPARE_WITH_TIMEOUT(ok.count(), 1, kWait);

    SignalLog log(sdk());
    sdk()->logout();
    sdk()->login(kClassId, kUid, kCookie);
    // A connect failure reported while the logout runs: the broker stays, the waiting login is dropped.
    sdk()->slot_loginFailure(7, QStringLiteral("late"));
    QCOMPARE(GlobalDataMgr::instance()->curMqttIndex(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(log.entries(), (QStringList {"loginFailure:7", "logoutSuccess"}), kWait);
    // The logout success would have run a deferred connect before it was passed on.
    QCOMPARE(countOf(m_capture->text(), QStringLiteral("newMqtt: start loginImpl")), 1);
    QVERIFY(!sdk()->isConnected());
}

void TestMqttImSdk::deferredLoginAfterLogoutFailure()
{
    if (!logIn())
        return;

    SignalLog log(sdk());
    QSignalSpy logoutFailed(sdk(), &MqttImSdk::signal_logoutFailure);
    sdk()->logout();
    sdk()->login(kClassId, kUid, kCookie);
    // Waits for the logout: no connect yet.
    QCOMPARE(countOf(m_capture->text(), QStringLiteral("newMqtt: start loginImpl")), 1);
    // The library reports the running logout as failed, later: the waiting login runs then, once.
    sdk()->slot_logoutFailure(14, QStringLiteral("late"));
    QCOMPARE(logoutFailed.count(), 1);
    QCOMPARE(countOf(m_capture->text(), QStringLiteral("newMqtt: start loginImpl")), 2);
    QTRY_VERIFY_WITH_TIMEOUT(
        log.entries().contains(QStringLiteral("loginSuccess")) || !log.entries().filter("loginFailure").isEmpty(),
        kWait);
    QCOMPARE(countOf(m_capture->text(), QStringLiteral("newMqtt: start loginImpl")), 2);
    QVERIFY(m_capture->contains(QStringLiteral("connectMqtt: logout failure, code:14, msg:late")));
}

void TestMqttImSdk::overlappingJoinsKeepTheirTopics()
{
    const QString otherClass = QStringLiteral("901");
    MqttTestPeer peer(QStringLiteral("observer"));
    connectPeer(peer, channelTopic());
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(peer.subscribe(channelTopic(otherClass)), qPrintable(peer.errorString()));
    if (!logIn())
        return;

    // The second join is asked for before the first one's outcomes arrive.
    QSignalSpy joined(sdk(), &MqttImSdk::signal_joinChannelSuccess);
    sdk()->joinChannel(kClassId, kUid);
    sdk()->joinChannel(otherClass, kUid);
    QTRY_COMPARE_WITH_TIMEOUT(joined.count(), 4, kWait);
    QVERIFY(sdk()->isInChannel());

    // One presence, on the class that was joined last; the outcomes of the first join set nothing.
    QVERIFY(sdk()->sendChannelMsg(QStringLiteral("marker")) > 0);
    QTRY_VERIFY_WITH_TIMEOUT(!peer.messagesOn(channelTopic(otherClass)).isEmpty()
            && peer.messagesOn(channelTopic(otherClass)).last().payload == "marker",
        kWait);
    QCOMPARE(typesOf(peer.messagesOn(channelTopic(otherClass))).count(111), 1);
    QCOMPARE(typesOf(peer.messagesOn(channelTopic())).count(111), 0);
}

void TestMqttImSdk::secondLoginWhileConnecting()
{
    MqttTestPeer peer(QStringLiteral("observer"));
    connectPeer(peer, channelTopic());
    if (QTest::currentTestFailed())
        return;

    const int connectsBefore = countOf(m_broker->log(), QStringLiteral("as client_student_42 ("));
    pointAt({m_broker->uri()});
    sdk()->init(kUid);
    SignalLog log(sdk());
    sdk()->login(kClassId, kUid, kCookie);
    sdk()->login(kClassId, kUid, kCookie);
    QTRY_COMPARE_WITH_TIMEOUT(log.entries(), QStringList {"loginSuccess"}, kWait);

    // One round trip later no second connect has reached the broker.
    QVERIFY(sdk()->sendChannelMsg(QStringLiteral("marker")) > 0);
    QTRY_COMPARE_WITH_TIMEOUT(peer.messagesOn(channelTopic()).size(), 1, kWait);
    QCOMPARE(countOf(m_broker->log(), QStringLiteral("as client_student_42 (")), connectsBefore + 1);
    QCOMPARE(log.entries(), QStringList {"loginSuccess"});
}

void TestMqttImSdk::refusedConnect_data()
{
    QTest::addColumn<QStringList>("brokers");
    QTest::addColumn<bool>("initialise");
    QTest::newRow("no broker listed") << QStringList() << true;
    QTest::newRow("unknown scheme") << QStringList {QStringLiteral("gopher://127.0.0.1:1883")} << true;
    QTest::newRow("never initialised") << QStringList() << false;
}

void TestMqttImSdk::refusedConnect()
{
    QFETCH(QStringList, brokers);
    QFETCH(bool, initialise);

    pointAt(brokers);
    if (initialise)
        sdk()->init(kUid);
    QSignalSpy failed(sdk(), &MqttImSdk::signal_loginFailure);
    sdk()->login(kClassId, kUid, kCookie);
    // Reported after the call returns, as a real connect failure would be.
    QCOMPARE(failed.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, kWait);

    // The class window's reconnect: the flags let the next login through.
    loginToBroker(m_broker->uri());
}

void TestMqttImSdk::refusedDisconnectDefersNothing()
{
    pointAt({m_broker->uri()});
    sdk()->init(kUid);
    SignalLog log(sdk());
    QSignalSpy logoutFailed(sdk(), &MqttImSdk::signal_logoutFailure);
    // Not connected: the library refuses the disconnect at once.
    sdk()->logout();
    QTRY_COMPARE_WITH_TIMEOUT(logoutFailed.count(), 1, kWait);
    sdk()->login(kClassId, kUid, kCookie);
    QTRY_COMPARE_WITH_TIMEOUT(log.entries(), QStringList {"loginSuccess"}, kWait);
}

void TestMqttImSdk::brokerRotation()
{
    // A loopback port that nothing listens on.
    quint16 deadPort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        deadPort = probe.serverPort();
    }
    const QString dead = QStringLiteral("tcp://127.0.0.1:%1").arg(deadPort);
    pointAt({dead, m_broker->uri()});
    QCOMPARE(GlobalDataMgr::instance()->currentMqttAddr(), dead);

    sdk()->init(kUid);
    QSignalSpy failed(sdk(), &MqttImSdk::signal_loginFailure);
    sdk()->login(kClassId, kUid, kCookie);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, kWait);
    QCOMPARE(GlobalDataMgr::instance()->curMqttIndex(), 1);

    // The class window rebuilds the client, which takes the next broker, and remembers it.
    sdk()->destroyClient();
    QSignalSpy ok(sdk(), &MqttImSdk::signal_loginSuccess);
    sdk()->init(kUid);
    sdk()->login(kClassId, kUid, kCookie);
    QTRY_COMPARE_WITH_TIMEOUT(ok.count(), 1, kWait);
    QCOMPARE(ConfigFile::getValue(ConfigKeys::kMqttAddr).toString(), m_broker->uri());
}

void TestMqttImSdk::sends_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("topic");
    QTest::newRow("channel") << "channel" << channelTopic();
    QTest::newRow("peer 7 in class 900") << "peer" << QStringLiteral("tp/pelto/signal/p2p/7/channel/900");
    QTest::newRow("server") << "server" << QStringLiteral("tp/pelto/signal/server");
    QTest::newRow("engine switch reply") << "rtcChange" << QStringLiteral("tp/pelto/signal/server/rtc/change/42");
}

void TestMqttImSdk::sends()
{
    QFETCH(QString, kind);
    QFETCH(QString, topic);

    MqttTestPeer peer(QStringLiteral("observer"));
    if (!logIn(&peer, QStringLiteral("tp/pelto/signal/#")))
        return;
    // The stored class and user come from the login; no join is needed to send.
    QSignalSpy sent(sdk(), &MqttImSdk::signal_sendMsgSuccess);
    // A typed text with a mobile number and an address: sent as typed, logged masked.
    const QString text = QString::fromUtf8(
        envelope(3, kUid, {{QStringLiteral("text"), QStringLiteral("你好 \"x\" 15500000001 mia.parent@example.com")}}));
    m_capture->clear();
    int token = -1;
    if (kind == QLatin1String("channel"))
        token = sdk()->sendChannelMsg(text);
    else if (kind == QLatin1String("peer"))
        token = sdk()->sendPeerMsg(kPeerUid, text);
    else if (kind == QLatin1String("server"))
        token = sdk()->sendServerMsg(text);
    else
        token = sdk()->sendRtcChangeMsg(text);
    QVERIFY(token > 0);

    QTRY_COMPARE_WITH_TIMEOUT(peer.messages().size(), 1, kWait);
    const MqttTestPeer::Message m = peer.messages().first();
    QCOMPARE(m.topic, topic);
    QCOMPARE(m.payload, text.toUtf8());
    QCOMPARE(m.qos, 1);
    QCOMPARE(m.retained, false);
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 1, kWait);
    QCOMPARE(sent.first().at(0).toInt(), token);
    QVERIFY2(m_capture->contains(QStringLiteral("155****0001")), qPrintable(m_capture->text()));
    QVERIFY2(!m_capture->contains(QStringLiteral("15500000001")), qPrintable(m_capture->text()));
    QVERIFY2(!m_capture->contains(QStringLiteral("mia.parent")), qPrintable(m_capture->text()));
}

void TestMqttImSdk::heartbeat_data()
{
    QTest::addColumn<bool>("student");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("src");
    QTest::newRow("student build") << true << "12" << 1;
    QTest::newRow("teacher build") << false << "13" << 0;
}

void TestMqttImSdk::heartbeat()
{
    QFETCH(bool, student);
    QFETCH(QString, source);
    QFETCH(int, src);

    useRole(m_tmp.path(), student, kUid, SignedIn::Own);
    const QString heartbeatTopic = QStringLiteral("tp/pelto/signal/user/heartbeat");
    MqttTestPeer peer(QStringLiteral("observer"));
    if (!logIn(&peer, heartbeatTopic))
        return;

    const qint64 offset = 86400000;
    DottingLog::instance()->setTimeOffset(offset);
    const qint64 before = QDateTime::currentMSecsSinceEpoch() + offset;
    QVERIFY(sdk()->sendTchClassDuration(1800) > 0);
    const qint64 after = QDateTime::currentMSecsSinceEpoch() + offset;

    QTRY_COMPARE_WITH_TIMEOUT(peer.messagesOn(heartbeatTopic).size(), 1, kWait);
    const MqttTestPeer::Message m = peer.messagesOn(heartbeatTopic).first();
    QCOMPARE(m.qos, 1);
    const QJsonObject o = parseObject(m.payload);
    QCOMPARE(o.value(QStringLiteral("type")).toInt(), 630);
    QCOMPARE(o.value(QStringLiteral("sender")).toString(), kUid);
    QCOMPARE(o.value(QStringLiteral("src")).toInt(), src);
    const QJsonObject data = o.value(QStringLiteral("data")).toObject();
    QCOMPARE(data.value(QStringLiteral("user_id")).toString(), kUid);
    QCOMPARE(data.value(QStringLiteral("class_id")).toString(), kClassId);
    QCOMPARE(data.value(QStringLiteral("source")).toString(), source);
    QCOMPARE(data.value(QStringLiteral("duration")).toInt(), 1800);
    QVERIFY(data.value(QStringLiteral("timestamp")).isString());
    const qint64 timestamp = data.value(QStringLiteral("timestamp")).toString().toLongLong();
    QVERIFY(timestamp >= before && timestamp <= after);
}

void TestMqttImSdk::brokerLossAndRelogin()
{
    if (!enterClass())
        return;

    QSignalSpy lost(sdk(), &MqttImSdk::signal_connectionLost);
    m_broker->stop();
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, kWait);

    // The class window's reconnect while the broker is still away fails...
    QSignalSpy failed(sdk(), &MqttImSdk::signal_loginFailure);
    sdk()->destroyClient();
    sdk()->init(kUid);
    sdk()->login(kClassId, kUid, kCookie);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, kWait);

    // ...and the next one, after the broker is back, logs in and rejoins the class.
    QVERIFY2(m_broker->start(), qPrintable(m_broker->errorString()));
    MqttTestPeer peer(QStringLiteral("observer"));
    connectPeer(peer, channelTopic());
    if (QTest::currentTestFailed())
        return;
    sdk()->destroyClient();
    if (!logIn())
        return;
    joinClass();
    QTRY_COMPARE_WITH_TIMEOUT(typesOf(peer.messagesOn(channelTopic())), QList<int> {111}, kWait);
}

// A long stroke, or a newcomer's catch-up behind it, is sent in one go: the library is handed a window of it at a
// time and the rest follow as the broker answers, in order, each send answered once; past the room to wait in, a
// send is refused at once.
void TestMqttImSdk::burstsWaitTheirTurnInOrder()
{
    const QString topic = p2pTopic(kPeerUid);
    MqttTestPeer peer(QStringLiteral("observer"));
    if (!logIn(&peer, topic))
        return;
    QSignalSpy sent(sdk(), &MqttImSdk::signal_sendMsgSuccess);
    QSignalSpy failed(sdk(), &MqttImSdk::signal_sendMsgFailure);
    const int burst = MqttImSdk::kInFlightWindow + MqttImSdk::kMaxQueuedPublishes;
    QVector<int> tokens;
    int number = 0;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < burst; ++i) {
            const int token = sdk()->sendPeerMsg(kPeerUid, QString::number(++number));
            QVERIFY2(token > 0, qPrintable(QStringLiteral("send %1 refused").arg(number)));
            tokens << token;
        }
        QVERIFY(sdk()->waitingPublishes() > 0);
        QTRY_COMPARE_WITH_TIMEOUT(sent.count(), tokens.size(), kWait);
        QCOMPARE(sdk()->waitingPublishes(), 0);
    }
    QTRY_COMPARE_WITH_TIMEOUT(peer.messagesOn(topic).size(), number, kWait);
    QList<QByteArray> payloads;
    for (const MqttTestPeer::Message &m : peer.messagesOn(topic))
        payloads << m.payload;
    QList<QByteArray> expected;
    for (int i = 1; i <= number; ++i)
        expected << QByteArray::number(i);
    QCOMPARE(payloads, expected);
    QList<int> answered;
    for (const QList<QVariant> &args : qAsConst(sent))
        answered << args.at(0).toInt();
    QCOMPARE(answered, tokens.toList());
    QCOMPARE(failed.count(), 0);

    // One more than fits is refused, with one line however many follow.
    m_capture->clear();
    for (int i = 0; i < burst; ++i)
        QVERIFY(sdk()->sendPeerMsg(kPeerUid, QStringLiteral("again")) > 0);
    for (int i = 0; i < 50; ++i)
        QCOMPARE(sdk()->sendPeerMsg(kPeerUid, QStringLiteral("too many")), -1);
    const int refusedLines = int(m_capture->messages().filter(QStringLiteral("send refused")).size());
    QVERIFY2(refusedLines >= 1 && refusedLines <= 2 * LogSummary::kFullLinesPerSecond, qPrintable(m_capture->text()));
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), tokens.size() + burst, kWait);
}

// The broker goes away with sends in flight and waiting: each is answered, as sent or as failed, exactly once, and
// the next connection sends from an empty queue.
void TestMqttImSdk::aLostConnectionAnswersEverySend()
{
    if (!logIn())
        return;
    QSignalSpy sent(sdk(), &MqttImSdk::signal_sendMsgSuccess);
    QSignalSpy failed(sdk(), &MqttImSdk::signal_sendMsgFailure);
    QSignalSpy lost(sdk(), &MqttImSdk::signal_connectionLost);
    QSet<int> tokens;
    for (int i = 0; i < 1000; ++i)
        tokens.insert(sdk()->sendPeerMsg(kPeerUid, QString::number(i)));
    QCOMPARE(tokens.size(), 1000);
    m_broker->stop();
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(sent.count() + failed.count(), 1000, kWait);
    QSet<int> answered;
    for (const QList<QVariant> &args : qAsConst(sent))
        answered.insert(args.at(0).toInt());
    for (const QList<QVariant> &args : qAsConst(failed))
        answered.insert(args.at(0).toInt());
    QCOMPARE(answered, tokens);
    QCOMPARE(sdk()->waitingPublishes(), 0);

    QVERIFY2(m_broker->start(), qPrintable(m_broker->errorString()));
    sdk()->destroyClient();
    if (!logIn())
        return;
    sent.clear();
    const int token = sdk()->sendPeerMsg(kPeerUid, QStringLiteral("after"));
    QVERIFY(token > 0);
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 1, kWait);
    QCOMPARE(sent.first().at(0).toInt(), token);
}

void TestMqttImSdk::replacedByAnotherDevice_data()
{
    // How the connection ends, and the reconnect the class window would make after a loss: with the program's
    // cookie, or with a new one (a new sign-in); -1: none. What the transport reports: kicked (the class closes, no
    // reconnect follows) or lost / failed (the class window connects again).
    QTest::addColumn<int>("firstAnswer");
    QTest::addColumn<int>("brokerDisconnect"); // 0: the broker closes the connection without a word
    QTest::addColumn<QString>("reconnectCookie");
    QTest::addColumn<int>("reconnectAnswer");
    QTest::addColumn<int>("kicked");
    QTest::addColumn<int>("lost");
    QTest::addColumn<int>("failed");
    const QString none;
    const int taken = MQTTREASONCODE_SESSION_TAKEN_OVER;
    const int refused = MQTTREASONCODE_NOT_AUTHORIZED;
    const int badPassword = MQTTREASONCODE_BAD_USER_NAME_OR_PASSWORD;
    QTest::newRow("the broker says another connection took the session over")
        << 0 << taken << none << -1 << 1 << 0 << 0;
    QTest::newRow("the broker shuts down")
        << 0 << int(MQTTREASONCODE_SERVER_SHUTTING_DOWN) << none << -1 << 0 << 1 << 0;
    // A refusal proves nothing: a broker restarted before it read its users refuses everybody.
    QTest::newRow("closed, then the session it was connected with refused")
        << 0 << 0 << kCookie << refused << 0 << 1 << 1;
    QTest::newRow("closed, then its password refused") << 0 << 0 << kCookie << badPassword << 0 << 1 << 1;
    QTest::newRow("closed, then taken back") << 0 << 0 << kCookie << 0 << 0 << 1 << 0;
    QTest::newRow("closed, then a new sign-in's session refused")
        << 0 << 0 << QStringLiteral("sess-new-sign-in") << refused << 0 << 1 << 1;
    QTest::newRow("refused at the first connect") << refused << -1 << none << -1 << 0 << 0 << 1;
}

void TestMqttImSdk::replacedByAnotherDevice()
{
    QFETCH(int, firstAnswer);
    QFETCH(int, brokerDisconnect);
    QFETCH(QString, reconnectCookie);
    QFETCH(int, reconnectAnswer);
    QFETCH(int, kicked);
    QFETCH(int, lost);
    QFETCH(int, failed);

    ScriptedBroker broker;
    broker.answerNext({firstAnswer, reconnectAnswer});
    // A second broker listed: a refusal moves on to it, the broker's word that the session is over does not.
    const QString second = QStringLiteral("tcp://127.0.0.1:1");
    pointAt({broker.uri(), second});
    QSignalSpy kickedSpy(sdk(), &MqttImSdk::signal_onKicked);
    QSignalSpy lostSpy(sdk(), &MqttImSdk::signal_connectionLost);
    QSignalSpy failedSpy(sdk(), &MqttImSdk::signal_loginFailure);
    QSignalSpy ok(sdk(), &MqttImSdk::signal_loginSuccess);
    sdk()->init(kUid);
    sdk()->login(kClassId, kUid, kCookie);
    QTRY_VERIFY_WITH_TIMEOUT(ok.count() + failedSpy.count() > 0, kWait);
    if (brokerDisconnect > 0)
        broker.disconnectAll(brokerDisconnect);
    else if (brokerDisconnect == 0)
        broker.closeAll();
    if (brokerDisconnect >= 0)
        QTRY_COMPARE_WITH_TIMEOUT(kickedSpy.count() + lostSpy.count(), 1, kWait);
    if (!reconnectCookie.isEmpty()) {
        const int before = ok.count() + failedSpy.count() + kickedSpy.count();
        sdk()->destroyClient();
        sdk()->init(kUid);
        sdk()->login(kClassId, kUid, reconnectCookie);
        QTRY_VERIFY_WITH_TIMEOUT(ok.count() + failedSpy.count() + kickedSpy.count() > before, kWait);
    }
    QCOMPARE(kickedSpy.count(), kicked);
    QCOMPARE(lostSpy.count(), lost);
    QCOMPARE(failedSpy.count(), failed);
    if (failed > 0) {
        QCOMPARE(failedSpy.first().at(0).toInt(), reconnectCookie.isEmpty() ? firstAnswer : reconnectAnswer);
        QCOMPARE(GlobalDataMgr::instance()->currentMqttAddr(), second);
        QCOMPARE(sdk()->connectRefusals(), 1);
    }
    if (kicked > 0)
        QCOMPARE(GlobalDataMgr::instance()->currentMqttAddr(), broker.uri());
    QCOMPARE(broker.connects(), reconnectCookie.isEmpty() ? 1 : 2);
}

void TestMqttImSdk::endedByTheBroker_data()
{
    // The broker says "administrative action" both when another sign-in's connection replaced this one and when the
    // API server ended the session. What the API server answers a call with the session (how, its HTTP status and
    // body), what the broker answers the connect that follows a standing session (-1: none may follow), and what
    // the transport then reports: kicked (another device), ended (the server ended the session; both close the
    // class, no reconnect follows), lost (the class window connects again) or back (the broker let the session in
    // again, and the class goes on).
    QTest::addColumn<QString>("how"); // "json", "text", "drop", "hang" or "garbage"
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("confirmAnswer");
    QTest::addColumn<int>("kicked");
    QTest::addColumn<int>("ended");
    QTest::addColumn<int>("lost");
    QTest::addColumn<int>("back");
    const QByteArray classInfo = R"({"errorCode":200,"errorMsg":"","data":{"class_id":"900"}})";
    const int keptOut = MQTTREASONCODE_NOT_AUTHORIZED;
    QTest::newRow("the session stands, and the broker keeps it out for another device")
        << "json" << 200 << classInfo << keptOut << 1 << 0 << 0 << 0;
    QTest::newRow("the session stands, and the broker keeps it out as a bad password")
        << "json" << 200 << classInfo << int(MQTTREASONCODE_BAD_USER_NAME_OR_PASSWORD) << 1 << 0 << 0 << 0;
    QTest::newRow("the session stands, and the broker lets it in again (the same session)")
        << "json" << 200 << classInfo << 0 << 0 << 0 << 0 << 1;
    QTest::newRow("the session stands, and the broker is busy")
        << "json" << 200 << classInfo << int(MQTTREASONCODE_SERVER_BUSY) << 0 << 0 << 1 << 0;
    QTest::newRow("a success without the class")
        << "json" << 200 << QByteArray(R"({"errorCode":200,"errorMsg":""})") << -1 << 0 << 0 << 1 << 0;
    QTest::newRow("the server ended the session (401)")
        << "json" << 200 << QByteArray(R"({"errorCode":401,"errorMsg":"please log in"})") << -1 << 0 << 1 << 0 << 0;
    QTest::newRow("a class it does not find (404)")
        << "json" << 200 << QByteArray(R"({"errorCode":404,"errorMsg":"no such class"})") << -1 << 0 << 0 << 1 << 0;
    QTest::newRow("a server error (500)")
        << "json" << 200 << QByteArray(R"({"errorCode":500,"errorMsg":"error"})") << -1 << 0 << 0 << 1 << 0;
    QTest::newRow("an HTTP 500 page") << "text" << 500 << QByteArray("<html>Internal Server Error</html>") << -1 << 0
                                      << 0 << 1 << 0;
    QTest::newRow("a page that is not the service's answer")
        << "text" << 200 << QByteArray("<html>Welcome to the hotel network</html>") << -1 << 0 << 0 << 1 << 0;
    QTest::newRow("bytes that are not HTTP") << "garbage" << 0 << QByteArray() << -1 << 0 << 0 << 1 << 0;
    QTest::newRow("the call dropped") << "drop" << 0 << QByteArray() << -1 << 0 << 0 << 1 << 0;
    QTest::newRow("no answer at all (the call times out)") << "hang" << 0 << QByteArray() << -1 << 0 << 0 << 1 << 0;
}

void TestMqttImSdk::endedByTheBroker()
{
    QFETCH(QString, how);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, confirmAnswer);
    QFETCH(int, kicked);
    QFETCH(int, ended);
    QFETCH(int, lost);
    QFETCH(int, back);

    // A develop build pointed at a stand-in API server and at the scripted broker.
    QSignalSpy doubt(sdk(), &MqttImSdk::signal_linkInDoubt);
    LocalHttpServer api(pelto::test::serverCertificate(), pelto::test::serverKey());
    QList<QPair<QString, QByteArray>> asked;
    int doubtWhenAsked = -1;
    api.setFallback([&](const HttpRecordedRequest &request) {
        asked << qMakePair(request.path, request.cookie("PHPSESSID"));
        doubtWhenAsked = doubt.count();
        if (how == QLatin1String("drop"))
            return HttpCannedAnswer::drop();
        if (how == QLatin1String("hang"))
            return HttpCannedAnswer::hang();
        if (how == QLatin1String("garbage"))
            return HttpCannedAnswer::garbage();
        return how == QLatin1String("json") ? HttpCannedAnswer::json(body, status)
                                            : HttpCannedAnswer::text(body, status);
    });
    ScriptedBroker broker;
    broker.answerNext({0, qMax(confirmAnswer, 0)});
    TestDevConfig::pointAt(api.baseUrl());
    TestDevConfig::setDevConfigValue(QStringLiteral("mqtt"), broker.uri());
    HttpMgr::instance()->init();
    // The session's cookie, as the login left it in the jar.
    QNetworkCookie session("PHPSESSID", kCookie.toLatin1());
    session.setDomain(QStringLiteral("127.0.0.1"));
    QVERIFY(HttpMgr::instance()->networkAccessManager()->cookieJar()->insertCookie(session));
    const auto apiGone = qScopeGuard([] {
        TestServices::reset<HttpMgr>();
        TestDevConfig::reset();
    });
    QSignalSpy kickedSpy(sdk(), &MqttImSdk::signal_onKicked);
    QSignalSpy endedSpy(sdk(), &MqttImSdk::signal_sessionEnded);
    QSignalSpy lostSpy(sdk(), &MqttImSdk::signal_connectionLost);
    QSignalSpy ok(sdk(), &MqttImSdk::signal_loginSuccess);
    QSignalSpy failed(sdk(), &MqttImSdk::signal_loginFailure);
    sdk()->init(kUid);
    sdk()->login(kClassId, kUid, kCookie);
    QTRY_COMPARE_WITH_TIMEOUT(ok.count(), 1, kWait);

    broker.disconnectAll(MQTTREASONCODE_ADMINISTRATIVE_ACTION);
    // The class is cut off at once, before the API server is even asked; nothing is reported lost while it asks.
    QTRY_COMPARE_WITH_TIMEOUT(doubt.count(), 1, kWait);
    // Asked once; Qt's HTTP layer may ask again by itself when the answer was no HTTP at all or the connection
    // closed without one.
    QTRY_VERIFY_WITH_TIMEOUT(!asked.isEmpty(), kWait);
    if (how != QLatin1String("garbage") && how != QLatin1String("drop"))
        QCOMPARE(asked.size(), 1);
    QCOMPARE(doubtWhenAsked, 1);
    // The API server's time-out runs out for a call nobody answers.
    const int outcomeWait = how == QLatin1String("hang") ? 30000 : kWait;
    QTRY_COMPARE_WITH_TIMEOUT(
        kickedSpy.count() + endedSpy.count() + lostSpy.count() + (ok.count() - 1), 1, outcomeWait);
    QCOMPARE(kickedSpy.count(), kicked);
    QCOMPARE(endedSpy.count(), ended);
    QCOMPARE(lostSpy.count(), lost);
    QCOMPARE(ok.count() - 1, back);
    // The broker's refusal of the confirming connect is no failed login of the class.
    QCOMPARE(failed.count(), 0);
    QCOMPARE(doubt.count(), 1);
    // The server was asked for the class's own information, with the session's cookie.
    for (const auto &question : qAsConst(asked)) {
        QCOMPARE(question.first, QStringLiteral("/PTV1/PcClass/classInfo"));
        QCOMPARE(question.second, kCookie.toLatin1());
    }
    // The broker was asked again only for a session the server still knows.
    QCOMPARE(broker.connects(), confirmAnswer < 0 ? 1 : 2);
    if (kicked > 0) {
        QVERIFY(m_capture->contains(QStringLiteral("newMqtt: the account connected on another device, no reconnect: "
                                                   "the broker")));
    }
}

// The class is left while the API server is asked why the broker ended its connection: the answer changes nothing
// (no report, no connect for the class left), and a fresh client waits for the next class.
void TestMqttImSdk::classLeftWhileTheServerIsAsked()
{
    LocalHttpServer api(pelto::test::serverCertificate(), pelto::test::serverKey());
    api.setFallback([this](const HttpRecordedRequest &) {
        // Left as the question arrives; the answer is a standing session's.
        sdk()->leaveClass();
        return HttpCannedAnswer::json(R"({"errorCode":200,"errorMsg":"","data":{"class_id":"900"}})");
    });
    ScriptedBroker broker;
    TestDevConfig::pointAt(api.baseUrl());
    TestDevConfig::setDevConfigValue(QStringLiteral("mqtt"), broker.uri());
    HttpMgr::instance()->init();
    const auto apiGone = qScopeGuard([] {
        TestServices::reset<HttpMgr>();
        TestDevConfig::reset();
    });
    QSignalSpy kickedSpy(sdk(), &MqttImSdk::signal_onKicked);
    QSignalSpy endedSpy(sdk(), &MqttImSdk::signal_sessionEnded);
    QSignalSpy lostSpy(sdk(), &MqttImSdk::signal_connectionLost);
    QSignalSpy ok(sdk(), &MqttImSdk::signal_loginSuccess);
    QSignalSpy left(sdk(), &MqttImSdk::signal_logoutSuccess);
    sdk()->init(kUid);
    sdk()->login(kClassId, kUid, kCookie);
    QTRY_COMPARE_WITH_TIMEOUT(ok.count(), 1, kWait);

    broker.disconnectAll(MQTTREASONCODE_ADMINISTRATIVE_ACTION);
    QTRY_VERIFY_WITH_TIMEOUT(
        m_capture->contains(QStringLiteral("came after it stopped mattering; not acted on")), kWait);
    // Whoever left the class (a class entered anew waits for it) hears that it is left.
    QTRY_COMPARE_WITH_TIMEOUT(left.count(), 1, kWait);
    QCOMPARE(kickedSpy.count(), 0);
    QCOMPARE(endedSpy.count(), 0);
    QCOMPARE(lostSpy.count(), 0);
    QCOMPARE(broker.connects(), 1);
    QVERIFY(!sdk()->clientId().isEmpty());
    QVERIFY(!sdk()->isConnected());

    // The next class logs in with that client.
    sdk()->login(kClassId, kUid, kCookie);
    QTRY_COMPARE_WITH_TIMEOUT(ok.count(), 2, kWait);
    QCOMPARE(broker.connects(), 2);
}

void TestMqttImSdk::classLeftWithNothingToLogOut_data()
{
    // How the transport stands when the class is left (a class entered anew leaves it first, and goes on once
    // the logout is reported): never connected, its connection lost, or its connect still on its way to a broker
    // that has not answered yet.
    QTest::addColumn<QString>("state");
    QTest::newRow("never connected") << "never connected";
    QTest::newRow("the connection was lost") << "lost";
    QTest::newRow("the connect is on its way") << "connecting";
}

void TestMqttImSdk::classLeftWithNothingToLogOut()
{
    QFETCH(QString, state);
    ScriptedBroker broker;
    // Takes the connection and never answers it.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> held;
    connect(&silent, &QTcpServer::newConnection, &silent, [&] {
        while (QTcpSocket *socket = silent.nextPendingConnection())
            held << socket;
    });
    const QString silentUri = QStringLiteral("tcp://127.0.0.1:%1").arg(silent.serverPort());
    pointAt({state == QLatin1String("connecting") ? silentUri : broker.uri()});
    QSignalSpy ok(sdk(), &MqttImSdk::signal_loginSuccess);
    QSignalSpy lost(sdk(), &MqttImSdk::signal_connectionLost);
    sdk()->init(kUid);
    if (state == QLatin1String("lost")) {
        sdk()->login(kClassId, kUid, kCookie);
        QTRY_COMPARE_WITH_TIMEOUT(ok.count(), 1, kWait);
        broker.closeAll();
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, kWait);
    } else if (state == QLatin1String("connecting")) {
        sdk()->login(kClassId, kUid, kCookie);
        QTRY_COMPARE_WITH_TIMEOUT(held.size(), 1, kWait);
    }
    QVERIFY(!sdk()->isConnected());

    QSignalSpy left(sdk(), &MqttImSdk::signal_logoutSuccess);
    QSignalSpy failed(sdk(), &MqttImSdk::signal_logoutFailure);
    sdk()->leaveClass();
    // After the call returns, as a logout's outcome.
    QCOMPARE(left.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(left.count(), 1, kWait);
    QCOMPARE(failed.count(), 0);

    // A client is ready for the class entered anew, and it gets in.
    QVERIFY(!sdk()->clientId().isEmpty());
    pointAt({broker.uri()});
    sdk()->destroyClient();
    sdk()->init(kUid);
    const int before = ok.count();
    sdk()->login(kClassId, kUid, kCookie);
    QTRY_COMPARE_WITH_TIMEOUT(ok.count(), before + 1, kWait);
    QCOMPARE(left.count(), 1);
}

void TestMqttImSdk::sessionAnswerRead_data()
{
    // The API server's successful answer about the session, as the checked reader of every received text reads it:
    // only the class's own information shows that the session stands.
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<MqttSessionCheck::Verdict>("verdict");
    QTest::newRow("the class's information")
        << QByteArray(R"({"errorCode":200,"errorMsg":"","data":{"class_id":"900"}})")
        << MqttSessionCheck::Verdict::Stands;
    QTest::newRow("no data") << QByteArray(R"({"errorCode":200,"errorMsg":""})") << MqttSessionCheck::Verdict::Unknown;
    QTest::newRow("data that is no object")
        << QByteArray(R"({"errorCode":200,"data":"900"})") << MqttSessionCheck::Verdict::Unknown;
    QTest::newRow("not JSON") << QByteArray("<html>Welcome</html>") << MqttSessionCheck::Verdict::Unknown;
    QTest::newRow("data twice, the last an object")
        << QByteArray(R"({"errorCode":200,"data":null,"data":{"class_id":"900"}})")
        << MqttSessionCheck::Verdict::Unknown;
    QTest::newRow("a key twice within the class's information")
        << QByteArray(R"({"errorCode":200,"data":{"class_id":"900","class_id":"901"}})")
        << MqttSessionCheck::Verdict::Unknown;
    QTest::newRow("a raw NUL byte") << QByteArray(R"({"errorCode":200,"data":{"class_id":"9)") + '\0'
            + QByteArray(R"("}})") << MqttSessionCheck::Verdict::Unknown;
}

void TestMqttImSdk::sessionAnswerRead()
{
    QFETCH(QByteArray, answer);
    QFETCH(MqttSessionCheck::Verdict, verdict);
    QCOMPARE(MqttSessionCheck::readSuccess(QString::fromUtf8(answer.constData(), answer.size())), verdict);
}

// Every class message reaches this client at least once only when its topic is subscribed at QoS 1 or more: a
// broker delivers a message at the lower of the publisher's and the subscription's level, and at QoS 0 one that
// the connection could not take in time (a slow line, a full queue) is simply lost.
void TestMqttImSdk::classTopicsAreSubscribedAtLeastOnce()
{
    ScriptedBroker broker;
    pointAt({broker.uri()});
    QSignalSpy ok(sdk(), &MqttImSdk::signal_loginSuccess);
    sdk()->init(kUid);
    sdk()->login(kClassId, kUid, kCookie);
    QTRY_COMPARE_WITH_TIMEOUT(ok.count(), 1, kWait);
    QSignalSpy joined(sdk(), &MqttImSdk::signal_joinChannelSuccess);
    sdk()->joinChannel(kClassId, kUid);
    QTRY_COMPARE_WITH_TIMEOUT(joined.count(), 2, kWait);
    QVERIFY(sdk()->isInChannel());

    const QList<QPair<QString, int>> subscriptions = broker.subscriptions();
    QStringList topics;
    for (const auto &subscription : subscriptions) {
        topics << subscription.first;
        QVERIFY2(subscription.second >= 1,
            qPrintable(QStringLiteral("%1 subscribed at QoS %2").arg(subscription.first).arg(subscription.second)));
    }
    topics.sort();
    QStringList expected {channelTopic(), p2pTopic(kUid)};
    expected.sort();
    QCOMPARE(topics, expected);
}

void TestMqttImSdk::refusalsBackOffThroughTheBrokers()
{
    // Two brokers that refuse every connect, as brokers restarted before they read their users do; the class window's
    // reconnect runs on a clock the test moves.
    ScriptedBroker first;
    ScriptedBroker second;
    const QList<int> refusals = QVector<int>(12, int(MQTTREASONCODE_NOT_AUTHORIZED)).toList();
    first.answerNext(refusals);
    second.answerNext(refusals);
    pointAt({first.uri(), second.uri()});
    TestServices::clock().stop();
    const auto followSystem = qScopeGuard([] { TestServices::clock().followSystem(); });
    QSignalSpy kicked(sdk(), &MqttImSdk::signal_onKicked);
    QSignalSpy failed(sdk(), &MqttImSdk::signal_loginFailure);
    QSignalSpy ok(sdk(), &MqttImSdk::signal_loginSuccess);
    // As the class window does on each failure: a new client for the current broker, then the login.
    const auto reconnect = [&] {
        const int before = failed.count() + ok.count();
        sdk()->destroyClient();
        sdk()->init(kUid);
        sdk()->login(kClassId, kUid, kCookie);
        return QTest::qWaitFor([&] { return failed.count() + ok.count() > before; }, kWait);
    };

    // The brokers in turn, each tried 2 s after the last refusal; each round of both refusing doubles the wait, up
    // to 30 s. A reconnect sooner than that reaches no broker and moves to no other.
    const QList<qint64> backOffs {2000, 2000, 4000, 4000, 8000, 8000, 16000, 16000, 30000, 30000, 30000};
    QStringList tried;
    for (int i = 0; i < backOffs.size(); ++i) {
        const int connects = first.connects() + second.connects();
        const QString broker = GlobalDataMgr::instance()->currentMqttAddr();
        QVERIFY(reconnect());
        QCOMPARE(failed.last().at(0).toInt(), int(MQTTREASONCODE_NOT_AUTHORIZED));
        QCOMPARE(first.connects() + second.connects(), connects + 1);
        tried << (broker == first.uri() ? QStringLiteral("first") : QStringLiteral("second"));
        QCOMPARE(sdk()->connectRefusals(), i + 1);
        const qint64 backOff = backOffs.at(i);
        // The class window waits 2 s: a held reconnect each 2 s, until the wait is over.
        for (qint64 waited = 2000; waited < backOff; waited += 2000) {
            TestServices::clock().advance(2000);
            const QString current = GlobalDataMgr::instance()->currentMqttAddr();
            QVERIFY(reconnect());
            QCOMPARE(failed.last().at(0).toInt(), MqttImSdk::kConnectHeldBack);
            QCOMPARE(first.connects() + second.connects(), connects + 1);
            QCOMPARE(GlobalDataMgr::instance()->currentMqttAddr(), current);
        }
        TestServices::clock().advance(backOff - (backOff / 2000 - 1) * 2000);
        QCOMPARE(sdk()->connectHoldMs(), qint64(0));
    }
    QCOMPARE(tried,
        QStringList(
            {"first", "second", "first", "second", "first", "second", "first", "second", "first", "second", "first"}));

    // Back again: the next broker lets the session in, the refusals are forgotten.
    first.answerNext({});
    second.answerNext({});
    QVERIFY(reconnect());
    QCOMPARE(ok.count(), 1);
    QCOMPARE(sdk()->connectRefusals(), 0);
    QCOMPARE(kicked.count(), 0);
    QVERIFY(m_capture->contains(QStringLiteral("reason 0x87 (Not authorized)")));

    // Refused again: the first reconnect goes out at the usual pace.
    second.answerNext({int(MQTTREASONCODE_NOT_AUTHORIZED)});
    first.answerNext({int(MQTTREASONCODE_NOT_AUTHORIZED)});
    second.closeAll();
    first.closeAll();
    QVERIFY(reconnect());
    QCOMPARE(sdk()->connectRefusals(), 1);
    QCOMPARE(sdk()->connectHoldMs(), qint64(1500));
    // A new sign-in, or the class left (a logout), is tried at once.
    sdk()->logout();
    QCOMPARE(sdk()->connectHoldMs(), qint64(0));
    QCOMPARE(sdk()->connectRefusals(), 0);
    QVERIFY(reconnect());
    QCOMPARE(sdk()->connectRefusals(), 1);
    const int connects = first.connects() + second.connects();
    sdk()->destroyClient();
    sdk()->init(kUid);
    sdk()->login(kClassId, kUid, QStringLiteral("sess-new-sign-in"));
    QTRY_COMPARE_WITH_TIMEOUT(first.connects() + second.connects(), connects + 1, kWait);
    QCOMPARE(kicked.count(), 0);
}

void TestMqttImSdk::initTwiceKeepsOneConnectionPerSignal()
{
    pointAt({m_broker->uri()});
    sdk()->init(kUid);
    sdk()->init(kUid);
    QSignalSpy logoutFailed(sdk(), &MqttImSdk::signal_logoutFailure);
    // As the library's callbacks would report it.
    emit sdk()->signalLogoutFailure(-1, QString());
    QTRY_COMPARE_WITH_TIMEOUT(logoutFailed.count(), 1, kWait);
    QCOMPARE(logoutFailed.first(), (QList<QVariant> {-1, QString()}));

    // The library's answers to sends, each reported once.
    QSignalSpy loggedIn(sdk(), &MqttImSdk::signal_loginSuccess);
    sdk()->login(kClassId, kUid, kCookie);
    QTRY_COMPARE_WITH_TIMEOUT(loggedIn.count(), 1, kWait);
    QSignalSpy sent(sdk(), &MqttImSdk::signal_sendMsgSuccess);
    const int first = sdk()->sendPeerMsg(kPeerUid, QStringLiteral("one"));
    const int second = sdk()->sendPeerMsg(kPeerUid, QStringLiteral("two"));
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 2, kWait);
    QCoreApplication::processEvents();
    QCOMPARE(sent, (QList<QList<QVariant>> {{first}, {second}}));
    QCOMPARE(logoutFailed.count(), 1);
}

void TestMqttImSdk::eventsAndActionLines()
{
    ActionEventLogFiles logs;
    if (!enterClass())
        return;
    sdk()->leaveChannel();
    QTRY_VERIFY_WITH_TIMEOUT(logs.actions(QStringLiteral("mqtt_exitchannel_success")).size() == 2, kWait);
    QSignalSpy loggedOut(sdk(), &MqttImSdk::signal_logoutSuccess);
    sdk()->logout();
    QTRY_COMPARE_WITH_TIMEOUT(loggedOut.count(), 1, kWait);
    // Outcomes as the library reports them.
    QSignalSpy failed(sdk(), &MqttImSdk::signal_loginFailure);
    QSignalSpy lost(sdk(), &MqttImSdk::signal_connectionLost);
    emit sdk()->signalLoginFailure(5, QStringLiteral("not authorised"));
    emit sdk()->signalConnectionLost(QStringLiteral("socket error"));
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, kWait);
    QCOMPARE(failed.count(), 1);

    QCOMPARE(logs.eventBodies(),
        (QStringList {
            QStringLiteral(R"("event_id":240,"event_name":"mqtt_login_start","attribute":{"room":"900"})"),
            QStringLiteral(R"("event_id":241,"event_name":"mqtt_login_success","attribute":{"room":"900"})"),
            QStringLiteral(R"("event_id":243,"event_name":"mqtt_logout","attribute":{"room":"900"})"),
            QStringLiteral(
                R"("event_id":242,"event_name":"mqtt_login_failure","attribute":{"room":"900","error_code":5})"),
            QStringLiteral(
                R"("event_id":244,"event_name":"mqtt_lost","attribute":{"room":"900","error_code":"socket error"})"),
        }));

    const QString flags = QStringLiteral("isDoingLogout:%1,isLoginInFuture:%2");
    QCOMPARE(logs.actions(QStringLiteral("mqtt_login_start")),
        QStringList {QStringLiteral("normal|{uid:42,%1,isDoingLogin:0}").arg(flags.arg(0).arg(0))});
    QCOMPARE(logs.actions(QStringLiteral("mqtt_login_success")),
        QStringList {QStringLiteral("normal|{uid:42,%1,isDoingLogin:0}").arg(flags.arg(0).arg(0))});
    QCOMPARE(logs.actions(QStringLiteral("mqtt_joinchannel_start")), QStringList {"normal|{channelid:900}"});
    QStringList joined = logs.actions(QStringLiteral("mqtt_joinchannel_success"));
    joined.sort();
    QCOMPARE(joined,
        (QStringList {QStringLiteral("normal|{channelid:900, topic:%1}").arg(channelTopic()),
            QStringLiteral("normal|{channelid:900, topic:%1}").arg(p2pTopic(kUid))}));
    QCOMPARE(logs.actions(QStringLiteral("mqtt_exitchannel_start")), QStringList {"normal|{channelid:900}"});
    QStringList left = logs.actions(QStringLiteral("mqtt_exitchannel_success"));
    left.sort();
    QCOMPARE(left,
        (QStringList {QStringLiteral("normal|{channelid:900,topic:%1}").arg(channelTopic()),
            QStringLiteral("normal|{channelid:900,topic:%1}").arg(p2pTopic(kUid))}));
    QCOMPARE(logs.actions(QStringLiteral("mqtt_logout_start")),
        QStringList {QStringLiteral("normal|{uid:42,%1}").arg(flags.arg(0).arg(0))});
    QCOMPARE(logs.actions(QStringLiteral("mqtt_logout_success")),
        QStringList {QStringLiteral("normal|{uid:42,%1}").arg(flags.arg(1).arg(0))});
    QCOMPARE(logs.actions(QStringLiteral("mqtt_login_failure")),
        QStringList {
            QStringLiteral("error|{uid:42,code:5,errMsg:not authorised,%1,isDoingLogin:0}").arg(flags.arg(0).arg(0))});
    QCOMPARE(logs.actions(QStringLiteral("mqtt_connection_lost")),
        QStringList {QStringLiteral("error|{uid:42, cause:socket error}")});

    // Main-log lines that name the outcome.
    QVERIFY(m_capture->hasMessage(QtInfoMsg, QStringLiteral("newmqtt:connectSuccess")));
    QVERIFY(m_capture->hasMessage(QtInfoMsg, QStringLiteral("newmqtt:disConnectSuccess")));
    QVERIFY(m_capture->hasMessage(QtCriticalMsg, QStringLiteral("newMqtt:slot_loginFailure, isDoingLogout:0")));
    QVERIFY(m_capture->hasMessage(QtInfoMsg, QStringLiteral("slot_connectionLost, {uid:42, cause:socket error}")));
    QVERIFY(m_capture->hasMessage(QtCriticalMsg, QStringLiteral("newMqtt:onConnectionLost")));
}

void TestMqttImSdk::callbackData_data()
{
    QTest::addColumn<QString>("callback");
    QTest::addColumn<bool>("withData");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QVariantList>("args");
    // The reason code of the broker's acknowledgement; with one, the failure data carry no code and no text of the
    // library's, as the library hands over a refusal of a publish, subscribe or unsubscribe.
    QTest::addColumn<int>("reason");

    const QString channel = channelTopic();
    const QString peer = p2pTopic(kUid);
    // With data: token 9, code 5, message "refused".
    QTest::newRow("connect failure without data")
        << "connectFailure" << false << "signalLoginFailure" << QVariantList {-1, QString()} << 0;
    QTest::newRow("connect failure") << "connectFailure" << true << "signalLoginFailure"
                                     << QVariantList {5, QStringLiteral("refused")} << 0;
    QTest::newRow("disconnect failure without data")
        << "disconnectFailure" << false << "signalLogoutFailure" << QVariantList {-1, QString()} << 0;
    QTest::newRow("channel subscribe failure without data")
        << "channelSubscribeFailure" << false << "signalJoinChannelFailure" << QVariantList {channel, -1, QString()}
        << 0;
    QTest::newRow("peer subscribe failure") << "p2pSubscribeFailure" << true << "signalJoinChannelFailure"
                                            << QVariantList {peer, 5, QStringLiteral("refused")} << 0;
    QTest::newRow("channel unsubscribe failure without data")
        << "channelUnsubscribeFailure" << false << "signalLeaveChannelFailure" << QVariantList {channel, -1, QString()}
        << 0;
    QTest::newRow("peer unsubscribe success")
        << "p2pUnsubscribeSuccess" << false << "signalLeaveChannelSuccess" << QVariantList {peer} << 0;
    QTest::newRow("publish failure without data")
        << "publishFailure" << false << "signalSendMsgFailure" << QVariantList {0, -1, QString()} << 0;
    QTest::newRow("publish failure") << "publishFailure" << true << "signalSendMsgFailure"
                                     << QVariantList {9, 5, QStringLiteral("refused")} << 0;
    QTest::newRow("publish success without data")
        << "publishSuccess" << false << "signalSendMsgSuccess" << QVariantList {0} << 0;
    QTest::newRow("publish success") << "publishSuccess" << true << "signalSendMsgSuccess" << QVariantList {9} << 0;
    QTest::newRow("connection lost without cause")
        << "connectionLost" << false << "signalConnectionLost" << QVariantList {QString()} << 0;
    QTest::newRow("connection lost") << "connectionLost" << true << "signalConnectionLost"
                                     << QVariantList {QStringLiteral("refused")} << 0;
    QTest::newRow("publish refused by the broker")
        << "publishFailure" << true << "signalSendMsgFailure"
        << QVariantList {9, int(MQTTREASONCODE_QUOTA_EXCEEDED), QStringLiteral("Quota exceeded")}
        << int(MQTTREASONCODE_QUOTA_EXCEEDED);
    QTest::newRow("publish acknowledged without subscribers")
        << "publishSuccess" << true << "signalSendMsgSuccess" << QVariantList {9}
        << int(MQTTREASONCODE_NO_MATCHING_SUBSCRIBERS);
    QTest::newRow("publish acknowledged as refused")
        << "publishSuccess" << true << "signalSendMsgFailure"
        << QVariantList {9, int(MQTTREASONCODE_NOT_AUTHORIZED), QStringLiteral("Not authorized")}
        << int(MQTTREASONCODE_NOT_AUTHORIZED);
    QTest::newRow("subscribe refused by the broker")
        << "channelSubscribeFailure" << true << "signalJoinChannelFailure"
        << QVariantList {channel, int(MQTTREASONCODE_NOT_AUTHORIZED), QStringLiteral("Not authorized")}
        << int(MQTTREASONCODE_NOT_AUTHORIZED);
    QTest::newRow("the broker's disconnect")
        << "disconnected" << true << "signalDisconnected" << QVariantList {int(MQTTREASONCODE_SESSION_TAKEN_OVER)} << 0;
}

void TestMqttImSdk::callbackData()
{
    QFETCH(QString, callback);
    QFETCH(bool, withData);
    QFETCH(QString, signal);
    QFETCH(QVariantList, args);
    QFETCH(int, reason);

    const QByteArray message("refused");
    MQTTAsync_failureData5 failure = MQTTAsync_failureData5_initializer;
    failure.token = 9;
    failure.code = reason == 0 ? 5 : 0;
    failure.message = reason == 0 ? message.constData() : nullptr;
    failure.reasonCode = static_cast<enum MQTTReasonCodes>(reason);
    MQTTAsync_successData5 success = MQTTAsync_successData5_initializer;
    success.token = 9;
    success.reasonCode = static_cast<enum MQTTReasonCodes>(reason);
    MQTTAsync_failureData5 *failureData = withData ? &failure : nullptr;
    MQTTAsync_successData5 *successData = withData ? &success : nullptr;
    QByteArray cause = message;
    char *causeText = withData ? cause.data() : nullptr;

    const QMetaObject &meta = MqttImSdk::staticMetaObject;
    QMetaMethod method;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        if (meta.method(i).name() == signal.toLatin1())
            method = meta.method(i);
    }
    QVERIFY(method.isValid());
    QSignalSpy spy(sdk(), method);

    const quintptr key = MqttCallbackBridge::registerClient(sdk());
    // Subscribe and unsubscribe outcomes come with the context of their own request, which names its topic.
    const bool perRequest = callback.contains(QLatin1String("ubscribe"));
    void *const live
        = perRequest ? MqttCallbackBridge::requestContext(key, args.first().toString()) : reinterpret_cast<void *>(key);
    const auto fire = [&](void *context) {
        if (callback == QLatin1String("connectFailure"))
            MqttCallbackBridge::onConnectFailure(context, failureData);
        else if (callback == QLatin1String("disconnectFailure"))
            MqttCallbackBridge::onDisconnectFailure(context, failureData);
        else if (callback == QLatin1String("channelSubscribeFailure"))
            MqttCallbackBridge::onChannelSubscribeFailure(context, failureData);
        else if (callback == QLatin1String("p2pSubscribeFailure"))
            MqttCallbackBridge::onP2pSubscribeFailure(context, failureData);
        else if (callback == QLatin1String("channelUnsubscribeFailure"))
            MqttCallbackBridge::onChannelUnsubscribeFailure(context, failureData);
        else if (callback == QLatin1String("p2pUnsubscribeSuccess"))
            MqttCallbackBridge::onP2pUnsubscribeSuccess(context, successData);
        else if (callback == QLatin1String("publishFailure"))
            MqttCallbackBridge::onPublishFailure(context, failureData);
        else if (callback == QLatin1String("publishSuccess"))
            MqttCallbackBridge::onPublishSuccess(context, successData);
        else if (callback == QLatin1String("connectionLost"))
            MqttCallbackBridge::onConnectionLost(context, causeText);
        else if (callback == QLatin1String("disconnected"))
            MqttCallbackBridge::onDisconnected(context, nullptr, MQTTREASONCODE_SESSION_TAKEN_OVER);
        else
            QFAIL("unknown callback");
    };
    // A dead or missing context reaches nobody.
    fire(nullptr);
    fire(reinterpret_cast<void *>(key + 1000));
    QCOMPARE(spy.count(), 0);
    fire(live);
    MqttCallbackBridge::unregisterClient(key);
    fire(live);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first(), args);
}

// Arrivals are parsed outside the lock that every client's callbacks share, keep their order, and a sender that is not
// a plain id reaches neither presence nor the window.
void TestMqttImSdk::arrivalsFromTheLibrarysThread()
{
    // The library's heap is set up by its first client; the messages below come from it, as in a real delivery.
    MQTTAsync unused = nullptr;
    QCOMPARE(MQTTAsync_create(&unused, "tcp://127.0.0.1:1", "heap", MQTTCLIENT_PERSISTENCE_NONE, nullptr),
        MQTTASYNC_SUCCESS);
    const quintptr key = MqttCallbackBridge::registerClient(sdk());
    SignalLog log(sdk());
    const QByteArray topic = channelTopic().toUtf8();
    QList<QByteArray> payloads;
    for (int i = 0; i < 20; ++i) {
        QJsonObject chat = parseObject(envelope(3, kPeerUid));
        chat.insert(QStringLiteral("sequence"), i);
        payloads << QJsonDocument(chat).toJson(QJsonDocument::Compact);
    }
    // Refused by the parser (a raw NUL byte): it goes on as a message from nobody, in its place.
    payloads.insert(10, QByteArray("{\"type\":3,\"sender\":\"7\0\"}", 24));
    // A leave naming the peer and then an escaped NUL: the broker's reader would see the peer.
    const QByteArray forgedLeave = envelope(112, kPeerUid + QChar(0));
    QVERIFY(forgedLeave.contains("\\u0000"));
    payloads.insert(15, forgedLeave);

    // Whatever earlier refusals left open is over: the parse writes its refusal from inside.
    TestServices::clock().advance(RefusalLog::kIntervalMs);
    s_lockFreeDuringParse = -1;
    s_previousHandler = qInstallMessageHandler(probeRegistryLock);
    std::thread library([&] {
        for (const QByteArray &payload : payloads) {
            auto *message = static_cast<MQTTAsync_message *>(MQTTAsync_malloc(sizeof(MQTTAsync_message)));
            const MQTTAsync_message initial = MQTTAsync_message_initializer;
            *message = initial;
            message->payload = MQTTAsync_malloc(size_t(payload.size()));
            std::memcpy(message->payload, payload.constData(), size_t(payload.size()));
            message->payloadlen = payload.size();
            char *topicName = static_cast<char *>(MQTTAsync_malloc(size_t(topic.size()) + 1));
            std::memcpy(topicName, topic.constData(), size_t(topic.size()) + 1);
            MqttCallbackBridge::onMessageArrived(reinterpret_cast<void *>(key), topicName, 0, message);
        }
    });
    library.join();
    qInstallMessageHandler(s_previousHandler);
    QCOMPARE(s_lockFreeDuringParse.load(), 1);

    QTRY_COMPARE_WITH_TIMEOUT(log.texts().size(), 21, kWait);
    QStringList expected;
    for (int i = 0; i < 21; ++i)
        expected << QStringLiteral("arrived:%1").arg(i == 10 ? 0 : 3);
    QCOMPARE(log.entries(), expected);
    QList<QByteArray> handed;
    for (const QString &text : log.texts())
        handed << text.toUtf8();
    payloads.removeAt(15);
    QCOMPARE(handed, payloads);
    MqttCallbackBridge::unregisterClient(key);
    MQTTAsync_destroy(&unused);
    TestServices::clock().followSystem();
}

void TestMqttImSdk::destroyClientInAnyState()
{
    // Without a client it only logs.
    sdk()->destroyClient();
    sdk()->destroyClient();
    QVERIFY(!sdk()->isConnected());
    QCOMPARE(sdk()->sendChannelMsg(QStringLiteral("x")), -1);

    // While messages stream in: the library's threads are still delivering when the client goes.
    if (!enterClass())
        return;
    MqttTestPeer peer(QStringLiteral("client_student_7"));
    QVERIFY(peer.connectTo(m_broker->uri()));
    QSignalSpy arrived(sdk(), &MqttImSdk::signal_messageArrived);
    for (int i = 0; i < 200; ++i)
        QVERIFY(peer.publish(channelTopic(), envelope(300, kPeerUid), 0));
    QTRY_VERIFY_WITH_TIMEOUT(arrived.count() > 0, kWait);
    sdk()->destroyClient();
    QVERIFY(!sdk()->isConnected());
    QCOMPARE(sdk()->sendChannelMsg(QStringLiteral("x")), -1);

    // And the transport itself can go while connected, as at shut-down.
    if (!logIn())
        return;
    Singleton<MqttImSdk>::destroy();
    QCoreApplication::processEvents();
}

QString TestMqttImSdk::writeFile(const QString &name, const QByteArray &data)
{
    QFile file(m_tmp.filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        return QString();
    return file.fileName();
}

void TestMqttImSdk::tlsBroker_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<bool>("trustedCertificate");
    QTest::newRow("ssl, certificate of a trusted CA") << "ssl" << true;
    QTest::newRow("mqtts, certificate of a trusted CA") << "mqtts" << true;
    QTest::newRow("ssl, certificate of an unknown CA") << "ssl" << false;
}

void TestMqttImSdk::tlsBroker()
{
    QFETCH(QString, scheme);
    QFETCH(bool, trustedCertificate);

    using namespace pelto::test;
    const QString cert = writeFile(QStringLiteral("broker-cert.pem"),
        trustedCertificate ? serverCertificate().toPem() : unknownCaServerCertificate().toPem());
    const QString key = writeFile(
        QStringLiteral("broker-key.pem"), trustedCertificate ? serverKey().toPem() : unknownCaServerKey().toPem());
    const QString ca = writeFile(QStringLiteral("ca.pem"), testCaCertificate().toPem());
    QVERIFY(!cert.isEmpty() && !key.isEmpty() && !ca.isEmpty());
    MosquittoBroker tlsBroker;
    tlsBroker.enableTls(cert, key);
    QVERIFY2(tlsBroker.start(), qPrintable(tlsBroker.errorString()));
    // The system trust store of this process is the test CA alone.
    qputenv("SSL_CERT_FILE", QFile::encodeName(ca));

    pointAt({QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(tlsBroker.tlsPort())});
    sdk()->init(kUid);
    QSignalSpy ok(sdk(), &MqttImSdk::signal_loginSuccess);
    QSignalSpy failed(sdk(), &MqttImSdk::signal_loginFailure);
    sdk()->login(kClassId, kUid, kCookie);
    QTRY_VERIFY_WITH_TIMEOUT(ok.count() + failed.count() > 0, kWait);
    QCOMPARE(ok.count(), trustedCertificate ? 1 : 0);
    QCOMPARE(failed.count(), trustedCertificate ? 0 : 1);
    if (trustedCertificate)
        QVERIFY(tlsBroker.log().contains(QStringLiteral("as client_student_42 (p5, c1, k60, u'username_student_42')")));
}

void TestMqttImSdk::clearTextBrokerOffThisMachine_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("refusal"); // the log line's start; empty: tried
    const QString clear = QStringLiteral("clear-text broker refused");
    const QString userInfo = QStringLiteral("broker address with user information refused");
    // 192.0.2.0/24 is reserved for documentation: nothing answers there.
    QTest::newRow("tcp to another machine") << "tcp://192.0.2.1:1883" << clear;
    QTest::newRow("mqtt to another machine") << "mqtt://192.0.2.1:1883" << clear;
    QTest::newRow("ws to another machine") << "ws://192.0.2.1:8083" << clear;
    QTest::newRow("ssl to another machine") << "ssl://192.0.2.1:8883" << QString();
    QTest::newRow("tcp to localhost") << "tcp://localhost:1" << QString();
    QTest::newRow("tcp to loopback") << "tcp://127.0.0.1:1" << QString();
    // The library would connect to the host before the "@", in clear.
    QTest::newRow("another host as user information") << "tcp://192.0.2.1:1883@127.0.0.1" << userInfo;
    QTest::newRow("user and password on loopback") << "tcp://mia:secret@127.0.0.1:1" << userInfo;
    QTest::newRow("user information over ssl") << "ssl://192.0.2.1:8883@127.0.0.1" << userInfo;
}

void TestMqttImSdk::clearTextBrokerOffThisMachine()
{
    QFETCH(QString, uri);
    QFETCH(QString, refusal);
    // A release build sends the session cookie to no broker that reads it in clear off this machine.
    QCOMPARE(apiEnvType(), 2);
    pointAt({uri});
    sdk()->init(kUid);
    QSignalSpy failed(sdk(), &MqttImSdk::signal_loginFailure);
    sdk()->login(kClassId, kUid, kCookie);
    QCOMPARE(m_capture->contains(QStringLiteral("refused")), !refusal.isEmpty());
    if (refusal.isEmpty())
        return;
    QVERIFY(m_capture->contains(refusal));
    QVERIFY(!m_capture->contains(QStringLiteral("secret")));
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, kWait);
}

void TestMqttImSdk::shutDownInClassLeaves()
{
    MqttTestPeer peer(QStringLiteral("observer"));
    if (!enterClass(&peer, channelTopic()))
        return;
    QTRY_COMPARE_WITH_TIMEOUT(peer.messagesOn(channelTopic()).size(), 1, kWait); // the join's presence
    peer.clear();

    // The program ends (a closed session, SIGTERM): the client goes with a clean disconnect, so
    // the broker sends no will, and the class hears of the leave from the member itself.
    sdk()->shutDown();
    QVERIFY(!sdk()->isConnected());
    QTRY_COMPARE_WITH_TIMEOUT(peer.messagesOn(channelTopic()).size(), 1, kWait);
    const QJsonObject o = parseObject(peer.messagesOn(channelTopic()).first().payload);
    QCOMPARE(o.value(QStringLiteral("type")).toInt(), 112);
    QCOMPARE(o.value(QStringLiteral("sender")).toString(), kUid);
    // Exactly one leave: nothing else was published for the closed connection.
    QVERIFY(peer.publish(channelTopic(), "marker"));
    QTRY_COMPARE_WITH_TIMEOUT(peer.messagesOn(channelTopic()).size(), 2, kWait);
    QCOMPARE(peer.messagesOn(channelTopic()).at(1).payload, QByteArray("marker"));
}

// Leaving the class right after sending more than the library is given at a time: the leave waits its turn behind
// them, and the logout that follows disconnects once they have gone, so the class hears the burst and the leave
// after it.
void TestMqttImSdk::leaveBehindABurstGoesBeforeTheLogout()
{
    MqttTestPeer peer(QStringLiteral("observer"));
    if (!enterClass(&peer, channelTopic()))
        return;
    QTRY_COMPARE_WITH_TIMEOUT(peer.messagesOn(channelTopic()).size(), 1, kWait); // the join's presence
    peer.clear();

    const int burst = 3 * MqttImSdk::kInFlightWindow;
    for (int i = 0; i < burst; ++i)
        QVERIFY(sdk()->sendChannelMsg(QString::fromUtf8(envelope(1, kUid, {{QStringLiteral("n"), i}}))) > 0);
    sdk()->leaveChannel();
    QVERIFY(sdk()->waitingPublishes() > 0);
    QSignalSpy loggedOut(sdk(), &MqttImSdk::signal_logoutSuccess);
    sdk()->logout();
    QTRY_COMPARE_WITH_TIMEOUT(loggedOut.count(), 1, kWait);
    QCOMPARE(sdk()->waitingPublishes(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(peer.messagesOn(channelTopic()).size(), burst + 1, kWait);
    QCOMPARE(typesOf(peer.messagesOn(channelTopic())).last(), 112);
}

// The driver of the publishes says once that it has drained when every send since it was last drained has its
// answer, sent or failed; leaving the class sends the burst, the leave and the unsubscribes, and the logout's
// disconnect follows that word.
void TestMqttImSdk::drainedWhenEverySendIsAnswered()
{
    MqttTestPeer peer(QStringLiteral("observer"));
    if (!enterClass(&peer, channelTopic()))
        return;
    QTRY_COMPARE_WITH_TIMEOUT(peer.messagesOn(channelTopic()).size(), 1, kWait); // the join's presence
    peer.clear();
    QTRY_VERIFY_WITH_TIMEOUT(sdk()->sendDriver().isDrained(), kWait);
    QSignalSpy sent(sdk(), &MqttImSdk::signal_sendMsgSuccess);
    QSignalSpy failed(sdk(), &MqttImSdk::signal_sendMsgFailure);
    QStringList events;
    connect(&sdk()->sendDriver(), &MqttSendDriver::drained, &peer, [&events] { events << QStringLiteral("drained"); });
    connect(sdk(), &MqttImSdk::signal_logoutSuccess, &peer, [&events] { events << QStringLiteral("logged out"); });
    connect(sdk(), &MqttImSdk::signal_sendMsgSuccess, &peer, [&events] { events << QStringLiteral("sent"); });

    const int burst = 3 * MqttImSdk::kInFlightWindow;
    for (int i = 0; i < burst; ++i)
        QVERIFY(sdk()->sendChannelMsg(QString::fromUtf8(envelope(1, kUid, {{QStringLiteral("n"), i}}))) > 0);
    QVERIFY(!sdk()->sendDriver().isDrained());
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), burst, kWait);
    QCOMPARE(events.count(QStringLiteral("drained")), 1);
    QCOMPARE(events.last(), QStringLiteral("drained"));

    // Another burst, and the class left behind it in one call: the disconnect waits for the drained word.
    events.clear();
    for (int i = 0; i < burst; ++i)
        QVERIFY(sdk()->sendChannelMsg(QString::fromUtf8(envelope(1, kUid, {{QStringLiteral("n"), i}}))) > 0);
    sdk()->leaveClass();
    QVERIFY(sdk()->waitingPublishes() > 0);
    QTRY_COMPARE_WITH_TIMEOUT(events.count(QStringLiteral("logged out")), 1, kWait);
    QCOMPARE(events.count(QStringLiteral("sent")), burst + 1);
    QCOMPARE(events.count(QStringLiteral("drained")), 1);
    QVERIFY(events.indexOf(QStringLiteral("drained")) > events.lastIndexOf(QStringLiteral("sent")));
    QVERIFY(events.indexOf(QStringLiteral("drained")) < events.indexOf(QStringLiteral("logged out")));
    QCOMPARE(failed.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(peer.messagesOn(channelTopic()).size(), 2 * burst + 1, kWait);
    QCOMPARE(typesOf(peer.messagesOn(channelTopic())).last(), 112);
}

// The client library leaves Nagle's delay on; the connection to the broker has it off once connected,
// so nothing is left for a later call to change.
void TestMqttImSdk::connectionSendsWithoutDelay()
{
    loginToBroker(m_broker->uri());
    const int port = QUrl(m_broker->uri()).port();
    QVERIFY(port > 0);
    QCOMPARE(platform::setNoDelayOnConnectionsTo(quint16(port)), 0);
}

PELTO_QTEST_GUILESS_MAIN(TestMqttImSdk)
#include "tst_mqttimsdk.moc"
