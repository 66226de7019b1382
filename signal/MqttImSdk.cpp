#include "signal/MqttImSdk.h"

#include "signal/MqttBroker.h"
#include "signal/MqttCallbackBridge.h"

#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/Clock.h"
#include "core/EventRecord.h"
#include "core/GlobalDataMgr.h"
#include "protocol/ImMsg.h"

#include <QDebug>

#include <MQTTAsync.h>

namespace {

const int kQos = 1;
const int kWillQos = 0;
// A broker that keeps a session out: its refusal of the connect that confirms a standing session.
bool keepsOut(int reasonCode)
{
    return reasonCode == MQTTREASONCODE_BAD_USER_NAME_OR_PASSWORD || reasonCode == MQTTREASONCODE_NOT_AUTHORIZED;
}
// The library's code for a request it could not even start (no client, no broker).
const int kRefusedCode = MQTTASYNC_FAILURE;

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
    : m_class(classLink())
{
    // By name too, for a queued receiver or a signal spy.
    qRegisterMetaType<ImMsgParsing::ParsedMsg>();
    qRegisterMetaType<MqttClassChannel::State>();
    connectFirstStage();
    using C = MqttClassChannel;
    connect(&m_class, &C::signal_stateChanged, this, &MqttImSdk::signal_classStateChanged);
    connect(&m_class, &C::signal_topicJoined, this, &MqttImSdk::signal_joinChannelSuccess);
    connect(&m_class, &C::signal_joinFailed, this, &MqttImSdk::signal_joinChannelFailure);
    connect(&m_class, &C::signal_messageArrived, this, &MqttImSdk::signal_messageArrived);
    connect(&m_class, &C::signal_memberJoined, this, &MqttImSdk::signal_channelUserJoined);
    connect(&m_class, &C::signal_memberLeft, this, &MqttImSdk::signal_channelUserLeaved);
    connect(&m_class, &C::signal_memberAnnounced, this, &MqttImSdk::signal_channelUserAnnounced);
    connect(&m_class, &C::signal_arrivalsLost, this, &MqttImSdk::signal_arrivalsLost);
    connect(&m_sendDriver, &MqttSendDriver::sent, this, &MqttImSdk::signal_sendMsgSuccess);
    connect(&m_sendDriver, &MqttSendDriver::failed, this, &MqttImSdk::signal_sendMsgFailure);
    // A logout waits for what was sent before it, and no longer than kLogoutSendWaitMs.
    connect(&m_sendDriver, &MqttSendDriver::drained, this, [this] {
        if (!m_logoutWhenSent)
            return;
        m_logoutWhenSent = false;
        disconnectNow();
    });
    m_logoutWait.setSingleShot(true);
    m_logoutWait.setInterval(kLogoutSendWaitMs);
    connect(&m_logoutWait, &QTimer::timeout, this, [this] {
        if (!m_logoutWhenSent)
            return;
        qWarning().noquote() << QStringLiteral("connectMqtt: logout after %1 ms with %2 publishes not answered")
                                    .arg(kLogoutSendWaitMs)
                                    .arg(m_sendDriver.waiting() + m_sendDriver.inFlight());
        m_logoutWhenSent = false;
        disconnectNow();
    });
    connect(&m_sessionCheck, &MqttSessionCheck::answered, this, &MqttImSdk::onSessionChecked);
}

MqttImSdk::~MqttImSdk()
{
    // Nobody is left to hear about the sends that did not go.
    m_sendDriver.forget();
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

// ---- connection and login ----

void MqttImSdk::init(const QString &uid)
{
    qInfo().noquote() << QStringLiteral("newMqtt:init MqttImSdk.");
    m_class.connectionReset();
    m_isDoingLogout = false;
    m_isLoginInFuture = false;
    m_isDoingLogin = false;
    forgetWhyEnded();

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
    m_sendDriver.setClient(m_client->handle, m_client->key);

    connectFirstStage();
}

void MqttImSdk::login(const QString &classId, const QString &uid, const QString &password)
{
    m_class.setClass(classId, uid);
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
    EventRecord(240, QStringLiteral("mqtt_login_start")).text(QStringLiteral("room"), m_class.classId()).write();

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
            .arg(m_class.uid(), flag(m_isDoingLogout), flag(m_isLoginInFuture), flag(m_isDoingLogin)));
    qInfo().noquote() << QStringLiteral(
                             "newMqtt: start loginImpl, classId:%1, uid:%2, isLoginInFuture:%3, isDoingLogin:%4")
                             .arg(m_class.classId(), m_class.uid(), flag(m_isLoginInFuture), flag(m_isDoingLogin))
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
        c.willTopic = m_class.channelTopic().toUtf8();
        c.willMessage = m_class.packLeave().toUtf8();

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
        qCritical().noquote() << QStringLiteral("MQTTAsync_connect error, uid:%1").arg(m_class.uid());
        // Reported like a failed connect, so that the class window's reconnect goes on instead
        // of every later login waiting for an outcome that never comes.
        emit signalLoginFailure(rc, MqttCallbackBridge::errorText(rc));
    }

