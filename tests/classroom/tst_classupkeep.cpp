// A running class's upkeep: the MQTT reconnect and heartbeats on a real broker, the RTM relogin, the
// re-entry handshake, the transports' connections, the engine's member events on the tiles, error
// classification and reports, network toasts, the ping probe and the failed tracking requests.
#include "classroom/ClassEngineEvents.h"
#include "classroom/ClassLogReports.h"
#include "classroom/ClassMaterialChange.h"
#include "classroom/ClassSession.h"
#include "classroom/ClassTimers.h"
#include "classroom/ClassTransportUpkeep.h"
#include "classroom/ClassWidget.h"
#include "classroom/NetworkDisconnect.h"
#include "classroom/WidgetClassRoom.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "core/ConfigFile.h"
#include "core/GlobalDataMgr.h"
#include "core/Singleton.h"
#include "device/CNsLookup.h"
#include "device/NetworkSpeedTestThread.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/HttpMgr.h"
#include "net/StudentApis.h"
#include "platform/ping/IPingEngine.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "rtc/AVSDK.h"
#include "rtc/DeviceDetectingUtil.h"
#include "rtc/SDKEventsBus.h"
#include "rtc/SDKGroup.h"
#include "rtc/SDKProxy.h"
#include "rtc/SdkMemory.h"
#include "session/AppContext.h"
#include "session/Supervision.h"
#include "signal/AgoraIMRtmMgr.h"
#include "signal/MqttImSdk.h"
#include "signal/TencentIMSdk.h"
#include "tests/classroom/ClassProbe.h"
#include "tests/classroom/OwnClassWindow.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/FakeSdkEngine.h"
#include "tests/support/LoopbackSignalling.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/MqttTestPeer.h"
#include "tests/support/MqttWire.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestClassRole.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestRoles.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "widgets/ToastWidget.h"
#include "widgets/promptMessageWidget.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkCookie>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace pelto::test;

namespace {

const QString kClassId = QStringLiteral("50042");
const QString kTeacherUid = QStringLiteral("9001");
const QString kMiaUid = QStringLiteral("1001");
const QString kTrackPath = QStringLiteral("/logstores/pelto-platform-log/track");
const QString kEventPath = QStringLiteral("/logstores/pelto-classroom-event/track");
constexpr qint64 kBegin = 1700000000;
constexpr int kWait = 5000;

ClassInfoEntity classInfo()
{
    ClassInfoEntity info;
    info.class_id = kClassId;
    info.begin_time = QString::number(kBegin);
    info.teacher.tid = kTeacherUid;
    info.teacher.nickname = QStringLiteral("Olsen");
    ClassUserInfo mia;
    mia.sid = kMiaUid;
    mia.nickname = QStringLiteral("Mia");
    info.students = {mia};
    info.rtc_sdk_info.rtc_sdk_type = 1;
    info.rtc_sdk_info.rtm_token = QStringLiteral("rtm-token");
    return info;
}

QString queryValue(const HttpRecordedRequest &request, const QString &key)
{
    return QUrlQuery(QUrl(QString::fromUtf8(request.target)).query()).queryItemValue(key, QUrl::FullyDecoded);
}

QJsonObject trackData(const HttpRecordedRequest &request)
{
    return QJsonDocument::fromJson(queryValue(request, QStringLiteral("data")).toUtf8()).object();
}

// The window's hold of the roster, which only the modes themselves reach.
struct RosterHold : WidgetClassMode
{
    static void drop(WidgetClassMode &mode) { mode.*(&RosterHold::m_userList) = nullptr; }
};

// The roster gone from the window and its session, without the session's release steps.
void releaseRoster(ClassWidget &window)
{
    RosterHold::drop(window);
    window.session().setRoster(nullptr);
}

void setHostIp(ClassWidget &window, const QString &ip)
{
    ClassProbe::state(window.session()).hostIpAddress = ip;
}

// Answers every echo after the given round trip.
class FixedPing : public IPingEngine
{
public:
    explicit FixedPing(int ms)
        : m_ms(ms)
    { }
    bool pingAddress(quint32, PingReply *reply, unsigned) override
    {
        reply->roundTripMs = m_ms;
        return true;
    }

private:
    int m_ms;
};

QList<ToastWidget *> toasts(QWidget *window)
{
    return window->findChildren<ToastWidget *>();
}

QString toastText(ToastWidget *toast)
{
    QStringList texts;
    for (QLabel *label : toast->findChildren<QLabel *>())
        texts << label->text();
    return texts.join(QString());
}

// Relays the class's MQTT connections to the broker and turns the broker's acknowledgement of a subscription to one
// topic into a refusal (reason 0x87, not authorized), as a broker whose rules leave that topic out answers. It can
// also end every relayed connection with a DISCONNECT of the broker's, giving a reason.
class SubscriptionRefusingRelay : public QObject
{
public:
    explicit SubscriptionRefusingRelay(quint16 brokerPort)
        : m_brokerPort(brokerPort)
    {
        connect(&m_server, &QTcpServer::newConnection, this, &SubscriptionRefusingRelay::accept);
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    QString uri() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(m_server.serverPort()); }
    // Empty: nothing refused.
    void refuse(const QString &topic) { m_refusedTopic = topic; }
    int refusals() const { return m_refusals; }
    void endAll(int reason)
    {
        for (const std::shared_ptr<Link> &link : qAsConst(m_links)) {
            if (link->closed || link->client->state() != QAbstractSocket::ConnectedState)
                continue;
            link->client->write(QByteArray("\xE0\x02", 2) + char(reason) + '\0');
            link->broker->disconnectFromHost();
        }
    }

private:
    struct Link
    {
        QTcpSocket *client = nullptr;
        QTcpSocket *broker = nullptr;
        // The client closed: both sockets are on their way out (the broker's is the client's child).
        bool closed = false;
        QByteArray fromClient; // what is not yet a whole packet
        QByteArray fromBroker;
        QSet<quint16> refusedIds; // subscriptions whose acknowledgement is turned into a refusal
    };

    void accept()
    {
        while (QTcpSocket *client = m_server.nextPendingConnection()) {
            auto link = std::make_shared<Link>();
            link->client = client;
            link->broker = new QTcpSocket(client);
            connect(link->broker, &QTcpSocket::connected, client, [this, link] { fromClient(*link); });
            connect(client, &QTcpSocket::readyRead, client, [this, link] { fromClient(*link); });
            connect(link->broker, &QTcpSocket::readyRead, client, [this, link] { fromBroker(*link); });
            // A side that closes has its last bytes passed on first (a refusal's CONNACK, say).
            connect(link->broker, &QTcpSocket::disconnected, client, [this, link] {
                fromBroker(*link);
                link->client->disconnectFromHost();
            });
            connect(client, &QTcpSocket::disconnected, client, [this, link] {
                fromClient(*link);
                link->broker->disconnectFromHost();
                link->closed = true;
                link->client->deleteLater();
            });
            link->broker->connectToHost(QHostAddress::LocalHost, m_brokerPort);
            m_links.append(link);
        }
    }

