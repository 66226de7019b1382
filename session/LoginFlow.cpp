/*
 * Runs one login at a time from sending to result. Each loginWith...() or loginBySmsCode() call
 * drops the running request, sends a new one and hands it to track(), which connects the holder's
 * signals to onSuccess(), onFailure() and onAbort(). On success the answer passes through
 * readUser(), takeBrokers() and keepWebSession() in that order before signal_succeeded goes out.
 * m_request and m_kind are the shared state: the first tells which request is current, the second
 * which extra events are written. acceptAnswer() applies the same three steps to a text the caller
 * already has.
 */
#include "session/LoginFlow.h"

#include "core/ActionLog.h"
#include "core/ConfigFile.h"
#include "core/DottingLog.h"
#include "core/GlobalDataMgr.h"
#include "core/LogMask.h"
#include "core/SignalQueueMgr.h"
#include "net/ApiHost.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/HttpMgr.h"
#include "net/StudentApis.h"
#include "net/TeacherApis.h"
#include "session/GlobalCurrentUser.h"
#include "session/LoginAnswer.h"
#include "session/StudentCurrentUser.h"
#include "session/TeacherCurrentUser.h"

#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace {

// The fragment is a run of JSON members without outer braces, so a text put into it must already
// be escaped, as jsonEscaped() does.
void writeEvent(const QString &fragment)
{
    DottingLog::instance()->write(fragment);
}

// A text as the inside of a JSON string, so that a server message cannot break an event line.
QString jsonEscaped(const QString &text)
{
    // The compact form of a one-string array is ["..."], so two characters go at each end. For a"b
    // the array text is ["a\"b"], 8 characters long, and mid(2, 4) leaves a\"b.
    const QString array = QString::fromUtf8(QJsonDocument(QJsonArray {text}).toJson(QJsonDocument::Compact));
    return array.mid(2, array.size() - 4);
}

// "155****0001" for a mobile number, the masked text otherwise.
QString loggableUserName(const QString &userName)
{
    // An unchanged text means that the number mask found nothing to hide, so the general mask is
    // used instead.
    const QString masked = maskMobileNumber(userName);
    return masked != userName ? masked : maskSecrets(userName);
}

} // namespace

LoginFlow::LoginFlow(Role role, MessagingRestart restartMessaging, QObject *parent)
    : QObject(parent)
    , m_role(role)
    , m_restartMessaging(std::move(restartMessaging))
{ }

LoginFlow::~LoginFlow() = default;

// Null when no login is running, since the result handlers clear the pointer and a deleted holder
// clears it too.
EntityNetworkReplyHolder *LoginFlow::currentRequest() const
{
    return m_request;
}

// The typed name is stored as the possible id before any answer arrives; readUser() later
// overwrites it with the id from the record. A null request is passed on to track() as it is,
// which turns it into a failure.
void LoginFlow::loginWithDigest(const QString &userName, const QString &digest)
{
    dropRunning();
    ConfigFile::setPossibleId(userName);
    EntityNetworkReplyHolder *request = m_role == Role::Student
        ? StudentApis::instance()->loginWithDigest(this, userName, digest)
        : TeacherApis::instance()->loginWithDigest(this, userName, digest);
    ActionLog::instance()->actionNormal(
        QStringLiteral("user_login"), QStringLiteral("{username:%1}").arg(loggableUserName(userName)));
    writeEvent(QStringLiteral("\"event_id\":209,\"event_name\":\"user_login_request\""));
    track(request, Kind::Password);
}

// Goes to the student API whatever m_role is, while readUser() chooses the record by m_role, so
// this call belongs to a flow created for Role::Student.
void LoginFlow::loginBySmsCode(const QString &code)
{
    dropRunning();
    EntityNetworkReplyHolder *request = StudentApis::instance()->loginBySms(this, code);
    writeEvent(QStringLiteral("\"event_id\":411,\"event_name\":\"user_sms_login_start\""));
    track(request, Kind::SmsCode);
}

// Asks for the student record without sending a name or code. The answer takes the same path
// through onSuccess() as that of a typed login, and only the kind tells them apart.
void LoginFlow::loginWithSavedSession()
{
    dropRunning();
    EntityNetworkReplyHolder *request = StudentApis::instance()->getStudentInfo(this);
    qInfo("verify_code_login: app restart.");
    writeEvent(QStringLiteral("\"event_id\":414,\"event_name\":\"user_get_login_info_start\""));
    track(request, Kind::SavedSession);
}