    // The password is the user's session cookie: only whether one was given is logged.
    qInfo().noquote() << QStringLiteral("connectMqtt: end loginImpl, classId:%1, uid:%2, pwd:%3")
                             .arg(m_class.classId(), m_class.uid(),
                                 m_password.isEmpty() ? QStringLiteral("<empty>") : QStringLiteral("<set>"));
}

void MqttImSdk::logout()
{
    // The class is left or entered anew: the next login is tried at once.
    m_refusals = 0;
    forgetWhyEnded();
    qInfo().noquote() << QStringLiteral("connectMqtt: start logout, ");
    ActionLog::instance()->actionNormal(QStringLiteral("mqtt_logout_start"),
        QStringLiteral("{uid:%1,isDoingLogout:%2,isLoginInFuture:%3}")
            .arg(m_class.uid(), flag(m_isDoingLogout), flag(m_isLoginInFuture)));

    if (m_client && m_client->handle && !m_sendDriver.isDrained() && MQTTAsync_isConnected(m_client->handle)) {
        // What was sent before (the class's leave among it) goes first; a login meanwhile waits for the logout.
        qInfo().noquote() << QStringLiteral("connectMqtt: logout waits for %1 publishes")
                                 .arg(m_sendDriver.waiting() + m_sendDriver.inFlight());
        m_isDoingLogout = true;
        m_logoutWhenSent = true;
        m_logoutWait.start();
    } else {
        disconnectNow();
    }
    qInfo().noquote() << QString::asprintf("connectMqtt: end logout, isDoingLogout:%d, this:%llx", int(m_isDoingLogout),
        static_cast<unsigned long long>(reinterpret_cast<quintptr>(this)));
    EventRecord(243, QStringLiteral("mqtt_logout")).text(QStringLiteral("room"), m_class.classId()).write();
}

void MqttImSdk::disconnectNow()
{
    m_logoutWait.stop();
    int rc = kRefusedCode;
    if (m_client && m_client->handle) {
        // Whatever still waits goes to the library, which sends what it can before the disconnect.
        m_sendDriver.handOverAll();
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
        emit signalLogoutFailure(rc, MqttCallbackBridge::errorText(rc));
    }
}

QString MqttImSdk::clientId() const
{
    return m_client ? QString::fromUtf8(m_client->clientId) : QString();
}

void MqttImSdk::destroyClient()
{
    qInfo().noquote() << QStringLiteral("newMqtt:destory mqtt client!");
    forgetWhyEnded();
    releaseClient();
}

void MqttImSdk::shutDown()
{
    // Long enough for a broker on a slow line to acknowledge, short enough not to hold up the exit.
    constexpr unsigned long kLeaveWaitMs = 2000;
    if (m_client && m_client->handle && m_class.channelTopicJoined() && MQTTAsync_isConnected(m_client->handle)) {
        qInfo().noquote() << QStringLiteral("newMqtt: leave class %1 before shut-down").arg(m_class.classId());
        // Past whatever still waits its turn: the program ends now.
        int libraryToken = 0;
        if (m_sendDriver.handOverNow(m_class.channelTopic().toUtf8(), m_class.packLeave().toUtf8(), &libraryToken))
            MQTTAsync_waitForCompletion(m_client->handle, libraryToken, kLeaveWaitMs);
    }
    destroyClient();
}