    void fromClient(Link &link)
    {
        if (link.broker->state() != QAbstractSocket::ConnectedState)
            return;
        const QByteArray bytes = link.client->readAll();
        link.broker->write(bytes);
        link.fromClient += bytes;
        quint8 header = 0;
        QByteArray body;
        while (mqttwire::takePacket(link.fromClient, header, body)) {
            // MQTT 5 SUBSCRIBE: packet id, properties, then the filters; our programs ask for one topic at a time.
            if (header >> 4 != mqttwire::kSubscribe || m_refusedTopic.isEmpty())
                continue;
            int at = 2;
            at += mqttwire::readVariableLength(body, at);
            if (at + 2 > body.size())
                continue;
            const QString topic = QString::fromUtf8(body.mid(at + 2, mqttwire::readUint16(body, at)));
            if (topic == m_refusedTopic)
                link.refusedIds.insert(mqttwire::readUint16(body, 0));
        }
    }

    void fromBroker(Link &link)
    {
        link.fromBroker += link.broker->readAll();
        quint8 header = 0;
        QByteArray body;
        while (mqttwire::takePacket(link.fromBroker, header, body)) {
            // MQTT 5 SUBACK: packet id, properties, then one reason code a filter.
            if (header >> 4 == mqttwire::kSubAck && link.refusedIds.remove(mqttwire::readUint16(body, 0))) {
                int at = 2;
                at += mqttwire::readVariableLength(body, at);
                for (; at < body.size(); ++at)
                    body[at] = char(0x87);
                ++m_refusals;
            }
            link.client->write(mqttwire::packet(header, body));
        }
    }

    QTcpServer m_server;
    const quint16 m_brokerPort;
    QString m_refusedTopic;
    int m_refusals = 0;
    QList<std::shared_ptr<Link>> m_links;
};

} // namespace

class TestClassUpkeep : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void brokerUpkeep();
    void linkDownUntilBothTopicsJoined();
    void brokerUnreachableAtEntry();
    void linkInDoubtWhileTheServerIsAsked();
    void rtmRelogin();
    void reEnterAgainstReconnects();
    void transportConnections();
    void memberEvents();
    void errorClassification_data();
    void errorClassification();
    void sdkReports();
    void deviceErrorReports_data();
    void deviceErrorReports();
    void networkToasts_data();
    void networkToasts();
    void pingProbe();
    void failedTrackUrls();
    void classEvent_data();
    void classEvent();
    void everyBrokerRefused_data();
    void everyBrokerRefused();
    void cameraBusy();

private:
    // A class of material type 1 opens on its H5 courseware.
    ClassWidget *openWindow(const QString &role, const QString &broker = QString(), int materialType = 0);

    std::unique_ptr<LocalHttpServer> m_server;
    std::shared_ptr<FakeSdkScript> m_script;
    std::unique_ptr<LoopbackSignalling> m_loopback;
    std::unique_ptr<ActionEventLogFiles> m_logs;
    std::unique_ptr<WidgetClassRoom> m_room;
    QTemporaryDir m_dir;
};

void TestClassUpkeep::initTestCase()
{
    pelto::test::trustTestCa();
    CNsLookup::setResolverForTesting([](const QString &) { return QStringLiteral("127.0.0.1"); });
}

void TestClassUpkeep::init()
{
    m_logs = std::make_unique<ActionEventLogFiles>();
    m_server = std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
    QVERIFY(m_server->isListening());
    m_server->setFallback([](const HttpRecordedRequest &) {
        return HttpCannedAnswer::json(R"({"errorCode":200,"errorMsg":"","data":{}})");
    });
    SdkMemory::reset();
    AVSDK::SDKGroup::clearEngineFactories();
    TestServices::reset<SDKProxy>();
    m_script = std::make_shared<FakeSdkScript>();
    FakeSdkEngine::registerFactories(m_script);
    QCOMPARE(AVSDK::init(QStringLiteral(R"({"agoraLogDir":"/tmp/a.log","tencentLogDir":"/tmp"})")), 0);
    SDKProxy::instance()->switchSDK(1); // false when kind 1 is already in force
    m_loopback = std::make_unique<LoopbackSignalling>();
    AgoraIMRtmMgr::instance()->init(m_dir.filePath(QStringLiteral("rtm.log")));
    TencentIMSdk::instance()->init(m_dir.path());
    TestServices::clock().set(kBegin * 1000);
}

void TestClassUpkeep::cleanup()
{
    m_room.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SendAndReceiveMsg::instance()->clearClassMembers();
    MqttImSdk::instance()->destroyClient();
    TestServices::reset<MqttImSdk>();
    m_loopback.reset(); // also releases the RTM and IM services it stands behind
    TestServices::reset<SDKProxy>();
    AVSDK::SDKGroup::clearEngineFactories();
    SdkMemory::reset();
    TestServices::reset<HttpMgr, GlobalDataMgr, DeviceDetectingUtil>();
    AppContext::instance()->resetClassState();
    AppContext::instance()->forgetShownPage();
    resetSupervisionForTesting();
    m_server.reset();
    m_logs.reset();
    TestDevConfig::reset();
    TestServices::clock().followSystem();
}

ClassWidget *TestClassUpkeep::openWindow(const QString &role, const QString &broker, int materialType)
{
    useOnlineRole(m_server->baseUrl(), role, role == QLatin1String("teacher") ? kTeacherUid : kMiaUid, broker);
    m_room = std::make_unique<WidgetClassRoom>();
    auto *window = makeOwnClassWindow(*m_room);
    window->init();
    ClassInfoEntity info = classInfo();
    if (materialType == 1)
        info.material.animation_course.main_url = m_server->url(QStringLiteral("/a/lesson.zip"));
    m_room->initUserList(info);
    window->startClass(m_room->getUserList(), info);
    for (QTimer *timer :
        {window->session().timers()->teacherClockTimer, window->session().timers()->lateCountdownTimer})
        timer->stop();
    return window;
}