// Unlike dropRunning(), this leaves the connections and m_request in place, so that the abort can
// reach onAbort() and be reported. Both log entries are written even when no request is running.
void LoginFlow::cancel()
{
    ActionLog::instance()->actionError(QStringLiteral("user_login_failure"),
        QStringLiteral("type:1, code:-999, errMsg:%1").arg(QStringLiteral("user cancel login.")));
    writeEvent(QStringLiteral("\"event_id\":207,\"event_name\":\"user_login_cancel\""));
    if (m_request)
        m_request->abort();
}

void LoginFlow::dropRunning()
{
    if (!m_request)
        return;
    // One login at a time: an older answer must not open a second main window.
    qInfo("abort the running login request");
    // The pointer is cleared and the signals are cut before abort(), because an abort reported
    // from inside that call would otherwise run onAbort() and tell the window that the new login
    // had ended.
    EntityNetworkReplyHolder *old = m_request;
    m_request = nullptr;
    // Removes every connection from the old holder to this object, including the lambdas made in
    // track(), which have this object as their context.
    disconnect(old, nullptr, this, nullptr);
    old->abort();
    old->deleteLater();
}

// Makes the request the current one and wires it up. The kind is stored before anything can fail,
// because onFailure() reads it to decide on the SMS event.
void LoginFlow::track(EntityNetworkReplyHolder *request, Kind kind)
{
    m_request = request;
    m_kind = kind;
    // The lookup runs beside the login and does not influence it; its outcome is only written as
    // event 221. With this object as context, the callback is dropped if the flow is destroyed
    // first.
    const QString host = QUrl(getApiBaseUrl()).host();
    if (!host.isEmpty())
        QHostInfo::lookupHost(host, this, &LoginFlow::onHostLookedUp);
    if (!request) {
        // signal_failed is emitted before the login call returns, so a window has to connect its
        // slots before it starts a login.
        onFailure(BaseEntity(-333, QString()));
        return;
    }
    // The holder may delete itself when it is done; m_request is a QPointer and becomes null then
    // instead of dangling.
    request->setAutoDelete(true);
    connect(request, &EntityNetworkReplyHolder::signal_onStart, this, [this] {
        qDebug("slot_onWebLoginStart");
        ActionLog::instance()->actionNormal(QStringLiteral("login_start"), QStringLiteral("{slot_onWebLoginStart}"));
        writeEvent(QStringLiteral("\"event_id\":204,\"event_name\":\"user_login_start\""));
        emit signal_started();
        // What readies itself for the user holds back while her answer is on its way (the web engine's start).
        SignalQueueMgr::instance()->signalOnLoginStarted();
    });
    // Finishing is only traced. The outcome is handled by the three connections below.
    connect(request, &EntityNetworkReplyHolder::signal_onFinish, this, [] { qDebug("slot_onWebLoginFinish"); });
    connect(request, &EntityNetworkReplyHolder::signal_onSuccess, this, &LoginFlow::onSuccess);
    connect(request, &EntityNetworkReplyHolder::signal_onFailure, this, &LoginFlow::onFailure);
    connect(request, &EntityNetworkReplyHolder::signal_onAbort, this, &LoginFlow::onAbort);
}

void LoginFlow::onHostLookedUp(const QHostInfo &host)
{
    // The event carries type 0 when the host name could not be resolved and 4 when it could.
    const int type = host.error() != QHostInfo::NoError ? 0 : 4;
    writeEvent(
        QStringLiteral("\"event_id\":221,\"event_name\":\"network_changed\",\"attribute\":{\"type\":%1}").arg(type));
}

void LoginFlow::onSuccess(const QString &response)
{
    // The answer carries the user's contact data and possibly tokens: logged masked only.
    qDebug("slot_onWebLoginSuccess, response:%s", qUtf8Printable(maskSecrets(response)));
    // This event says that a response arrived, not that it could be read: an unreadable one goes
    // on to onFailure(), which writes event 206 as well.
    writeEvent(QStringLiteral("\"event_id\":205,\"event_name\":\"user_login_success\""));
    // Only the current request clears the pointer. This happens before any signal is emitted, so a
    // slot that starts the next login does not find the finished request and abort it.
    if (sender() == m_request)
        m_request = nullptr;

    QJsonObject answer;
    if (!LoginJson::parseObject(response, answer)) {
        qCritical("onWebLoginSuccess failed");
        // Called directly, not by a signal. m_request is already null here, so the check in
        // onFailure() changes nothing, and the caller sees the same -333 as for a request that
        // could not be made.
        onFailure(BaseEntity(-333, QString()));
        return;
    }
    // The record is stored first because takeBrokers() asks GlobalCurrentUser for the uid it logs
    // and restarts messaging with.
    readUser(answer);
    if (m_kind == Kind::SmsCode)
        writeEvent(QStringLiteral("\"event_id\":412,\"event_name\":\"user_sms_login_success\""));
    if (m_kind == Kind::SavedSession)
        writeEvent(QStringLiteral("\"event_id\":415,\"event_name\":\"user_get_login_info_success\""));
    takeBrokers(answer);
    keepWebSession();
    // Comes last, so that listeners find the user, the brokers and the web session already in
    // place.
    emit signal_succeeded();
}

