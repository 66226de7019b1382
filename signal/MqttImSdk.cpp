#include "signal/MqttImSdk.h"

#include "signal/MqttBroker.h"
#include "signal/MqttCallbackBridge.h"

#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/Clock.h"
#include "core/DottingLog.h"
#include "core/EventRecord.h"
#include "core/GlobalDataMgr.h"
#include "core/LogMask.h"
#include "core/TextCut.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/StudentApis.h"
#include "protocol/ClassDurationHeartbeat.h"
#include "protocol/ImMsg.h"
#include "protocol/ImMsgHeader.h"
#include "protocol/JoinChannelEntity.h"
#include "protocol/LeaveChannelEntity.h"
#include "protocol/MsgPacker.h"
#include "session/GlobalCurrentUser.h"

#include <QDateTime>
#include <QDebug>

#include <MQTTAsync.h>

namespace {

// Classroom message types this transport builds or reads.
const int kMsgTypeJoinChannel = 111;
const int kMsgTypeLeaveChannel = 112;
const int kMsgTypeUserJoin = 113;
const int kMsgTypeConfigHeartBeat = 630;

const int kQos = 1;
const int kWillQos = 0;
// The library's code for a request it could not even start (no client, no broker).
const int kRefusedCode = MQTTASYNC_FAILURE;

QString errorText(int code)
{
    const char *text = MQTTAsync_strerror(code);
    return text ? QString::fromUtf8(text) : QString();
}

// Flags print as 0 or 1.
QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// The library handle and every structure and text it may read after a call returned.
struct MqttImSdk::Client
{
    MQTTAsync handle = nullptr;
    quintptr key = 0;
    QByteArray clientId;
    QByteArray serverUri;
    // Copies for the running connect, so a later login() cannot pull them from under the library.
    QByteArray userName;
    QByteArray password;
    QByteArray willTopic;
    QByteArray willMessage;
    QByteArray trustStore;
    MQTTAsync_willOptions will = MQTTAsync_willOptions_initializer;
    MQTTAsync_SSLOptions ssl = MQTTAsync_SSLOptions_initializer;
};

MqttImSdk::MqttImSdk()
    : m_arrivals(kMaxInboxMessages, kMaxInboxChars, kArrivalsPerTurn,
        [this](const MqttInbox::Arrival &arrival) { handleArrival(arrival); })
    , m_presenceReplies(kPresenceIntervalMs, kMaxPresenceMembers, [this](const QString &uid) { answerPresence(uid); })
{
    // By name too, for a queued receiver or a signal spy.
    qRegisterMetaType<ImMsgParsing::ParsedMsg>();
    connectFirstStage();
    connect(&m_arrivals, &MqttArrivalTurns::signal_stateLost, this, &MqttImSdk::catchUpAfterLoss);
    m_logoutWait.setSingleShot(true);
    m_logoutWait.setInterval(kLogoutSendWaitMs);
    connect(&m_logoutWait, &QTimer::timeout, this, [this] {
        if (!m_logoutWhenSent)
            return;
        qWarning().noquote() << QStringLiteral("connectMqtt: logout after %1 ms with %2 publishes not answered")
                                    .arg(kLogoutSendWaitMs)
                                    .arg(m_sends.waiting() + m_sends.inFlight());
        m_logoutWhenSent = false;
        disconnectNow();
    });
}

MqttImSdk::~MqttImSdk()
{
    // Nobody is left to hear about the sends that did not go.
    m_sends.abandon();
    destroyClient();
}

QString MqttImSdk::thisText() const
{
    return QStringLiteral(", this:0x%1").arg(reinterpret_cast<quintptr>(this), 0, 16);
}

void MqttImSdk::connectFirstStage()
{
    // Queued even when emitted on the GUI thread (a request the library refused at once), so every outcome reaches
    // its slot after the call that caused it has returned. Connected once however often this runs.
    const auto relay = [this](auto signal, auto slot) {
        disconnect(this, signal, this, slot);
        connect(this, signal, this, slot, Qt::QueuedConnection);
    };
    relay(&MqttImSdk::signalLoginSuccess, &MqttImSdk::slot_loginSuccess);
    relay(&MqttImSdk::signalLoginFailure, &MqttImSdk::slot_loginFailure);
    relay(&MqttImSdk::signalLogoutSuccess, &MqttImSdk::slot_logoutSuccess);
    relay(&MqttImSdk::signalLogoutFailure, &MqttImSdk::slot_logoutFailure);
    relay(&MqttImSdk::signalJoinChannelSuccess, &MqttImSdk::slot_joinChannelSuccess);
    relay(&MqttImSdk::signalJoinChannelFailure, &MqttImSdk::slot_joinChannelFailure);
    relay(&MqttImSdk::signalLeaveChannelSuccess, &MqttImSdk::slot_leaveChannelSuccess);
    relay(&MqttImSdk::signalLeaveChannelFailure, &MqttImSdk::slot_leaveChannelFailure);
    relay(&MqttImSdk::signalSendMsgSuccess, &MqttImSdk::slot_sendMsgSuccess);
    relay(&MqttImSdk::signalSendMsgFailure, &MqttImSdk::slot_sendMsgFailure);
    relay(&MqttImSdk::signalMessageDelivered, &MqttImSdk::slot_messageDelivered);
    relay(&MqttImSdk::signalConnectionLost, &MqttImSdk::slot_connectionLost);
    relay(&MqttImSdk::signalDisconnected, &MqttImSdk::slot_disconnected);
}

bool MqttImSdk::isSafeTopicLevel(const QString &id)
{
    if (id.isEmpty() || id.size() > 128)
        return false;
    for (const QChar c : id) {
        if (c == QLatin1Char('/') || c == QLatin1Char('+') || c == QLatin1Char('#') || c.unicode() < 0x20
            || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

void MqttImSdk::setMsgPacker(MsgPacker *packer)
{
    m_packer = packer;
}

MsgPacker *MqttImSdk::packer()
{
    if (m_packer)
        return m_packer;
    if (!m_ownPacker)
        m_ownPacker = std::make_unique<MsgPacker>();
    return m_ownPacker.get();
}

// ---- connection and login ----

void MqttImSdk::init(const QString &uid)
{
    qInfo().noquote() << QStringLiteral("newMqtt:init MqttImSdk.");
    ++m_clientGeneration;
    m_isChannelJoined = false;
    m_isP2pJoined = false;
    m_isDoingLogout = false;
    m_isLoginInFuture = false;
    m_isDoingLogin = false;
    forgetPresence();

    if (const MQTTAsync_nameValue *info = MQTTAsync_getVersionInfo(); info && info->name) {
        qInfo().noquote() << QStringLiteral("[MQTT Client Library version] name:%1, value:%2")
                                 .arg(QString::fromUtf8(info->name), QString::fromUtf8(info->value));
    }

    // A client made earlier is released first, so that its callbacks end.
    releaseClient();

    m_serverUri = GlobalDataMgr::instance()->currentMqttAddr().toUtf8();
    qInfo().noquote() << QStringLiteral("newMqtt:server_url:")
            + (MqttBroker::hasUserInfo(m_serverUri) ? QStringLiteral("<with user information, not shown>")
                                                    : QString::fromUtf8(m_serverUri));

    const QString clientId
        = (isStudentRole() ? QStringLiteral("client_student_") : QStringLiteral("client_teacher_")) + uid;
    qInfo().noquote() << QStringLiteral("init mqtt client, clientId:%1").arg(clientId);

    auto client = std::make_unique<Client>();
    client->clientId = clientId.toUtf8();
    client->serverUri = m_serverUri;
    if (m_serverUri.isEmpty()) {
        // The library would take an empty URI for a host; without a broker there is no client,
        // and the next login reports failure so that the class window tries again.
        qCritical().noquote() << QStringLiteral("MQTTAsync_create error, errCode:%1, clientId:%2")
                                     .arg(MQTTASYNC_BAD_PROTOCOL)
                                     .arg(clientId);
    } else {
        // MQTT 5: a broker can say why it ends a connection, another device taking its place among the reasons.
        MQTTAsync_createOptions createOptions = MQTTAsync_createOptions_initializer5;
        // The library holds at most this many beyond those in flight (its own default is 100): the queue hands it
        // its window's worth at a time, and everything still waiting when the client logs out.
        createOptions.maxBufferedMessages = kMaxQueuedPublishes;
        const int rc = MQTTAsync_createWithOptions(&client->handle, client->serverUri.constData(),
            client->clientId.constData(), MQTTCLIENT_PERSISTENCE_NONE, nullptr, &createOptions);
        if (rc != MQTTASYNC_SUCCESS) {
            qCritical().noquote()
                << QStringLiteral("MQTTAsync_create error, errCode:%1, clientId:%2").arg(rc).arg(clientId);
            client->handle = nullptr;
        }
    }
    if (client->handle) {
        client->key = MqttCallbackBridge::registerClient(this);
        const int rc = MQTTAsync_setCallbacks(client->handle, reinterpret_cast<void *>(client->key),
            &MqttCallbackBridge::onConnectionLost, &MqttCallbackBridge::onMessageArrived,
            &MqttCallbackBridge::onDeliveryComplete);
        if (rc != MQTTASYNC_SUCCESS) {
            qCritical().noquote()
                << QStringLiteral("MQTTAsync_setCallbacks error, errCode:%1, clientId:%2").arg(rc).arg(clientId);
        }
        if (MQTTAsync_setDisconnected(
                client->handle, reinterpret_cast<void *>(client->key), &MqttCallbackBridge::onDisconnected)
            != MQTTASYNC_SUCCESS) {
            qCritical().noquote() << QStringLiteral("MQTTAsync_setDisconnected error, clientId:%1").arg(clientId);
        }
    }
    m_client = std::move(client);

    connectFirstStage();
}

void MqttImSdk::login(const QString &classId, const QString &uid, const QString &password)
{
    m_classId = classId;
    m_uid = uid;
    m_arrivals.inbox().setOwnId(uid);
    m_userName = ((isStudentRole() ? QStringLiteral("username_student_") : QStringLiteral("username_teacher_")) + uid)
                     .toUtf8();
    const QByteArray newPassword = password.toUtf8();
    // The brokers' refusals were of another sign-in: this one is tried at once.
    if (newPassword != m_password)
        m_refusals = 0;
    m_password = newPassword;

    qInfo().noquote() << QStringLiteral("newMqtt: start login class:%1, uid:%2, isDoingLogout:%3, isLoginInFuture:%4")
                             .arg(classId, uid, flag(m_isDoingLogout), flag(m_isLoginInFuture))
            + thisText();
    EventRecord(240, QStringLiteral("mqtt_login_start")).text(QStringLiteral("room"), m_classId).write();

    if (m_isDoingLogout) {
        m_isLoginInFuture = true;
    } else {
        loginImpl();
        m_isLoginInFuture = false;
    }

    qInfo().noquote() << QStringLiteral("newMqtt: end login class:%1, uid:%2, isLoginInFuture:%3, isLoginInFuture:%4")
                             .arg(classId, uid, flag(m_isLoginInFuture), flag(m_isLoginInFuture))
            + thisText();
}

void MqttImSdk::loginImpl()
{
    ActionLog::instance()->actionNormal(QStringLiteral("mqtt_login_start"),
        QStringLiteral("{uid:%1,isDoingLogout:%2,isLoginInFuture:%3,isDoingLogin:%4}")
            .arg(m_uid, flag(m_isDoingLogout), flag(m_isLoginInFuture), flag(m_isDoingLogin)));
    qInfo().noquote() << QStringLiteral(
                             "newMqtt: start loginImpl, classId:%1, uid:%2, isLoginInFuture:%3, isDoingLogin:%4")
                             .arg(m_classId, m_uid, flag(m_isLoginInFuture), flag(m_isDoingLogin))
            + thisText();
    if (m_isDoingLogin)
        return;
    m_isDoingLogin = true;

    const qint64 hold = connectHoldMs();
    if (hold > 0) {
        qInfo().noquote() << QStringLiteral("newMqtt: connect held back %1 ms more, after %2 refusals of the brokers")
                                 .arg(hold)
                                 .arg(m_refusals);
        // Reported after the call returns, as a connect's outcome is.
        emit signalLoginFailure(kConnectHeldBack, QStringLiteral("held back after the brokers' refusals"));
        return;
    }

    int rc = kRefusedCode;
    if (m_client && m_client->handle && MqttBroker::hasUserInfo(m_client->serverUri)) {
        // Not logged: user information may hold a password.
        qCritical().noquote() << QStringLiteral("newMqtt: broker address with user information refused");
    } else if (m_client && m_client->handle && !MqttBroker::isAllowed(m_client->serverUri)) {
        qCritical().noquote() << QStringLiteral(
            "newMqtt: clear-text broker refused, only ssl:// leaves this machine:%1")
                                     .arg(QString::fromUtf8(m_client->serverUri));
    } else if (m_client && m_client->handle) {
        Client &c = *m_client;
        c.userName = m_userName;
        c.password = m_password;
        c.willTopic = channelTopic().toUtf8();
        c.willMessage = packLeave().toUtf8();

        c.will = MQTTAsync_willOptions_initializer;
        c.will.struct_version = 0;
        c.will.topicName = c.willTopic.constData();
        c.will.message = c.willMessage.constData();
        c.will.retained = 0;
        c.will.qos = kWillQos;

        MQTTAsync_connectOptions options = MQTTAsync_connectOptions_initializer5;
        options.keepAliveInterval = 60;
        // A fresh session on every connect, as a clean session was before MQTT 5.
        options.cleanstart = 1;
        options.maxInflight = kInFlightWindow;
        options.will = &c.will;
        options.username = c.userName.constData();
        options.password = c.password.constData();
        options.connectTimeout = 15;
        options.retryInterval = 0;
        options.ssl = nullptr;
        options.onSuccess5 = &MqttCallbackBridge::onConnectSuccess;
        options.onFailure5 = &MqttCallbackBridge::onConnectFailure;
        options.context = reinterpret_cast<void *>(c.key);
        options.serverURIcount = 0;
        options.serverURIs = nullptr;
        options.MQTTVersion = MQTTVERSION_5;
        options.automaticReconnect = 0;
        options.minRetryInterval = 1;
        options.maxRetryInterval = 60;
        if (MqttBroker::isTlsUri(c.serverUri)) {
            // The broker must prove its name with a certificate the system trusts.
            c.ssl = MQTTAsync_SSLOptions_initializer;
            c.ssl.enableServerCertAuth = 1;
            c.ssl.verify = 1;
            c.trustStore = MqttBroker::devTrustStore();
            if (!c.trustStore.isEmpty())
                c.ssl.trustStore = c.trustStore.constData();
            options.ssl = &c.ssl;
        }
        rc = MQTTAsync_connect(c.handle, &options);
    }
    if (rc != MQTTASYNC_SUCCESS) {
        qCritical().noquote() << QStringLiteral("MQTTAsync_connect error, uid:%1").arg(m_uid);
        // Reported like a failed connect, so that the class window's reconnect goes on instead
        // of every later login waiting for an outcome that never comes.
        emit signalLoginFailure(rc, errorText(rc));
    }

    // The password is the user's session cookie: only whether one was given is logged.
    qInfo().noquote() << QStringLiteral("connectMqtt: end loginImpl, classId:%1, uid:%2, pwd:%3")
                             .arg(m_classId, m_uid,
                                 m_password.isEmpty() ? QStringLiteral("<empty>") : QStringLiteral("<set>"));
}

void MqttImSdk::logout()
{
    // The class is left or entered anew: the next login is tried at once.
    m_refusals = 0;
    qInfo().noquote() << QStringLiteral("connectMqtt: start logout, ");
    ActionLog::instance()->actionNormal(QStringLiteral("mqtt_logout_start"),
        QStringLiteral("{uid:%1,isDoingLogout:%2,isLoginInFuture:%3}")
            .arg(m_uid, flag(m_isDoingLogout), flag(m_isLoginInFuture)));

    if (m_client && m_client->handle && (m_sends.waiting() > 0 || m_sends.inFlight() > 0)
        && MQTTAsync_isConnected(m_client->handle)) {
        // What was sent before (the class's leave among it) goes first; a login meanwhile waits for the logout.
        qInfo().noquote()
            << QStringLiteral("connectMqtt: logout waits for %1 publishes").arg(m_sends.waiting() + m_sends.inFlight());
        m_isDoingLogout = true;
        m_logoutWhenSent = true;
        m_logoutWait.start();
    } else {
        disconnectNow();
    }
    qInfo().noquote() << QString::asprintf("connectMqtt: end logout, isDoingLogout:%d, this:%llx", int(m_isDoingLogout),
        static_cast<unsigned long long>(reinterpret_cast<quintptr>(this)));
    EventRecord(243, QStringLiteral("mqtt_logout")).text(QStringLiteral("room"), m_classId).write();
}

void MqttImSdk::disconnectNow()
{
    m_logoutWait.stop();
    int rc = kRefusedCode;
    if (m_client && m_client->handle) {
        // Whatever still waits goes to the library, which sends what it can before the disconnect.
        sendWaiting(true);
        MQTTAsync_disconnectOptions options = MQTTAsync_disconnectOptions_initializer5;
        options.timeout = 1;
        options.onSuccess5 = &MqttCallbackBridge::onDisconnectSuccess;
        options.onFailure5 = &MqttCallbackBridge::onDisconnectFailure;
        options.context = reinterpret_cast<void *>(m_client->key);
        rc = MQTTAsync_disconnect(m_client->handle, &options);
    }
    if (rc == MQTTASYNC_SUCCESS) {
        m_isDoingLogout = true;
    } else {
        // No outcome will come for a refused disconnect: a running flag would defer every
        // later login for good. It is reported as a failed logout instead.
        qCritical().noquote() << QStringLiteral("MQTTAsync_disconnect, errCode:%1").arg(rc);
        emit signalLogoutFailure(rc, errorText(rc));
    }
}

void MqttImSdk::disconnectWhenSent()
{
    if (m_logoutWhenSent && m_sends.waiting() == 0 && m_sends.inFlight() == 0) {
        m_logoutWhenSent = false;
        disconnectNow();
    }
}

QString MqttImSdk::clientId() const
{
    return m_client ? QString::fromUtf8(m_client->clientId) : QString();
}

void MqttImSdk::destroyClient()
{
    qInfo().noquote() << QStringLiteral("newMqtt:destory mqtt client!");
    ++m_clientGeneration;
    releaseClient();
}

void MqttImSdk::shutDown()
{
    // Long enough for a broker on a slow line to acknowledge, short enough not to hold up the exit.
    constexpr unsigned long kLeaveWaitMs = 2000;
    if (m_client && m_client->handle && m_isChannelJoined && MQTTAsync_isConnected(m_client->handle)) {
        qInfo().noquote() << QStringLiteral("newMqtt: leave class %1 before shut-down").arg(m_classId);
        // Past whatever still waits its turn: the program ends now.
        int libraryToken = 0;
        if (handOver(channelTopic().toUtf8(), packLeave().toUtf8(), &libraryToken) == MQTTASYNC_SUCCESS)
            MQTTAsync_waitForCompletion(m_client->handle, libraryToken, kLeaveWaitMs);
    }
    destroyClient();
}

void MqttImSdk::releaseClient()
{
    m_logoutWhenSent = false;
    m_logoutWait.stop();
    abandonSends(QStringLiteral("the client was released"));
    if (!m_client)
        return;
    std::unique_ptr<Client> client = std::move(m_client);
    if (client->handle)
        MQTTAsync_destroy(&client->handle);
    // After this no callback of the old client reaches the object, even one already running.
    if (client->key)
        MqttCallbackBridge::unregisterClient(client->key);
}

bool MqttImSdk::isConnected()
{
    const bool connected = m_client && m_client->handle && MQTTAsync_isConnected(m_client->handle);
    qInfo().noquote() << QStringLiteral("Mqtt is Connected: ")
            + (connected ? QStringLiteral("true") : QStringLiteral("false"));
    return connected;
}

void MqttImSdk::slot_loginSuccess()
{
    m_isDoingLogin = false;
    qInfo().noquote() << QStringLiteral(
                             "connectMqtt: onLoginSuccess, isDoingLogout:%1, isLoginInFuture:%2, isDoingLogin:%3")
                             .arg(flag(m_isDoingLogout), flag(m_isLoginInFuture), flag(m_isDoingLogin))
            + thisText();
    ActionLog::instance()->actionNormal(QStringLiteral("mqtt_login_success"),
        QStringLiteral("{uid:%1,isDoingLogout:%2,isLoginInFuture:%3,isDoingLogin:%4}")
            .arg(m_uid, flag(m_isDoingLogout), flag(m_isLoginInFuture), flag(m_isDoingLogin)));
    EventRecord(241, QStringLiteral("mqtt_login_success")).text(QStringLiteral("room"), m_classId).write();
    GlobalDataMgr::instance()->onMqttLoginOk();
    if (m_refusals > 0)
        qInfo().noquote() << QStringLiteral("newMqtt: a broker let the session in after %1 refusals").arg(m_refusals);
    m_refusals = 0;
    emit signal_loginSuccess(m_uid);
}

qint64 MqttImSdk::connectHoldMs() const
{
    if (m_refusals == 0)
        return 0;
    return qMax<qint64>(0, m_connectNotBeforeMs - Clock::program().monotonicMs());
}

int MqttImSdk::brokerCount()
{
    // A develop build has its one broker.
    if (apiEnvType() == 0)
        return 1;
    return qMax(1, GlobalDataMgr::instance()->mqttAddrList().size());
}

void MqttImSdk::noteRefusal(int reasonCode)
{
    ++m_refusals;
    // Every broker of the list is tried at the class window's pace; each round they all refused doubles the wait.
    const int round = qMin((m_refusals - 1) / brokerCount(), 8);
    const qint64 backOff = qMin(kRefusalBackOffMs << round, kMaxRefusalBackOffMs);
    // The class window's timer may fire a little early; a reconnect at its own pace is never held back.
    constexpr qint64 kTimerSlackMs = 500;
    m_connectNotBeforeMs = Clock::program().monotonicMs() + backOff - kTimerSlackMs;
    const char *reason = MQTTReasonCode_toString(static_cast<enum MQTTReasonCodes>(reasonCode));
    qCritical().noquote() << QStringLiteral(
        "newMqtt: the broker refused the connect of %1: reason 0x%2 (%3), refusal %4 in a row; no proof of another "
        "device: the brokers are tried in turn, the next connect in %5 ms at the earliest")
                                 .arg(QString::fromUtf8(m_userName))
                                 .arg(reasonCode, 2, 16, QLatin1Char('0'))
                                 .arg(reason ? QString::fromUtf8(reason) : QString())
                                 .arg(m_refusals)
                                 .arg(backOff);
}

static_assert(MQTTREASONCODE_UNSPECIFIED_ERROR == 0x80, "a broker's refusals start at 0x80");

void MqttImSdk::slot_loginFailure(int errCode, const QString &errMsg)
{
    if (errCode == kConnectHeldBack) {
        // Nothing reached a broker: the broker stays, and no failure is recorded beyond the line loginImpl wrote.
        m_isDoingLogout = false;
        m_isLoginInFuture = false;
        m_isDoingLogin = false;
        emit signal_loginFailure(errCode, errMsg);
        return;
    }
    qCritical().noquote() << QString::asprintf("newMqtt:slot_loginFailure, isDoingLogout:%d", int(m_isDoingLogout));
    // The broker's own refusal (a CONNACK reason): any reason, the password included, may be a passing state of
    // that broker.
    if (errCode >= MQTTREASONCODE_UNSPECIFIED_ERROR && !m_isDoingLogout)
        noteRefusal(errCode);
    if (!m_isDoingLogout)
        GlobalDataMgr::instance()->onMqttLoginFailed();
    m_isDoingLogout = false;
    m_isLoginInFuture = false;
    m_isDoingLogin = false;
    qCritical().noquote() << QStringLiteral("connectMqtt: connectFailure, code:%1, msg:%2, uid:%3, "
                                            "isDoingLogout:%4,isLoginInFuture:%5,isDoingLogin:%6")
                                 .arg(QString::number(errCode), errMsg, QString::fromUtf8(m_userName),
                                     flag(m_isDoingLogout), flag(m_isLoginInFuture), flag(m_isDoingLogin))
            + thisText();
    ActionLog::instance()->actionError(QStringLiteral("mqtt_login_failure"),
        QStringLiteral("{uid:%1,code:%2,errMsg:%3,isDoingLogout:%4,isLoginInFuture:%5,isDoingLogin:%6}")
            .arg(m_uid, QString::number(errCode), errMsg, flag(m_isDoingLogout), flag(m_isLoginInFuture),
                flag(m_isDoingLogin)));
    EventRecord(242, QStringLiteral("mqtt_login_failure"))
        .text(QStringLiteral("room"), m_classId)
        .number(QStringLiteral("error_code"), errCode)
        .write();
    emit signal_loginFailure(errCode, errMsg);
}

void MqttImSdk::slot_logoutSuccess()
{
    abandonSends(QStringLiteral("logged out"));
    qInfo().noquote() << QStringLiteral("connectMqtt: onLogoutSuccess, uid:%1,isDoingLogout:%2,isLoginInFuture:%3")
                             .arg(m_uid, flag(m_isDoingLogout), flag(m_isLoginInFuture))
            + thisText();
    ActionLog::instance()->actionNormal(QStringLiteral("mqtt_logout_success"),
        QStringLiteral("{uid:%1,isDoingLogout:%2,isLoginInFuture:%3}")
            .arg(m_uid, flag(m_isDoingLogout), flag(m_isLoginInFuture)));
    m_isDoingLogout = false;
    if (m_isLoginInFuture) {
        loginImpl();
        m_isLoginInFuture = false;
    }
    emit signal_logoutSuccess(m_uid);
}

void MqttImSdk::slot_logoutFailure(int errCode, const QString &errMsg)
{
    m_isDoingLogout = false;
    qCritical().noquote() << QStringLiteral("connectMqtt: logout failure, code:%1, msg:%2, isDoingLogout:%3")
                                 .arg(QString::number(errCode), errMsg, flag(m_isDoingLogout))
            + thisText();
    ActionLog::instance()->actionError(QStringLiteral("mqtt_logout_failure"),
        QStringLiteral("{uid:%1, code:%2, errMsg:%3,isDoingLogout:%4,isLoginInFuture:%5}")
            .arg(m_uid, QString::number(errCode), errMsg, flag(m_isDoingLogout), flag(m_isLoginInFuture)));
    // The logout is over either way; a login that waited for it runs now, so its caller gets an
    // outcome (left waiting, it would be lost by the next login call).
    if (m_isLoginInFuture) {
        loginImpl();
        m_isLoginInFuture = false;
    }
    emit signal_logoutFailure(errCode, errMsg);
}

void MqttImSdk::slot_connectionLost(const QString &lostCause)
{
    abandonSends(QStringLiteral("the connection was lost"));
    // A logout that waited for its publishes is over too.
    disconnectWhenSent();
    qInfo().noquote() << QStringLiteral("slot_connectionLost, {uid:%1, cause:%2}").arg(m_uid, lostCause);
    ActionLog::instance()->actionError(
        QStringLiteral("mqtt_connection_lost"), QStringLiteral("{uid:%1, cause:%2}").arg(m_uid, lostCause));
    EventRecord(244, QStringLiteral("mqtt_lost"))
        .text(QStringLiteral("room"), m_classId)
        .text(QStringLiteral("error_code"), lostCause)
        .write();
    qCritical().noquote() << QStringLiteral("newMqtt:onConnectionLost");
    GlobalDataMgr::instance()->onMqttConnectionLost();
    emit signal_connectionLost(lostCause);
}

void MqttImSdk::slot_disconnected(int reasonCode)
{
    abandonSends(QStringLiteral("the broker ended the connection"));
    // The broker's word that this session is no longer the account's: another connection took it over, or the
    // broker ended it (a newer sign-in replaced it, or the session ended).
    if (reasonCode == MQTTREASONCODE_SESSION_TAKEN_OVER) {
        reportKicked(QStringLiteral("the broker says another connection took the session over"));
        return;
    }
    if (reasonCode == MQTTREASONCODE_ADMINISTRATIVE_ACTION) {
        askWhyEnded();
        return;
    }
    // Any other reason (the broker shutting down, a kick, a protocol error) is a lost connection as ever.
    const char *text = MQTTReasonCode_toString(static_cast<enum MQTTReasonCodes>(reasonCode));
    slot_connectionLost(QStringLiteral("disconnected by the broker: %1 (%2)")
                            .arg(text ? QString::fromUtf8(text) : QString())
                            .arg(reasonCode));
}

void MqttImSdk::reportKicked(const QString &why)
{
    qCritical().noquote()
        << QStringLiteral("newMqtt: the account connected on another device, no reconnect: %1, uid:%2").arg(why, m_uid)
            + thisText();
    ActionLog::instance()->actionError(
        QStringLiteral("mqtt_connection_lost"), QStringLiteral("{uid:%1, cause:%2}").arg(m_uid, why));
    emit signal_onKicked();
}

void MqttImSdk::askWhyEnded()
{
    qWarning().noquote() << QStringLiteral("newMqtt: the broker ended the connection (administrative action), uid:%1; "
                                           "asking the API server whether the session still lives")
                                .arg(m_uid)
            + thisText();
    const quint64 generation = m_clientGeneration;
    EntityNetworkReplyHolder *reply = StudentApis::instance()->getClassInfo(this, m_classId);
    if (!reply) {
        slot_connectionLost(QStringLiteral("ended by the broker; the API server could not be asked"));
        return;
    }
    reply->setAutoDelete(true);
    connect(reply, &EntityNetworkReplyHolder::signal_onSuccess, this, [this, generation] {
        if (generation == m_clientGeneration)
            reportKicked(QStringLiteral(
                "the broker ended the connection, and the session still lives: another sign-in took its place"));
    });
    connect(reply, &EntityNetworkReplyHolder::signal_onFailure, this, [this, generation](const BaseEntity &answer) {
        if (generation != m_clientGeneration)
            return;
        // The server's "please log in": the session is gone. Any other answer of the server: it still knows the
        // session. No answer (a network error, a time-out, an empty or foreign page): nothing is known.
        constexpr int kNoSession = 401;
        constexpr int kEmptyAnswer = 5000;
        constexpr int kTimedOut = 4;
        if (answer.errorCode == kNoSession)
            reportSessionEnded();
        else if (answer.errorCode > kTimedOut && answer.errorCode != kEmptyAnswer)
            reportKicked(QStringLiteral(
                "the broker ended the connection, and the session still lives: another sign-in took its place"));
        else
            slot_connectionLost(
                QStringLiteral("ended by the broker; the API server did not answer (%1)").arg(answer.errorCode));
    });
}

void MqttImSdk::reportSessionEnded()
{
    qCritical().noquote()
        << QStringLiteral("newMqtt: the API server ended the session, no reconnect, uid:%1").arg(m_uid) + thisText();
    ActionLog::instance()->actionError(QStringLiteral("mqtt_connection_lost"),
        QStringLiteral("{uid:%1, cause:the session ended at the server}").arg(m_uid));
    emit signal_sessionEnded();
}

void MqttImSdk::slot_messageDelivered(int token)
{
    Q_UNUSED(token)
}

// ---- topics, presence, sends and arrivals ----

QString MqttImSdk::channelTopic() const
{
    return MqttBroker::channelTopic(m_classId);
}

QString MqttImSdk::p2pTopic() const
{
    return MqttBroker::peerTopic(m_uid, m_classId);
}

QString MqttImSdk::packJoin(int type)
{
    JoinChannelEntity entity;
    entity.classid = m_classId;
    entity.supportAnimation = 1;
    entity.award_version = 3;
    return packer()->packMsg(entity, type, m_uid);
}

QString MqttImSdk::packLeave()
{
    LeaveChannelEntity entity;
    entity.classid = m_classId;
    return packer()->packMsg(entity, kMsgTypeLeaveChannel, m_uid);
}

int MqttImSdk::requestTopic(const QString &topic, bool channel, bool subscribe)
{
    if (!m_client || !m_client->handle)
        return kRefusedCode;
    using Bridge = MqttCallbackBridge;
    // Version 1 of the options: an MQTT 5 client takes only the "5" kind of outcome callbacks.
    MQTTAsync_responseOptions options = MQTTAsync_responseOptions_initializer;
    options.struct_version = 1;
    if (subscribe) {
        options.onSuccess5 = channel ? &Bridge::onChannelSubscribeSuccess : &Bridge::onP2pSubscribeSuccess;
        options.onFailure5 = channel ? &Bridge::onChannelSubscribeFailure : &Bridge::onP2pSubscribeFailure;
    } else {
        options.onSuccess5 = channel ? &Bridge::onChannelUnsubscribeSuccess : &Bridge::onP2pUnsubscribeSuccess;
        options.onFailure5 = channel ? &Bridge::onChannelUnsubscribeFailure : &Bridge::onP2pUnsubscribeFailure;
    }
    // Each request carries its own topic, so overlapping joins and leaves report theirs.
    options.context = Bridge::requestContext(m_client->key, topic);
    options.token = 0;
    const QByteArray name = topic.toUtf8();
    const int rc = subscribe ? MQTTAsync_subscribe(m_client->handle, name.constData(), kQos, &options)
                             : MQTTAsync_unsubscribe(m_client->handle, name.constData(), &options);
    if (rc != MQTTASYNC_SUCCESS)
        Bridge::dropRequest(options.context);
    return rc;
}

void MqttImSdk::joinChannel(const QString &classId, const QString &uid)
{
    m_classId = classId;
    m_uid = uid;
    m_arrivals.inbox().setOwnId(uid);
    m_classLeft = false;
    qInfo().noquote() << QStringLiteral("start joinChannel, classId:%1, uid:%2").arg(classId, uid);
    ActionLog::instance()->actionNormal(
        QStringLiteral("mqtt_joinchannel_start"), QStringLiteral("{channelid:%1}").arg(classId));

    // A request the library refused at once fails the join as the broker's refusal would, after this call returns.
    for (const QString &topic : {p2pTopic(), channelTopic()}) {
        const int rc = requestTopic(topic, topic == channelTopic(), true);
        if (rc != MQTTASYNC_SUCCESS) {
            qCritical().noquote() << QStringLiteral("MQTTAsync_subscribe error, errCode:%1").arg(rc);
            emit signalJoinChannelFailure(topic, rc, errorText(rc));
        }
    }

    qInfo().noquote() << QStringLiteral("end joinChannel, classId:%1, uid:%2").arg(classId, uid);
}

void MqttImSdk::slot_joinChannelSuccess(const QString &topic)
{
    qInfo().noquote() << QStringLiteral("join channel success, classId:%1, topic:%2").arg(m_classId, topic);
    ActionLog::instance()->actionNormal(
        QStringLiteral("mqtt_joinchannel_success"), QStringLiteral("{channelid:%1, topic:%2}").arg(m_classId, topic));
    setTopicJoined(topic, true);
    if (topic == channelTopic())
        sendMqttMsg(channelTopic(), packJoin(kMsgTypeJoinChannel));
    emit signal_joinChannelSuccess(m_classId);
}

void MqttImSdk::slot_joinChannelFailure(const QString &topic, int errCode, const QString &errMsg)
{
    qCritical().noquote() << QStringLiteral("join channel failure, classId:%1, topic:%2").arg(m_classId, topic);
    ActionLog::instance()->actionError(QStringLiteral("mqtt_joinchannel_failure"),
        QStringLiteral("{channelid:%1,code:%2,errMsg:%3,topic:%4}")
            .arg(m_classId, QString::number(errCode), errMsg, topic));
    emit signal_joinChannelFailure(errCode, errMsg);
}

void MqttImSdk::setTopicJoined(const QString &topic, bool value)
{
    if (topic == channelTopic())
        m_isChannelJoined = value;
    else if (topic == p2pTopic())
        m_isP2pJoined = value;
}

bool MqttImSdk::isInChannel()
{
    const bool inChannel = m_isChannelJoined && m_isP2pJoined;
    qInfo().noquote() << QStringLiteral("isInChannel:%1").arg(int(inChannel));
    return inChannel;
}

void MqttImSdk::leaveChannel()
{
    qInfo().noquote() << QStringLiteral("start leaveChannel");
    ActionLog::instance()->actionNormal(
        QStringLiteral("mqtt_exitchannel_start"), QStringLiteral("{channelid:%1}").arg(m_classId));
    sendMqttMsg(channelTopic(), packLeave());
    // Answers still waiting belong to the class being left, and so does whatever arrives until the
    // unsubscribes and the logout are through: a class window opened meanwhile must not take it for its own
    // class and answer it over a connection about to close.
    forgetPresence();
    m_classLeft = true;

    int rc = requestTopic(channelTopic(), true, false);
    if (rc != MQTTASYNC_SUCCESS)
        qCritical().noquote() << QStringLiteral("MQTTAsync_unsubscribe error, errCode:%1").arg(rc);
    rc = requestTopic(p2pTopic(), false, false);
    if (rc != MQTTASYNC_SUCCESS)
        qCritical().noquote() << QStringLiteral("MQTTAsync_unsubscribe error, errCode:%1").arg(rc);
}

void MqttImSdk::slot_leaveChannelSuccess(const QString &topic)
{
    qInfo().noquote() << QStringLiteral("leave channel success, classId:%1, topic:%2").arg(m_classId, topic);
    ActionLog::instance()->actionNormal(
        QStringLiteral("mqtt_exitchannel_success"), QStringLiteral("{channelid:%1,topic:%2}").arg(m_classId, topic));
    setTopicJoined(topic, false);
}

void MqttImSdk::slot_leaveChannelFailure(const QString &topic, int errCode, const QString &errMsg)
{
    qCritical().noquote() << QStringLiteral("leave channel failure, classId:%1, topic:%2").arg(m_classId, topic);
    ActionLog::instance()->actionError(QStringLiteral("mqtt_exitchannel_failure"),
        QStringLiteral("{channelid:%1,code:%2,errMsg:%3,topic:%4}")
            .arg(m_classId, QString::number(errCode), errMsg, topic));
}

int MqttImSdk::handOver(const QByteArray &topic, const QByteArray &payload, int *libraryToken)
{
    MQTTAsync_message message = MQTTAsync_message_initializer;
    message.struct_version = 0;
    message.payloadlen = payload.size();
    // The library copies the payload before the call returns.
    message.payload = const_cast<char *>(payload.constData());
    message.qos = kQos;
    message.retained = 0;
    message.dup = 0;
    message.msgid = 0;

    MQTTAsync_responseOptions options = MQTTAsync_responseOptions_initializer;
    options.struct_version = 1;
    options.onSuccess5 = &MqttCallbackBridge::onPublishSuccess;
    options.onFailure5 = &MqttCallbackBridge::onPublishFailure;
    options.token = 0;

    int rc = kRefusedCode;
    if (m_client && m_client->handle) {
        options.context = reinterpret_cast<void *>(m_client->key);
        rc = MQTTAsync_sendMessage(m_client->handle, topic.constData(), &message, &options);
    }
    *libraryToken = options.token;
    return rc;
}

int MqttImSdk::sendMqttMsg(const QString &topic, const QString &text)
{
    // Sent at once while nothing waits and the window has room; the library's refusal is then the caller's answer.
    const bool atOnce = m_sends.hasRoom();
    const int token = m_sends.push(topic.toUtf8(), text.toUtf8());
    if (token < 0) {
        if (m_sendLog.admit(QStringLiteral("queue full"), QString())) {
            qWarning().noquote() << QStringLiteral("<SendMqttMsg> send refused: %1 publishes (%2 bytes) wait for the "
                                                   "broker already")
                                        .arg(m_sends.waiting())
                                        .arg(m_sends.waitingBytes());
        }
        return -1;
    }
    if (atOnce) {
        const std::optional<MqttSendQueue::Publish> publish = m_sends.takeNext();
        int libraryToken = 0;
        const int rc = handOver(publish->topic, publish->payload, &libraryToken);
        if (rc != MQTTASYNC_SUCCESS) {
            qCritical().noquote()
                << QStringLiteral("<SendMqttMsg> MQTTAsync_sendMessage error. token:%1, errCode:%2").arg(token).arg(rc);
            return -1;
        }
        m_sends.handed(token, libraryToken);
    }
    qInfo().noquote() << QStringLiteral("<SendMqttMsg> after SendMsg msgId:0, respToken:%1%2, msgContent:%3")
                             .arg(QString::number(token),
                                 atOnce ? QString() : QStringLiteral(" (waits behind %1)").arg(m_sends.waiting() - 1),
                                 maskedExcerpt(text, kSentTextLogChars));
    return token;
}

void MqttImSdk::sendWaiting(bool all)
{
    while (std::optional<MqttSendQueue::Publish> publish = m_sends.takeNext(all)) {
        int libraryToken = 0;
        const int rc = handOver(publish->topic, publish->payload, &libraryToken);
        if (rc == MQTTASYNC_SUCCESS) {
            m_sends.handed(publish->token, libraryToken);
            continue;
        }
        qCritical().noquote() << QStringLiteral("<SendMqttMsg> MQTTAsync_sendMessage error. token:%1, errCode:%2")
                                     .arg(publish->token)
                                     .arg(rc);
        emit signal_sendMsgFailure(publish->token, rc, errorText(rc));
    }
}

void MqttImSdk::abandonSends(const QString &why)
{
    const QVector<int> tokens = m_sends.abandon();
    if (tokens.isEmpty())
        return;
    qWarning().noquote() << QStringLiteral("<SendMqttMsg> %1 publishes not sent: %2").arg(tokens.size()).arg(why);
    const QString text = errorText(MQTTASYNC_DISCONNECTED);
    for (const int token : tokens)
        emit signal_sendMsgFailure(token, MQTTASYNC_DISCONNECTED, text);
}

int MqttImSdk::sendChannelMsg(const QString &text)
{
    return sendMqttMsg(channelTopic(), text);
}

int MqttImSdk::sendPeerMsg(const QString &dstUid, const QString &text)
{
    return sendMqttMsg(MqttBroker::peerTopic(dstUid, m_classId), text);
}

int MqttImSdk::sendServerMsg(const QString &text)
{
    qInfo().noquote() << QStringLiteral("send topic:%1 msg:%2")
                             .arg(MqttBroker::serverTopic(), maskedExcerpt(text, kSentTextLogChars));
    return sendMqttMsg(MqttBroker::serverTopic(), text);
}

int MqttImSdk::sendRtcChangeMsg(const QString &text)
{
    const QString topic = MqttBroker::rtcChangeTopic(m_uid);
    qInfo().noquote() << QStringLiteral("send topic:%1 msg:%2").arg(topic, maskedExcerpt(text, kSentTextLogChars));
    return sendMqttMsg(topic, text);
}

int MqttImSdk::sendTchClassDuration(int duration)
{
    ClassDurationHeartbeat heartbeat;
    heartbeat.user_id = m_uid;
    heartbeat.class_id = m_classId;
    heartbeat.timestamp = QString::number(DottingLog::instance()->timeOffset() + QDateTime::currentMSecsSinceEpoch());
    heartbeat.source = isStudentRole() ? QStringLiteral("12") : QStringLiteral("13");
    heartbeat.duration = duration;
    const QString text = packer()->packMsg(heartbeat, kMsgTypeConfigHeartBeat, m_uid);
    qInfo().noquote() << QStringLiteral(
        "MqttImSdk::sendTchClassDuration heartbeat user_id:%1, class_id:%2, timestamp:%3, source:%4, duration:%5")
                             .arg(heartbeat.user_id, heartbeat.class_id, heartbeat.timestamp, heartbeat.source,
                                 QString::number(duration));
    return sendMqttMsg(MqttBroker::heartbeatTopic(), text);
}

void MqttImSdk::slot_sendMsgSuccess(int libraryToken)
{
    // An answer about a publish given up with its connection was reported then.
    const int token = m_sends.finished(libraryToken);
    if (token != 0) {
        qInfo().noquote() << QStringLiteral("<SendMqttMsg> sendMsgSuccess token:%1").arg(token);
        emit signal_sendMsgSuccess(token);
    }
    sendWaiting();
    disconnectWhenSent();
}

void MqttImSdk::slot_sendMsgFailure(int libraryToken, int errCode, const QString &errMsg)
{
    const int token = m_sends.finished(libraryToken);
    if (token == 0) {
        sendWaiting();
        disconnectWhenSent();
        return;
    }
    qCritical().noquote()
        << QStringLiteral("<SendMqttMsg> sendMsgFailure, code:%1, msg:%2").arg(QString::number(errCode), errMsg);
    if (errCode >= MQTTREASONCODE_UNSPECIFIED_ERROR) {
        qCritical().noquote() << QStringLiteral("<SendMqttMsg> the broker refused message token:%1, reason 0x%2 (%3)")
                                     .arg(token)
                                     .arg(errCode, 2, 16, QLatin1Char('0'))
                                     .arg(errMsg);
    }
    ActionLog::instance()->actionError(QStringLiteral("mqtt_message_send_failure"),
        QStringLiteral("{channelid:%1,code:%2,errMsg:%3}").arg(m_classId, QString::number(errCode), errMsg));
    emit signal_sendMsgFailure(token, errCode, errMsg);
    sendWaiting();
    disconnectWhenSent();
}

void MqttImSdk::queueArrival(const QString &topic, const QString &text)
{
    m_arrivals.push(topic, text);
}

void MqttImSdk::countOversizedArrival()
{
    m_arrivals.countOversized();
}

void MqttImSdk::setClassSenders(
    const QString &teacherUid, const QStringList &memberUids, const QStringList &serviceUids)
{
    m_arrivals.inbox().setClass(teacherUid, memberUids, serviceUids);
}

void MqttImSdk::clearClassSenders()
{
    m_arrivals.inbox().clearClass();
}

void MqttImSdk::setCatchUpQuietMs(int ms)
{
    m_arrivals.setCatchUpQuietMs(ms);
}

void MqttImSdk::catchUpAfterLoss()
{
    // Out of class, the next join announces this client anyway.
    if (m_isChannelJoined)
        sendMqttMsg(channelTopic(), packJoin(kMsgTypeJoinChannel));
    emit signal_arrivalsLost();
}

void MqttImSdk::handleArrival(const MqttInbox::Arrival &arrival)
{
    if (m_arrivalLog.admit(QStringLiteral("topic"), arrival.topic))
        qInfo().noquote() << QStringLiteral("receive mqtt msg, from topic:%1").arg(arrival.topic);
    handleText(arrival.text, arrival.parsed);
}

void MqttImSdk::slot_messageArrived(const QString &strMsg)
{
    handleText(strMsg, ImMsgParsing::parseMsg(strMsg));
}

void MqttImSdk::handleText(const QString &strMsg, const ImMsgParsing::ParsedMsg &parsed)
{
    if (m_classLeft) {
        if (m_arrivalLog.admit(QStringLiteral("after leaving"), QString()))
            qInfo().noquote() << QStringLiteral("a message arrived after the class was left; not handled");
        return;
    }
    const ImMsgHeader &info = parsed.header;
    if (parsed.error != 0 && m_arrivalLog.admit(QStringLiteral("not JSON"), QString())) {
        qCritical().noquote() << QString::asprintf(
            "parse json error:%d, json:%s", parsed.error, maskedExcerpt(strMsg).toUtf8().constData());
    }

    // Our own messages come back on the subscribed channel topic.
    if (!info.sender.isEmpty() && info.sender == GlobalCurrentUser::uid())
        return;

    switch (info.type) {
    case kMsgTypeJoinChannel:
        if (!isSafeTopicLevel(info.sender)) {
            if (m_arrivalLog.admit(QStringLiteral("unusable presence"), QString()))
                qWarning().noquote() << QStringLiteral("presence from an unusable sender id, not answered");
        } else {
            onAnnounced(info.sender);
        }
        break;
    case kMsgTypeLeaveChannel:
        if (m_arrivalLog.admit(QStringLiteral("leave"), info.sender))
            qInfo().noquote() << QStringLiteral("onChannelUserLeaved, uid:%1").arg(info.sender);
        onLeft(info.sender);
        emit signal_channelUserLeaved(info.sender);
        break;
    case kMsgTypeUserJoin:
        slot_channelUserJoined(info.sender);
        break;
    default:
        break;
    }
    emit signal_messageArrived(strMsg, parsed);
}

void MqttImSdk::forgetPresence()
{
    m_presenceReplies.clear();
}

void MqttImSdk::onAnnounced(const QString &uid)
{
    // Answered at most once an interval; one announcing itself again inside it is answered at the interval's
    // end (a new connection of the member, a second device or a return whose leave never came, knows nobody until
    // it is answered), and that answer's line counts what it stands for. Only when the table of members answered
    // lately is full (so many ids within an interval are invented ones) is an announcement dropped unanswered.
    if (m_presenceReplies.request(uid) || m_presenceReplies.isWaiting(uid))
        return;
    if (m_arrivalLog.admit(QStringLiteral("presence not answered"), QString()))
        qWarning().noquote() << QStringLiteral("presence of %1 not answered: %2 members were answered within the "
                                               "last %3 ms, as many as are kept")
                                    .arg(leftWhole(uid, 32))
                                    .arg(kMaxPresenceMembers)
                                    .arg(kPresenceIntervalMs);
}

void MqttImSdk::onLeft(const QString &uid)
{
    // Gone again before its answer went out: its next announcement asks again.
    m_presenceReplies.cancel(uid);
}

void MqttImSdk::answerPresence(const QString &uid)
{
    // One line an answer, not one an announcement.
    if (const int folded = m_presenceReplies.foldedIntoRun(); folded > 0)
        qInfo().noquote() << QStringLiteral("presence of %1 answered: %2 of its announcements since its last answer "
                                            "waited for this one")
                                 .arg(leftWhole(uid, 32))
                                 .arg(folded);
    sendMqttMsg(MqttBroker::peerTopic(uid, m_classId), packJoin(kMsgTypeUserJoin));
    // The class sends what a newcomer gets as the member is shown again, in one go.
    emit signal_channelUserAnnounced(uid);
    slot_channelUserJoined(uid);
}

void MqttImSdk::slot_channelUserJoined(const QString &uid)
{
    if (m_arrivalLog.admit(QStringLiteral("join"), uid))
        qInfo().noquote() << QStringLiteral("onChannelUserJoined, uid:%1").arg(uid);
    emit signal_channelUserJoined(uid);
}

void MqttImSdk::slot_channelUserLeaved(const QString &uid)
{
    qInfo().noquote() << QStringLiteral("onChannelUserLeaved, uid:%1").arg(uid);
    emit signal_channelUserLeaved(uid);
}