void MqttImSdk::releaseClient()
{
    m_logoutWhenSent = false;
    m_logoutWait.stop();
    m_sendDriver.abandon(QStringLiteral("the client was released"));
    m_sendDriver.setClient(nullptr, 0);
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
    confirmedLogin();
    qInfo().noquote() << QStringLiteral(
                             "connectMqtt: onLoginSuccess, isDoingLogout:%1, isLoginInFuture:%2, isDoingLogin:%3")
                             .arg(flag(m_isDoingLogout), flag(m_isLoginInFuture), flag(m_isDoingLogin))
            + thisText();
    ActionLog::instance()->actionNormal(QStringLiteral("mqtt_login_success"),
        QStringLiteral("{uid:%1,isDoingLogout:%2,isLoginInFuture:%3,isDoingLogin:%4}")
            .arg(m_class.uid(), flag(m_isDoingLogout), flag(m_isLoginInFuture), flag(m_isDoingLogin)));
    EventRecord(241, QStringLiteral("mqtt_login_success")).text(QStringLiteral("room"), m_class.classId()).write();
    GlobalDataMgr::instance()->onMqttLoginOk();
    if (m_refusals > 0)
        qInfo().noquote() << QStringLiteral("newMqtt: a broker let the session in after %1 refusals").arg(m_refusals);
    m_refusals = 0;
    emit signal_loginSuccess(m_class.uid());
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
    if (confirmedRefusal(errCode, errMsg))
        return;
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
            .arg(m_class.uid(), QString::number(errCode), errMsg, flag(m_isDoingLogout), flag(m_isLoginInFuture),
                flag(m_isDoingLogin)));
    EventRecord(242, QStringLiteral("mqtt_login_failure"))
        .text(QStringLiteral("room"), m_class.classId())
        .number(QStringLiteral("error_code"), errCode)
        .write();
    emit signal_loginFailure(errCode, errMsg);
}

void MqttImSdk::slot_logoutSuccess()
{
    m_sendDriver.abandon(QStringLiteral("logged out"));
    qInfo().noquote() << QStringLiteral("connectMqtt: onLogoutSuccess, uid:%1,isDoingLogout:%2,isLoginInFuture:%3")
                             .arg(m_class.uid(), flag(m_isDoingLogout), flag(m_isLoginInFuture))
            + thisText();
    ActionLog::instance()->actionNormal(QStringLiteral("mqtt_logout_success"),
        QStringLiteral("{uid:%1,isDoingLogout:%2,isLoginInFuture:%3}")
            .arg(m_class.uid(), flag(m_isDoingLogout), flag(m_isLoginInFuture)));
    m_isDoingLogout = false;
    if (m_isLoginInFuture) {
        loginImpl();
        m_isLoginInFuture = false;
    }
    emit signal_logoutSuccess(m_class.uid());
}

void MqttImSdk::slot_logoutFailure(int errCode, const QString &errMsg)
{
    m_isDoingLogout = false;
    qCritical().noquote() << QStringLiteral("connectMqtt: logout failure, code:%1, msg:%2, isDoingLogout:%3")
                                 .arg(QString::number(errCode), errMsg, flag(m_isDoingLogout))
            + thisText();
    ActionLog::instance()->actionError(QStringLiteral("mqtt_logout_failure"),
        QStringLiteral("{uid:%1, code:%2, errMsg:%3,isDoingLogout:%4,isLoginInFuture:%5}")
            .arg(m_class.uid(), QString::number(errCode), errMsg, flag(m_isDoingLogout), flag(m_isLoginInFuture)));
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
    // What was in flight or waiting did not go; a logout that waited for it is over too.
    m_sendDriver.abandon(QStringLiteral("the connection was lost"));
    qInfo().noquote() << QStringLiteral("slot_connectionLost, {uid:%1, cause:%2}").arg(m_class.uid(), lostCause);
    ActionLog::instance()->actionError(
        QStringLiteral("mqtt_connection_lost"), QStringLiteral("{uid:%1, cause:%2}").arg(m_class.uid(), lostCause));
    EventRecord(244, QStringLiteral("mqtt_lost"))
        .text(QStringLiteral("room"), m_class.classId())
        .text(QStringLiteral("error_code"), lostCause)
        .write();
    qCritical().noquote() << QStringLiteral("newMqtt:onConnectionLost");
    GlobalDataMgr::instance()->onMqttConnectionLost();
    emit signal_connectionLost(lostCause);
}