void TestClassUpkeep::brokerUpkeep()
{
    PELTO_REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    MqttTestPeer peer(QStringLiteral("observer"));
    QVERIFY2(peer.connectTo(broker.uri()), qPrintable(peer.errorString()));
    const QString heartbeatTopic = QStringLiteral("tp/pelto/signal/user/heartbeat");
    const QString serverTopic = QStringLiteral("tp/pelto/signal/server");
    QVERIFY(peer.subscribe(heartbeatTopic));
    QVERIFY(peer.subscribe(serverTopic));

    QSignalSpy joined(MqttImSdk::instance(), &MqttImSdk::signal_joinChannelSuccess);
    ClassWidget *window = openWindow(QStringLiteral("teacher"), broker.uri());
    QVERIFY(joined.wait(kWait) || joined.count() > 0);

    // The duration heartbeat (630) and a detector's result (612) reach the broker.
    window->session().timers()->reportClassDuration();
    QTRY_VERIFY_WITH_TIMEOUT(!peer.messagesOn(heartbeatTopic).isEmpty(), kWait);
    const QJsonObject heartbeat = QJsonDocument::fromJson(peer.messagesOn(heartbeatTopic).first().payload).object();
    QCOMPARE(heartbeat.value(QStringLiteral("type")).toInt(), 630);
    window->engineEvents()->slot_detectNoSound();
    QTRY_VERIFY_WITH_TIMEOUT(!peer.messagesOn(serverTopic).isEmpty(), kWait);
    const QJsonObject detect = QJsonDocument::fromJson(peer.messagesOn(serverTopic).first().payload).object();
    QCOMPARE(detect.value(QStringLiteral("type")).toInt(), 612);
    QCOMPARE(m_logs->actions(QStringLiteral("device_auto_check")),
        QStringList(QStringLiteral("normal|{classid:%1,devicetype:2,result:0}").arg(kClassId)));

    // Broker gone: the window says the class is cut off; one reconnect waits at a time, however many failures
    // come, and each runs in turn.
    auto *banner = window->findChild<NetworkDisconnect *>();
    QVERIFY(banner != nullptr);
    QVERIFY(!banner->isVisibleTo(window));
    ClassTransportUpkeep *upkeep = window->session().transportUpkeep();
    upkeep->setRetryDelayMs(200);
    MessageCapture capture;
    broker.stop();
    QTRY_VERIFY_WITH_TIMEOUT(upkeep->mqttReconnectTimer().isActive(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(banner->isVisibleTo(window), kWait);
    QVERIFY(!upkeep->isClassLinkUp());
    // A slow machine may already have seen the first wait run out and a failed attempt arm the next.
    const auto armed = [&capture] {
        return capture.messages(QtWarningMsg)
            .filter(QStringLiteral("newMqtt:reconnectMqtt 200 milliseconds later"))
            .size();
    };
    const auto pending
        = [&capture] { return capture.messages(QtInfoMsg).count(QStringLiteral("newMqtt:reconnect already pending")); };
    const int armedBefore = armed();
    const int pendingBefore = pending();
    QVERIFY(armedBefore >= 1);
    window->session().transportUpkeep()->mqttLoginFailure(-1, QStringLiteral("refused"));
    window->session().transportUpkeep()->mqttConnectionLost(QStringLiteral("again"));
    QCOMPARE(armed(), armedBefore);
    QCOMPARE(pending(), pendingBefore + 2);
    QTRY_VERIFY_WITH_TIMEOUT(
        capture.messages(QtWarningMsg).count(QStringLiteral("newMqtt:start mqtt reconnect")) >= 2, kWait);
    // Each attempt was armed by one wait; at most the next one is pending.
    const int started = capture.messages(QtWarningMsg).count(QStringLiteral("newMqtt:start mqtt reconnect"));
    QVERIFY(capture.messages(QtWarningMsg).filter(QStringLiteral("milliseconds later")).size() <= started + 1);

    // Failed attempts leave the banner up.
    QVERIFY(banner->isVisibleTo(window));

    // The broker back: the class topic is joined again and the banner goes.
    joined.clear();
    QVERIFY(broker.start());
    QTRY_VERIFY_WITH_TIMEOUT(joined.count() >= 1, 10000);
    QCOMPARE(joined.last().at(0).toString(), kClassId);
    QTRY_VERIFY_WITH_TIMEOUT(MqttImSdk::instance()->isInChannel(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!banner->isVisibleTo(window), kWait);
    QVERIFY(upkeep->isClassLinkUp());

    // Re-entry: leave and logout, then one re-entry request after the logout succeeded.
    QSignalSpy reEnter(&window->session(), &ClassSession::reEnterRequested);
    upkeep->reEnterClass();
    QVERIFY(upkeep->isReEnterPending());
    QTRY_COMPARE_WITH_TIMEOUT(reEnter.count(), 1, kWait);
    QVERIFY(!upkeep->isReEnterPending());
    QVERIFY(!MqttImSdk::instance()->isConnected());
    peer.disconnectFrom();
}

// The window shows the class cut off from its first connect the broker refuses, through the connects held back after
// the refusals, and while a topic of the class is not joined, which is retried as a lost connection is; the banner
// goes only once both the peer topic and the class topic are joined.
void TestClassUpkeep::linkDownUntilBothTopicsJoined()
{
    PELTO_REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    const QString session = QStringLiteral("class-session-4711");
    broker.addUser(QStringLiteral("username_student_") + kMiaUid, session);
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    SubscriptionRefusingRelay relay(broker.port());
    QVERIFY(relay.listen());
    const QString classTopic = QStringLiteral("tp/pelto/signal/channel/%1/message").arg(kClassId);
    relay.refuse(classTopic);
    // The web session the broker takes as the password is an older one.
    const auto useSession = [](const QString &id) {
        HttpMgr::instance()->savePhpSessionId(
            QVariant::fromValue(QList<QNetworkCookie> {QNetworkCookie(QByteArrayLiteral("PHPSESSID"), id.toUtf8())}));
    };
    useSession(QStringLiteral("an-ended-session"));

    MessageCapture capture;
    ClassWidget *window = openWindow(QStringLiteral("student"), relay.uri());
    ClassTransportUpkeep *upkeep = window->session().transportUpkeep();
    upkeep->setRetryDelayMs(100);
    QSignalSpy linkChanges(upkeep, &ClassTransportUpkeep::classLinkChanged);
    auto *banner = window->findChild<NetworkDisconnect *>();
    QVERIFY(banner != nullptr);
    MqttImSdk *mqtt = MqttImSdk::instance();

    // The first connect refused: cut off.
    QTRY_VERIFY_WITH_TIMEOUT(mqtt->connectRefusals() >= 1, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(banner->isVisibleTo(window), kWait);
    QVERIFY(!upkeep->isClassLinkUp());
    // The clock stands still: every retry now is held back, and the banner stays.
    const auto heldBack = [&capture] { return capture.messages(QtInfoMsg).filter(QStringLiteral("held back")).size(); };
    QTRY_VERIFY_WITH_TIMEOUT(heldBack() >= 2, kWait);
    QVERIFY(banner->isVisibleTo(window));

    // The session the broker knows, and the wait over: the next connect gets in and the peer topic is joined, but
    // the class topic is refused: still cut off, and connected again and again while it is.
    useSession(session);
    TestServices::clock().advance(MqttImSdk::kMaxRefusalBackOffMs);
    const auto notJoined = [&capture] {
        return capture.messages(QtCriticalMsg).filter(QStringLiteral("a topic of the class was not joined")).size();
    };
    QTRY_VERIFY_WITH_TIMEOUT(relay.refusals() >= 2 && notJoined() >= 2, kWait * 2);
    QVERIFY(banner->isVisibleTo(window));
    QVERIFY(!upkeep->isClassLinkUp());

    // The broker takes the class topic again: both joined, the banner goes.
    relay.refuse(QString());
    QTRY_VERIFY_WITH_TIMEOUT(mqtt->isInChannel(), kWait * 2);
    QTRY_VERIFY_WITH_TIMEOUT(!banner->isVisibleTo(window), kWait);
    QVERIFY(upkeep->isClassLinkUp());
    // Down once and back once: no peer topic's acknowledgement alone brought it back in between.
    QCOMPARE(linkChanges.size(), 2);
    QCOMPARE(linkChanges.at(0).at(0).toBool(), false);
    QCOMPARE(linkChanges.at(1).at(0).toBool(), true);
}

// A class whose broker cannot be reached when it is entered shows the same banner a later loss shows, keeps trying,
// and the banner goes once the class's topics are joined.
void TestClassUpkeep::brokerUnreachableAtEntry()
{
    PELTO_REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    broker.stop();

    QSignalSpy failed(MqttImSdk::instance(), &MqttImSdk::signal_loginFailure);
    ClassWidget *window = openWindow(QStringLiteral("student"), broker.uri());
    ClassTransportUpkeep *upkeep = window->session().transportUpkeep();
    upkeep->setRetryDelayMs(100);
    auto *banner = window->findChild<NetworkDisconnect *>();
    QVERIFY(banner != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), kWait);
    // No broker answered at all: not a refusal, and still cut off.
    QVERIFY(!MqttImSdk::isRefusedOrHeldBack(failed.first().at(0).toInt()));
    QTRY_VERIFY_WITH_TIMEOUT(banner->isVisibleTo(window), kWait);
    QVERIFY(!upkeep->isClassLinkUp());
    QTRY_VERIFY_WITH_TIMEOUT(failed.count() >= 2, kWait);
    QVERIFY(banner->isVisibleTo(window));

    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(MqttImSdk::instance()->isInChannel(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!banner->isVisibleTo(window), kWait);
    QVERIFY(upkeep->isClassLinkUp());
}

// The broker ends the class's connection with "administrative action": the banner shows at once, while the API server
// is asked whether the session still stands, and nothing reconnects before its answer. No answer proves nothing: the
// class connects again, and the banner goes once it is back in.
void TestClassUpkeep::linkInDoubtWhileTheServerIsAsked()
{
    PELTO_REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    SubscriptionRefusingRelay relay(broker.port());
    QVERIFY(relay.listen());

    QSignalSpy joined(MqttImSdk::instance(), &MqttImSdk::signal_joinChannelSuccess);
    ClassWidget *window = openWindow(QStringLiteral("student"), relay.uri());
    ClassTransportUpkeep *upkeep = window->session().transportUpkeep();
    upkeep->setRetryDelayMs(100);
    auto *banner = window->findChild<NetworkDisconnect *>();
    QVERIFY(banner != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(MqttImSdk::instance()->isInChannel(), kWait);
    QVERIFY(!banner->isVisibleTo(window));

    const QString classInfo = QStringLiteral("/PTV1/PcClass/classInfo");
    m_server->route(classInfo, [](const HttpRecordedRequest &) { return HttpCannedAnswer::hang(); });
    const int askedBefore = m_server->requests(classInfo).size();
    QSignalSpy lost(MqttImSdk::instance(), &MqttImSdk::signal_connectionLost);
    QSignalSpy kicked(MqttImSdk::instance(), &MqttImSdk::signal_onKicked);
    relay.endAll(0x98); // administrative action
    QTRY_VERIFY_WITH_TIMEOUT(m_server->requests(classInfo).size() > askedBefore, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(banner->isVisibleTo(window), kWait);
    QVERIFY(!upkeep->isClassLinkUp());
    QVERIFY(!upkeep->mqttReconnectTimer().isActive());
    QCOMPARE(lost.count(), 0);

    // The API server's time-out: a lost connection, connected again.
    joined.clear();
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!joined.isEmpty(), kWait * 2);
    QTRY_VERIFY_WITH_TIMEOUT(MqttImSdk::instance()->isInChannel(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!banner->isVisibleTo(window), kWait);
    QCOMPARE(kicked.count(), 0);
}

void TestClassUpkeep::rtmRelogin()
{
    ClassWidget *window = openWindow(QStringLiteral("student"));
    ClassTransportUpkeep *upkeep = window->session().transportUpkeep();
    upkeep->setRetryDelayMs(50);
    m_loopback->rtm().clearJournal();

    // With a roster: one relogin waits, with its action line, and runs with the class's token.
    MessageCapture capture;
    upkeep->slot_ontRtmDisconnected(3);
    upkeep->slot_onRtmLoginFailure(5);
    QVERIFY(upkeep->rtmReloginTimer().isActive());
    QCOMPARE(capture.messages(QtWarningMsg).filter(QStringLiteral("relogin 50 milliseconds later")).size(), 1);
    QCOMPARE(m_logs->actions(QStringLiteral("sig_relogin")).size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(capture.contains(QStringLiteral("end agora rtm relogin")), kWait);
    QVERIFY(capture.messages(QtWarningMsg).count(QStringLiteral("start agora rtm relogin")) >= 1);
    QVERIFY(!m_logs->eventBodies().filter(QStringLiteral("\"event_id\":249")).isEmpty());
    QCOMPARE(m_logs->eventBodies().filter(QStringLiteral("\"event_id\":455")).size(), 1);

    // The roster released: nothing is scheduled.
    releaseRoster(*window);
    capture.clear();
    upkeep->slot_ontRtmDisconnected(3);
    QVERIFY(capture.hasMessage(QtWarningMsg, QStringLiteral("User relogin")));
    QVERIFY(capture.hasMessage(QtWarningMsg, QStringLiteral("<relogin> User list is nullptr")));
    QVERIFY(!upkeep->rtmReloginTimer().isActive());

    // Leaving the class drops a reconnect still waiting: it would log back in to the class left.
    window->session().transportUpkeep()->scheduleMqttReconnect();
    QVERIFY(upkeep->mqttReconnectTimer().isActive());
    window->destoryMode();
    QVERIFY(!upkeep->mqttReconnectTimer().isActive());
}

void TestClassUpkeep::reEnterAgainstReconnects()
{
    ClassWidget *window = openWindow(QStringLiteral("student"));
    ClassTransportUpkeep *upkeep = window->session().transportUpkeep();
    QSignalSpy reEnter(&window->session(), &ClassSession::reEnterRequested);

    auto *banner = window->findChild<NetworkDisconnect *>();
    QVERIFY(banner != nullptr);

    // A reconnect waiting as the re-entry starts would log back in to the class being left.
    window->session().transportUpkeep()->mqttConnectionLost(QStringLiteral("before"));
    QVERIFY(upkeep->mqttReconnectTimer().isActive());
    QVERIFY(banner->isVisibleTo(window));
    upkeep->reEnterClass();
    QVERIFY(upkeep->isReEnterPending());
    QVERIFY(!upkeep->mqttReconnectTimer().isActive());
    // Nothing is lost by a leave the class asked for.
    QVERIFY(!banner->isVisibleTo(window));

    // Failures while leaving arm none; a lost connection is as good as the logout.
    window->session().transportUpkeep()->mqttLoginFailure(-1, QStringLiteral("refused"));
    QVERIFY(!upkeep->mqttReconnectTimer().isActive());
    window->session().transportUpkeep()->mqttConnectionLost(QStringLiteral("closed"));
    QVERIFY(!banner->isVisibleTo(window));
    QCOMPARE(reEnter.count(), 1);
    QVERIFY(!upkeep->isReEnterPending());
    QVERIFY(!upkeep->mqttReconnectTimer().isActive());
    // The logout's own late outcome re-enters no second time.
    window->session().transportUpkeep()->mqttLogoutSuccess();
    QCOMPARE(reEnter.count(), 1);

    // Once re-entered, a lost connection is retried again.
    window->session().transportUpkeep()->mqttConnectionLost(QStringLiteral("later"));
    QVERIFY(upkeep->mqttReconnectTimer().isActive());
}

void TestClassUpkeep::transportConnections()
{
    ClassWidget *window = openWindow(QStringLiteral("student"));
    AgoraIMRtmMgr *rtm = AgoraIMRtmMgr::instance();
    // Logging in again does not connect the RTM signals twice.
    window->session().transportUpkeep()->rtmLogin(true, QStringLiteral("rtm-token"));
    window->session().transportUpkeep()->rtmLogin(true, QStringLiteral("rtm-token"));
    MessageCapture capture;
    emit rtm->signal_onChannelUserJoined(QStringLiteral("77"));
    emit rtm->signal_onChannelJoinFailed(kClassId, 9);
    QCOMPARE(capture.messages().count(QStringLiteral("slot_ontRtmChannelUserJoined, uid:77")), 1);
    QCOMPARE(m_logs->actions(QStringLiteral("rtm_joinchannel_failure")),
        QStringList(QStringLiteral("error|{channelid:%1, code:9}").arg(kClassId)));
    QCOMPARE(m_logs->eventBodies().filter(QStringLiteral("\"event_id\":460")).size(), 1);
    window->session().transportUpkeep()->rtmLogin(false, QString());
    capture.clear();
    emit rtm->signal_onChannelUserJoined(QStringLiteral("77"));
    QVERIFY(!capture.contains(QStringLiteral("slot_ontRtmChannelUserJoined")));

    // Tencent IM: logged out, no slot of its table runs any more.
    TencentIMSdk *im = TencentIMSdk::instance();
    emit im->signal_tencentLoginFail(70001);
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("slot_onTencentLoginFail, errorCode: 70001")));
    window->session().transportUpkeep()->tencentImLogin(false, QString());
    capture.clear();
    emit im->signal_tencentLoginFail(70001);
    emit im->signal_tencentLogin(kMiaUid);
    QVERIFY(!capture.contains(QStringLiteral("slot_onTencentLogin")));

    // The send-error slot only knows the entry message, whose id stays empty.
    emit SendAndReceiveMsg::instance()->signal_onMessageSendError(QStringLiteral("m-1"), 3);
    QVERIFY(!capture.contains(QStringLiteral("entermsg")));
}

void TestClassUpkeep::memberEvents()
{
    AppContext::instance()->setShowLateCountDown(1);
    AppContext::instance()->setLateLimitTime(120);
    ClassWidget *window = openWindow(QStringLiteral("student"));
    window->slot_videoChannelJoinedSuccess(kClassId, kMiaUid);
    QVERIFY(window->session().timers()->lateCountdownTimer->isActive());
    WidgetVideoItem *teacher = window->getVideoItemList()->getTeacherItem();
    teacher->setCountDown(90, true);
    m_script->journal.clear();

    // The teacher joins before the begin time: the tile shows the video, the count-down stops.
    TestServices::clock().set((kBegin - 10) * 1000);
    window->slot_onChannelUserJoined(kTeacherUid);
    QVERIFY(m_script->journal.contains(QStringLiteral("1:setupRemoteVideo(%1,view)").arg(kTeacherUid)));
    QVERIFY(teacher->isJoined());
    QVERIFY(!window->session().timers()->lateCountdownTimer->isActive());
    QCOMPARE(teacher->findChild<QLabel *>(QStringLiteral("labelCounter"))->text(), QString());
    QVERIFY(!ClassProbe::state(window->session()).teacherArrived);

    // The teacher leaves: the tile lets the video go; a student's window writes 322 and 234.
    window->slot_onChannelUserLeaved(kTeacherUid);
    QVERIFY(!teacher->isJoined());
    QVERIFY(m_script->journal.contains(QStringLiteral("1:setupRemoteVideo(%1,null)").arg(kTeacherUid)));
    QVERIFY(teacher->findChild<QLabel *>(QStringLiteral("labelAlertMsg"))->text().startsWith(QStringLiteral("Olsen")));
    const QStringList events = m_logs->eventBodies();
    QCOMPARE(events.filter(QStringLiteral("\"event_id\":322")),
        QStringList(
            QStringLiteral("\"event_id\":322,\"event_name\":\"other_leave_room\",\"attribute\":{\"room\":\"%1\","
                           "\"user\":%2}")
                .arg(kClassId, kTeacherUid)));
    QCOMPARE(events.filter(QStringLiteral("\"event_id\":234")).size(), 1);

    // Without a roster the tile work still runs; the roster steps are skipped.
    releaseRoster(*window);
    MessageCapture capture;
    window->slot_onChannelUserJoined(kTeacherUid);
    QVERIFY(teacher->isJoined());
    QVERIFY(capture.hasMessage(QtWarningMsg, QStringLiteral("userList is nullptr")));
}

void TestClassUpkeep::errorClassification_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("deviceType");
    QTest::newRow("1008: microphone") << 1008 << 2;
    QTest::newRow("-1302: microphone") << -1302 << 2;
    QTest::newRow("-1321: speaker") << -1321 << 1;
    QTest::newRow("1600: camera") << 1600 << 3;
    QTest::newRow("-1301: camera") << -1301 << 3;
    QTest::newRow("17: none") << 17 << 0;
}

void TestClassUpkeep::errorClassification()
{
    QFETCH(int, code);
    QFETCH(int, deviceType);
    QCOMPARE(ClassEngineEvents::deviceTypeOfError(code), deviceType);
}

void TestClassUpkeep::sdkReports()
{
    ClassWidget *window = openWindow(QStringLiteral("student"));
    // Two errors in quick succession: both reports reach the log service.
    window->engineEvents()->sdkError(1, 17, QStringLiteral("first"));
    window->engineEvents()->sdkError(5, 17, QStringLiteral("second"));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(kTrackPath).size(), 2, kWait);
    QStringList remarks;
    for (const HttpRecordedRequest &request : m_server->requests(kTrackPath)) {
        QCOMPARE(queryValue(request, QStringLiteral("type")), QStringLiteral("SDKDeviceReport"));
        QCOMPARE(queryValue(request, QStringLiteral("scene")), QStringLiteral("031"));
        const QJsonObject data = trackData(request);
        QStringList keys = data.keys();
        QCOMPARE(keys, QStringList({"cid", "code", "did", "dname", "rmk", "sdk", "systime", "ua", "v"}));
        QCOMPARE(data.value(QStringLiteral("cid")).toString(), kClassId);
        QCOMPARE(data.value(QStringLiteral("code")).toInt(), 17);
        QCOMPARE(data.value(QStringLiteral("systime")).toString(), QString::number(kBegin));
        remarks << data.value(QStringLiteral("sdk")).toString() + ' ' + data.value(QStringLiteral("rmk")).toString();
    }
    remarks.sort();
    QCOMPARE(remarks, QStringList({"agora first", "tencent second"}));

    // The network quality report, asked by the engine events, gives seconds.
    emit window->engineEvents()->networkQualityReportRequested(1500);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(kTrackPath).size(), 3, kWait);
    const HttpRecordedRequest quality = m_server->requests(kTrackPath).last();
    QCOMPARE(queryValue(quality, QStringLiteral("type")), QStringLiteral("NetworkWarning"));
    const QJsonObject net
        = trackData(quality).value(QStringLiteral("perf")).toObject().value(QStringLiteral("net")).toObject();
    QCOMPARE(net.value(QStringLiteral("pub")).toString(), QStringLiteral("1.5"));
    QCOMPARE(net.value(QStringLiteral("sdk")).toObject().value(QStringLiteral("type")).toString(), QStringLiteral("0"));
    QCOMPARE(ClassLogReports::packetLogJson(0.5, 12, {}),
        QStringLiteral(
            R"({"perf":{"cpu":"0.5","mem":"12","net":{"api":"","mqtt":"","pub":"","sdk":{"quality":0,"type":"0","ver":"0"}}}})"));

    // A report the log service refuses joins the ones sent again once the network is back.
    m_server->route(kTrackPath, [](const HttpRecordedRequest &) { return HttpCannedAnswer(503, "busy"); });
    QSignalSpy sent(window->reports(), &ClassLogReports::sdkInfoReportSent);
    emit window->engineEvents()->sdkInfoReportRequested(
        QStringLiteral("agora"), QStringLiteral("cam-1"), QStringLiteral("Camera"), 1600, QStringLiteral("third"));
    QCOMPARE(sent.count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(window->engineEvents()->failedTrackUrls().size(), 1, kWait);
    QVERIFY(window->engineEvents()->failedTrackUrls().first().contains(kTrackPath));

    // A class event asked by the material: the event address with the class and the own uid.
    const QByteArray event
        = QStringLiteral("%1?APIVersion=0.6.0&room=%2&source=13&utype=2&uid=%3&event=5002&__topic__=prod-ani2pdf")
              .arg(kEventPath, kClassId, kMiaUid)
              .toUtf8();
    const auto eventSent = [this, &event] {
        const QList<HttpRecordedRequest> requests = m_server->requests(kEventPath);
        return std::any_of(requests.cbegin(), requests.cend(),
            [&event](const HttpRecordedRequest &request) { return request.target == event; });
    };
    emit window->material()->classEventReportRequested(5002);
    QTRY_VERIFY_WITH_TIMEOUT(eventSent(), kWait);
}

void TestClassUpkeep::deviceErrorReports_data()
{
    QTest::addColumn<bool>("deviceError"); // the engine's device error, else its plain error
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("device"); // what a device error names: an id (kind 1) or a name (the other engine)
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("sdk");
    QTest::addColumn<QString>("did");
    QTest::addColumn<QString>("dname");

    QTest::newRow("kind 1 names the camera by id") << true << 1 << "cam-2" << 3 << 1501 << "agora"
                                                   << ""
                                                   << "Cam Two";
    QTest::newRow("other engine names the microphone by name") << true << 5 << "Mic Two" << 2 << -1302 << "tencent"
                                                               << "mic-2"
                                                               << "Mic Two";
    QTest::newRow("device not in the list") << true << 1 << "cam-9" << 3 << 1501 << "agora"
                                            << ""
                                            << "";
    QTest::newRow("no device named") << true << 5 << "" << 1 << -1321 << "tencent"
                                     << ""
                                     << "";
    // Both names are looked up in the list of the type the code gave, so the speaker's is not found there.
    QTest::newRow("kind 1 audio error: speaker and microphone in use") << false << 1 << "" << 0 << 1008 << "agora"
                                                                       << "spk-2+mic-2"
                                                                       << "+Mic Two";
    QTest::newRow("kind 1 camera error: the camera in use") << false << 1 << "" << 0 << 1600 << "agora"
                                                            << "cam-2"
                                                            << "Cam Two";
    QTest::newRow("other engine speaker error: the speaker in use") << false << 5 << "" << 0 << -1321 << "tencent"
                                                                    << "spk-2"
                                                                    << "Speaker Two";
    QTest::newRow("unclassified error: no device") << false << 5 << "" << 0 << 17 << "tencent"
                                                   << ""
                                                   << "";
}

// An engine's error in class, from the engine event bus through the class window to the log service: the report
// carries the id and the name of the device concerned.
void TestClassUpkeep::deviceErrorReports()
{
    QFETCH(bool, deviceError);
    QFETCH(int, engine);
    QFETCH(QString, device);
    QFETCH(int, deviceType);
    QFETCH(int, code);
    QFETCH(QString, sdk);
    QFETCH(QString, did);
    QFETCH(QString, dname);

    const auto devices = [](const QString &prefix, const QString &label) {
        QVector<AVSDK::DeviceInfo> list;
        for (const QString &number : {QStringLiteral("1"), QStringLiteral("2")}) {
            AVSDK::DeviceInfo info;
            info.id = info.id2 = prefix + QLatin1Char('-') + number;
            info.name = label + (number == QLatin1String("1") ? QStringLiteral(" One") : QStringLiteral(" Two"));
            list << info;
        }
        return list;
    };
    m_script->devices[1] = devices(QStringLiteral("spk"), QStringLiteral("Speaker"));
    m_script->devices[2] = devices(QStringLiteral("mic"), QStringLiteral("Mic"));
    m_script->devices[3] = devices(QStringLiteral("cam"), QStringLiteral("Cam"));
    TestServices::reset<DeviceDetectingUtil>();
    DeviceDetectingUtil::instance()->init();
    SDKProxy *proxy = SDKProxy::instance();
    proxy->setAudioOutputDevice(QStringLiteral("spk-2"), QStringLiteral("Speaker Two"));
    proxy->setAudioInputDevice(QStringLiteral("mic-2"), QStringLiteral("Mic Two"));
    proxy->setVideoDevice(QStringLiteral("cam-2"), QStringLiteral("Cam Two"));

    openWindow(QStringLiteral("student"));
    if (deviceError)
        emit SDKEventsBus::instance()->signal_onDeviceError(engine, device, deviceType, code, QStringLiteral("lost"));
    else
        emit SDKEventsBus::instance()->signal_onError(engine, code, QStringLiteral("lost"));

    // The container's own role window, whose class never starts here, hears the bus too: the report of this class
    // is the one with its id.
    const auto reports = [this] {
        QList<QJsonObject> found;
        for (const HttpRecordedRequest &request : m_server->requests(kTrackPath)) {
            if (queryValue(request, QStringLiteral("type")) == QLatin1String("SDKDeviceReport")
                && trackData(request).value(QStringLiteral("cid")).toString() == kClassId)
                found << trackData(request);
        }
        return found;
    };
    QTRY_COMPARE_WITH_TIMEOUT(reports().size(), 1, kWait);
    const QJsonObject data = reports().first();
    QCOMPARE(data.value(QStringLiteral("sdk")).toString(), sdk);
    QCOMPARE(data.value(QStringLiteral("did")).toString(), did);
    QCOMPARE(data.value(QStringLiteral("dname")).toString(), dname);
    QCOMPARE(data.value(QStringLiteral("code")).toInt(), code);
    QCOMPARE(data.value(QStringLiteral("rmk")).toString(), QStringLiteral("lost"));
}

void TestClassUpkeep::networkToasts_data()
{
    QTest::addColumn<QList<int>>("rtimes");
    QTest::addColumn<QList<int>>("atSeconds");
    QTest::addColumn<QStringList>("shown"); // "abnormal" or "unstable", in order
    QTest::newRow("-1 is abnormal") << QList<int> {-1} << QList<int> {0} << QStringList {"abnormal"};
    QTest::newRow("800 twice 10 s apart: one toast")
        << QList<int> {800, 800} << QList<int> {0, 10} << QStringList {"unstable"};
    QTest::newRow("800 then 1200 20 s apart: two")
        << QList<int> {800, 1200} << QList<int> {0, 20} << QStringList {"unstable", "abnormal"};
    QTest::newRow("600 is fine") << QList<int> {600} << QList<int> {0} << QStringList {};
    QTest::newRow("a good result also holds off the next toast")
        << QList<int> {100, 900} << QList<int> {0, 5} << QStringList {};
}

void TestClassUpkeep::networkToasts()
{
    QFETCH(QList<int>, rtimes);
    QFETCH(QList<int>, atSeconds);
    QFETCH(QStringList, shown);
    ClassWidget *window = openWindow(QStringLiteral("student"));
    QStringList seen;
    for (int i = 0; i < rtimes.size(); ++i) {
        TestServices::clock().set((kBegin + atSeconds.at(i)) * 1000);
        const int before = toasts(window).size();
        window->engineEvents()->slot_onLocalNetworkQuality(rtimes.at(i));
        if (toasts(window).size() > before) {
            const QString text = toastText(toasts(window).last());
            seen << (text.contains(QStringLiteral("异常"))    ? "abnormal"
                    : text.contains(QStringLiteral("不稳定")) ? "unstable"
                                                              : text);
        }
    }
    QCOMPARE(seen, shown);
    // Every result is reported.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(kTrackPath).size(), rtimes.size(), kWait);
}

void TestClassUpkeep::pingProbe()
{
    ClassWidget *window = openWindow(QStringLiteral("student"));
    ClassEngineEvents *events = window->engineEvents();
    int made = 0;
    events->setProbeFactory([&made] {
        ++made;
        auto *worker = new NetworkSpeedTestThread(1);
        worker->setEngineFactory([] { return std::make_unique<FixedPing>(800); });
        worker->setPause([](int) {});
        return worker;
    });
    MessageCapture capture;
    // Good quality, another member, or no address: no probe.
    setHostIp(*window, QString());
    events->slot_currentNetworkQuality(kMiaUid, 1, 6);
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("Test local ip address is null.")));
    setHostIp(*window, QStringLiteral("127.0.0.1"));
    events->slot_currentNetworkQuality(kMiaUid, 1, 2);
    events->slot_currentNetworkQuality(kTeacherUid, 1, 6);
    QCOMPARE(made, 0);

    // Bad quality: one probe at a time; it ends, and its result is reported.
    events->slot_currentNetworkQuality(kMiaUid, 1, 6);
    events->slot_currentNetworkQuality(kMiaUid, 1, 6);
    QCOMPARE(made, 1);
    QTRY_VERIFY_WITH_TIMEOUT(capture.contains(QStringLiteral("本地Ping延时时间：800ms")), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!events->isProbeRunning(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(kTrackPath).size(), 1, kWait);
    events->slot_currentNetworkQuality(kMiaUid, 1, 6);
    QCOMPARE(made, 2);
    QTRY_VERIFY_WITH_TIMEOUT(!events->isProbeRunning(), kWait);
}

void TestClassUpkeep::failedTrackUrls()
{
    ClassWidget *window = openWindow(QStringLiteral("student"));
    ClassEngineEvents *events = window->engineEvents();
    bool empty = false;
    // A failure is a server error: a dropped connection could leave the client a closed keep-alive
    // connection to send the next request on, which fails that one too.
    m_server->route(QStringLiteral("/t"), [&empty](const HttpRecordedRequest &) {
        return empty ? HttpCannedAnswer(200, QByteArray()) : HttpCannedAnswer(503, "busy");
    });
    const auto fail = [&](const QString &url) {
        EntityNetworkReplyHolder *reply = StudentApis::instance()->getByUrlWithTimeout(window, url);
        QSignalSpy failed(reply, &EntityNetworkReplyHolder::signal_onFailure);
        connect(reply, &EntityNetworkReplyHolder::signal_onFailure, events,
            &ClassEngineEvents::slot_onFailure_saveQualityLogEvents);
        QVERIFY(failed.wait(kWait));
    };
    const QString url = m_server->url(QStringLiteral("/t?n=1"));
    fail(url);
    fail(url);
    QCOMPARE(window->engineEvents()->failedTrackUrls(), QStringList(url));

    // The network back: each listed URL is sent again; an empty answer (5000) takes it off the list.
    empty = true;
    window->engineEvents()->networkResume();
    QTRY_COMPARE_WITH_TIMEOUT(window->engineEvents()->failedTrackUrls(), QStringList(), kWait);

    // A long outage: the list keeps the newest entries only.
    empty = false;
    for (int i = 0; i < ClassEngineEvents::kMaxFailedUrls + 3; ++i)
        fail(m_server->url(QStringLiteral("/t?n=%1").arg(i)));
    QCOMPARE(window->engineEvents()->failedTrackUrls().size(), ClassEngineEvents::kMaxFailedUrls);
    QCOMPARE(window->engineEvents()->failedTrackUrls().first(), m_server->url(QStringLiteral("/t?n=3")));
}

void TestClassUpkeep::classEvent_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("materialType");
    QTest::addColumn<bool>("reported");
    QTest::newRow("teacher, H5 lesson") << QStringLiteral("teacher") << 1 << true;
    QTest::newRow("teacher, PDF lesson") << QStringLiteral("teacher") << 0 << false;
    QTest::newRow("student, H5 lesson") << QStringLiteral("student") << 1 << false;
}

void TestClassUpkeep::classEvent()
{
    // A teacher's class opening on the H5 material says so to the log service.
    QFETCH(QString, role);
    QFETCH(int, materialType);
    QFETCH(bool, reported);
    openWindow(role, QString(), materialType);
    const QString uid = role == QLatin1String("teacher") ? kTeacherUid : kMiaUid;
    const QByteArray opened
        = QStringLiteral("%1?APIVersion=0.6.0&room=%2&source=13&utype=2&uid=%3&event=5101&__topic__=prod-ani2pdf")
              .arg(kEventPath, kClassId, uid)
              .toUtf8();
    const auto sent = [this, &opened] {
        int count = 0;
        for (const HttpRecordedRequest &request : m_server->requests(kEventPath))
            count += request.target == opened ? 1 : 0;
        return count;
    };
    if (reported) {
        QTRY_COMPARE_WITH_TIMEOUT(sent(), 1, kWait);
    } else {
        QTest::qWait(300);
        QCOMPARE(sent(), 0);
    }
}

void TestClassUpkeep::everyBrokerRefused_data()
{
    QTest::addColumn<QStringList>("brokers");
    QTest::addColumn<bool>("told");
    // 192.0.2.0/24 is reserved for documentation; no connection is tried to either address.
    QTest::newRow("none may be used") << QStringList {"tcp://192.0.2.1:1883", "tcp://192.0.2.1:1883@127.0.0.1"} << true;
    QTest::newRow("one may be used") << QStringList {"tcp://192.0.2.1:1883", "tcp://127.0.0.1:1"} << false;
}

void TestClassUpkeep::everyBrokerRefused()
{
    // A shipped build whose login answer names no broker it may use tells the user, once, instead of
    // retrying in vain every two seconds.
    QFETCH(QStringList, brokers);
    QFETCH(bool, told);
    ClassWidget *window = openWindow(QStringLiteral("student"));
    ClassTransportUpkeep *upkeep = window->session().transportUpkeep();
    upkeep->setRetryDelayMs(60000);
    TestDevConfig::useBuiltin(QStringLiteral("master"), QStringLiteral("student"));
    GlobalDataMgr::instance()->setMqttAddrList(brokers);
    GlobalDataMgr::instance()->initMqttAddr();
    const auto notices = [window] { return window->findChildren<promptMessageWidget *>(); };
    for (int attempt = 0; attempt < 2; ++attempt) {
        QSignalSpy failed(MqttImSdk::instance(), &MqttImSdk::signal_loginFailure);
        upkeep->slot_onMqttReconnectTimer();
        QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), kWait);
        QCOMPARE(upkeep->mqttReconnectTimer().isActive(), !told);
        QCOMPARE(notices().size(), told ? 1 : 0);
    }
}

void TestClassUpkeep::cameraBusy()
{
    ClassWidget *window = openWindow(QStringLiteral("teacher"));
    window->engineEvents()->cameraUsedError();
    window->engineEvents()->cameraUsedError();
    const auto openBoxes = [window] {
        QList<QMessageBox *> open;
        for (QMessageBox *box : window->findChildren<QMessageBox *>(QStringLiteral("cameraBusyBox"))) {
            if (box->isVisible())
                open << box;
        }
        return open;
    };
    QCOMPARE(openBoxes().size(), 1);
    openBoxes().first()->done(QMessageBox::Ok);
    QVERIFY(openBoxes().isEmpty());
    window->engineEvents()->cameraUsedError();
    QCOMPARE(openBoxes().size(), 1);
    // Closing the class while the box is open takes the box along.
    m_room.reset();
}

PELTO_QTEST_MAIN(TestClassUpkeep)
#include "tst_classupkeep.moc"