// Parsing comes before any change, which is what keeps the session untouched on false. No events
// are written, no signal is emitted, and m_request and m_kind play no part.
bool LoginFlow::acceptAnswer(const QString &response)
{
    QJsonObject answer;
    if (!LoginJson::parseObject(response, answer))
        return false;
    readUser(answer);
    takeBrokers(answer);
    keepWebSession();
    return true;
}

void LoginFlow::readUser(const QJsonObject &answer)
{
    // Only answers with code 200 reach here, so the code is not looked at again.
    const QJsonValue data = answer.value(QStringLiteral("data"));
    if (m_role == Role::Teacher) {
        // Both branches fill a fresh record. The readers leave a field alone when its key is
        // missing, so reusing the stored record would carry values of the previous user into the
        // new one.
        TeacherUserInfo info;
        fromJsonTeacherUserInfo(data, info);
        ConfigFile::setPossibleId(info.id);
        TeacherCurrentUser::instance()->setUserInfo(info);
    } else {
        StudentUserInfo info;
        fromJsonStudentUserInfo(data, info);
        ConfigFile::setPossibleId(info.id);
        StudentCurrentUser::instance()->setUserInfo(info);
    }
}

// Stores the broker list, if the answer has one, and then restarts messaging for the user. The
// restart happens in both cases; an empty list only means that the brokers already known are used.
void LoginFlow::takeBrokers(const QJsonObject &answer)
{
    const LoginAnswer read = loginAnswerOf(answer);
    if (read.mqttList.isEmpty()) {
        // Keeping the known brokers beats restarting the messaging client with none.
        qWarning("newMqtt:no mqttAddrList in the answer, keeping the previous one");
    } else {
        // The list has to be stored before initMqttAddr() is called, which gets no list of its
        // own.
        GlobalDataMgr::instance()->setMqttAddrList(read.mqttList);
        QString list;
        for (const QString &broker : read.mqttList)
            list += broker + QLatin1Char(',');
        qInfo("newMqtt:got mqttAddrList from server:%s", qUtf8Printable(list));
        GlobalDataMgr::instance()->initMqttAddr();
    }

    const QString uid = GlobalCurrentUser::uid();
    ActionLog::instance()->actionNormal(QStringLiteral("user_login_ok"), QStringLiteral("{userid:%1}").arg(uid));
    // The owner may hand in no function, and calling an empty std::function would throw.
    if (m_restartMessaging)
        m_restartMessaging(uid);
}

void LoginFlow::keepWebSession()
{
    // Only the student's session is signed in again after an in-process restart.
    if (m_role != Role::Student)
        return;
    const QString sessionId = HttpMgr::instance()->getPhpSessionId();
    // The session id signs the student in: only whether there is one is logged.
    qInfo("verify_code_login: phpSessid= %s", sessionId.isEmpty() ? "<empty>" : "<set>");
    // An empty id is written too, so a session id from an earlier login does not outlive this one.
    ConfigFile::setValue(ConfigKeys::kPhpSessId, sessionId, ConfigKeys::kGroupSessId);
}

// Serves the holder's failure signal as well as direct calls from track() and onSuccess(). An SMS
// login writes two events, the general 206 and its own 413; the other kinds write only 206.
void LoginFlow::onFailure(const BaseEntity &failure)
{
    qDebug("slot_onWebLoginFailure, error:%s", qUtf8Printable(failure.toString()));
    if (sender() == m_request)
        m_request = nullptr;
    // The server's message may contain quotes or line breaks, so it is escaped before it goes
    // between the quotes of the fragment.
    writeEvent(QStringLiteral("\"event_id\":206,\"event_name\":\"user_login_failure\",\"attribute\":{\"error\":\"%1\"}")
                   .arg(jsonEscaped(failure.errorMsg)));
    if (m_kind == Kind::SmsCode) {
        writeEvent(QStringLiteral(
            "\"event_id\":413,\"event_name\":\"user_sms_login_failure\",\"attribute\":{\"error\":\"%1\"}")
                       .arg(jsonEscaped(failure.errorMsg)));
    }
    emit signal_failed(failure);
}

// A login replaced by a newer one does not end here, because dropRunning() disconnects it before
// aborting.
void LoginFlow::onAbort()
{
    qInfo("slot_onWebLoginAbort");
    if (sender() == m_request)
        m_request = nullptr;
    emit signal_aborted();
}