void MqttImSdk::slot_disconnected(int reasonCode)
{
    m_sendDriver.abandon(QStringLiteral("the broker ended the connection"));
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
    qCritical().noquote() << QStringLiteral(
                                 "newMqtt: the account connected on another device, no reconnect: %1, uid:%2")
                                 .arg(why, m_class.uid())
            + thisText();
    ActionLog::instance()->actionError(
        QStringLiteral("mqtt_connection_lost"), QStringLiteral("{uid:%1, cause:%2}").arg(m_class.uid(), why));
    emit signal_onKicked();
}

void MqttImSdk::askWhyEnded()
{
    qWarning().noquote() << QStringLiteral("newMqtt: the broker ended the connection (administrative action), uid:%1; "
                                           "asking the API server whether the session still lives")
                                .arg(m_class.uid())
            + thisText();
    // The class is cut off while the answer comes (it may take the API server's whole time-out).
    emit signal_linkInDoubt();
    m_sessionCheck.ask(m_class.classId());
}

void MqttImSdk::onSessionChecked(MqttSessionCheck::Verdict verdict, const QString &detail)
{
    switch (verdict) {
    case MqttSessionCheck::Verdict::Ended:
        reportSessionEnded();
        break;
    case MqttSessionCheck::Verdict::Stands:
        connectAgainToConfirm();
        break;
    case MqttSessionCheck::Verdict::Unknown:
        slot_connectionLost(
            QStringLiteral("ended by the broker; the API server's answer proves nothing of the session (%1)")
                .arg(detail));
        break;
    }
}

void MqttImSdk::connectAgainToConfirm()
{
    // The same session over a fresh client, as the class window's reconnect makes it: a broker holding another
    // device's newer connection of the account keeps this session out for as long as that one lasts.
    qWarning().noquote() << QStringLiteral("newMqtt: the session still lives; asking the broker whether a newer "
                                           "connection of the account keeps it out, uid:%1")
                                .arg(m_class.uid())
            + thisText();
    destroyClient();
    init(m_class.uid());
    m_confirmingTakeover = true;
    loginImpl();
}

void MqttImSdk::confirmedLogin()
{
    if (!m_confirmingTakeover)
        return;
    m_confirmingTakeover = false;
    qWarning().noquote() << QStringLiteral("newMqtt: the broker let the session in again: no other device holds "
                                           "the account, the class goes on, uid:%1")
                                .arg(m_class.uid())
            + thisText();
}

bool MqttImSdk::confirmedRefusal(int errCode, const QString &errMsg)
{
    if (!m_confirmingTakeover)
        return false;
    m_confirmingTakeover = false;
    m_isDoingLogout = false;
    m_isLoginInFuture = false;
    m_isDoingLogin = false;
    if (keepsOut(errCode)) {
        reportKicked(QStringLiteral("the broker ended the connection, and keeps its session out although the API "
                                    "server still knows it: another sign-in took its place (reason 0x%1)")
                         .arg(errCode, 2, 16, QLatin1Char('0')));
    } else {
        slot_connectionLost(
            QStringLiteral("ended by the broker; the connect that followed failed: %1 (%2)").arg(errMsg).arg(errCode));
    }
    return true;
}

void MqttImSdk::forgetWhyEnded()
{
    m_sessionCheck.cancel();
    m_confirmingTakeover = false;
}

void MqttImSdk::reportSessionEnded()
{
    qCritical().noquote()
        << QStringLiteral("newMqtt: the API server ended the session, no reconnect, uid:%1").arg(m_class.uid())
            + thisText();
    ActionLog::instance()->actionError(QStringLiteral("mqtt_connection_lost"),
        QStringLiteral("{uid:%1, cause:the session ended at the server}").arg(m_class.uid()));
    emit signal_sessionEnded();
}

void MqttImSdk::slot_messageDelivered(int token)
{
    Q_UNUSED(token)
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

// ---- the class ----

MqttClassChannel::Link MqttImSdk::classLink()
{
    MqttClassChannel::Link link;
    link.requestTopic = [this](const QString &topic, bool channel, bool subscribe) {
        return requestTopic(topic, channel, subscribe);
    };
    link.publish = [this](const QString &topic, const QString &text) { return sendMqttMsg(topic, text); };
    return link;
}

QString MqttImSdk::channelTopic() const
{
    return m_class.channelTopic();
}

QString MqttImSdk::p2pTopic() const
{
    return m_class.p2pTopic();
}

void MqttImSdk::joinChannel(const QString &classId, const QString &uid)
{
    m_class.join(classId, uid);
}

void MqttImSdk::slot_joinChannelSuccess(const QString &topic)
{
    m_class.topicJoined(topic);
}

void MqttImSdk::slot_joinChannelFailure(const QString &topic, int errCode, const QString &errMsg)
{
    m_class.topicJoinFailed(topic, errCode, errMsg);
}

bool MqttImSdk::isInChannel()
{
    const bool inChannel = inClass();
    qInfo().noquote() << QStringLiteral("isInChannel:%1").arg(int(inChannel));
    return inChannel;
}

void MqttImSdk::leaveChannel()
{
    m_class.leave();
}

void MqttImSdk::leaveClass()
{
    const bool connected = isConnected();
    if (m_sessionCheck.isAsking() || m_confirmingTakeover || (m_isDoingLogin && !connected)) {
        // The broker ended the class's connection, and the API server's answer, or the connect that confirms it,
        // would log in to the class being left; or a connect is on its way for it: a fresh client takes its place,
        // ready for the next class.
        const bool asking = m_sessionCheck.isAsking() || m_confirmingTakeover;
        destroyClient();
        init(m_class.uid());
        reportClassLeft(asking ? QStringLiteral("the broker had ended the connection")
                               : QStringLiteral("its connect was still on its way"));
        return;
    }
    if (isInChannel())
        leaveChannel();
    if (connected) {
        logout();
        return;
    }
    reportClassLeft(QStringLiteral("not connected"));
}

void MqttImSdk::reportClassLeft(const QString &why)
{
    // Nothing to log out: whoever waits for the logout (a class entered anew) hears it all the same, after this
    // call returns as a logout's outcome does.
    qInfo().noquote()
        << QStringLiteral("newMqtt: class left with nothing to log out (%1), uid:%2").arg(why, m_class.uid())
            + thisText();
    QMetaObject::invokeMethod(
        this, [this, uid = m_class.uid()] { emit signal_logoutSuccess(uid); }, Qt::QueuedConnection);
}

void MqttImSdk::slot_leaveChannelSuccess(const QString &topic)
{
    m_class.topicLeft(topic);
}

void MqttImSdk::slot_leaveChannelFailure(const QString &topic, int errCode, const QString &errMsg)
{
    m_class.topicLeaveFailed(topic, errCode, errMsg);
}

int MqttImSdk::sendMqttMsg(const QString &topic, const QString &text)
{
    return m_sendDriver.send(topic.toUtf8(), text.toUtf8(), text);
}

int MqttImSdk::sendChannelMsg(const QString &text)
{
    return m_class.sendToClass(text);
}

int MqttImSdk::sendPeerMsg(const QString &dstUid, const QString &text)
{
    return m_class.sendToMember(dstUid, text);
}

int MqttImSdk::sendServerMsg(const QString &text)
{
    return m_class.sendToServer(text);
}

int MqttImSdk::sendRtcChangeMsg(const QString &text)
{
    return m_class.sendRtcChange(text);
}

int MqttImSdk::sendTchClassDuration(int duration)
{
    return m_class.sendClassDuration(duration);
}

void MqttImSdk::slot_sendMsgSuccess(int libraryToken)
{
    m_sendDriver.libraryAnswered(libraryToken);
}

void MqttImSdk::slot_sendMsgFailure(int libraryToken, int errCode, const QString &errMsg)
{
    if (m_sendDriver.carries(libraryToken)) {
        ActionLog::instance()->actionError(QStringLiteral("mqtt_message_send_failure"),
            QStringLiteral("{channelid:%1,code:%2,errMsg:%3}")
                .arg(m_class.classId(), QString::number(errCode), errMsg));
    }
    m_sendDriver.libraryFailed(libraryToken, errCode, errMsg);
}

void MqttImSdk::queueArrival(const QString &topic, const QString &text)
{
    m_class.queueArrival(topic, text);
}

void MqttImSdk::countOversizedArrival()
{
    m_class.countOversizedArrival();
}

void MqttImSdk::slot_messageArrived(const QString &strMsg)
{
    m_class.textArrived(strMsg);
}

void MqttImSdk::slot_channelUserJoined(const QString &uid)
{
    m_class.memberJoined(uid);
}

void MqttImSdk::slot_channelUserLeaved(const QString &uid)
{
    m_class.memberLeft(uid);
}
