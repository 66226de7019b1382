/*
 * Connects the program to the Tencent IM SDK: starts it, logs in and out, sends texts and passes
 * received ones on as signals. init() comes first and registers the callbacks for messages and
 * kick-outs; login() then sets the user and the roster, and its callback opens sending through
 * m_isLoggedIn. The static callbacks get the object back from the user data pointer. Incoming
 * batches run through parseMsg(), which compares claimed senders with those the service reports;
 * outgoing texts pass canSend() and end in sendText(), whose result reaches onSendMsgResult().
 */
#include "signal/TencentIMSdk.h"

#include "core/BuiltinSettings.h"
#include "core/JsonText.h"
#include "core/LogMask.h"
#include "core/RecordReaders.h"
#include "core/RefusalLog.h"
#include "core/SenderId.h"
#include "platform/im/TimApi.h"
#include "protocol/ImMsg.h"
#include "session/ClassRoster.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

namespace {

constexpr int kTextElem = 0;

// The SDK hands back, as const, the pointer given at registration. The cast holds only while each
// registration passes a TencentIMSdk, as init(), login(), logout() and sendText() do with this.
TencentIMSdk *target(const void *userData)
{
    return static_cast<TencentIMSdk *>(const_cast<void *>(userData));
}

QString fromUtf8(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// Batches arrive on the SDK's thread, where a flood of refusals must not write a line each.
RefusalLog &refusals()
{
    // Never destroyed: a timer of the application may still reach it while the process exits.
    static auto *log = new RefusalLog(QStringLiteral("TencentIMSdk::parseMsg: message dropped"));
    return *log;
}

// Whether the classroom message names as its sender the user the service delivered it from. The service takes any
// text from a logged-in user, so the envelope's sender is only as good as this. A text too long for the dispatcher
// goes on unread: the dispatcher drops it with its own line.
bool isFromServiceSender(const QString &text, const QString &serviceSender)
{
    if (text.size() > ImMsgParsing::kMaxMessageSize)
        return true;
    // A text naming 7 that was delivered from 9 is refused. If the service named nobody, a text
    // read here gets through only if it names nobody either.
    const ImMsgHeader header = ImMsgParsing::parseMsg(text).header;
    // A text that reads as no envelope (type 0 from nobody) claims nobody's name and goes on as such.
    if (header.sender == serviceSender || (header.type == 0 && header.sender.isEmpty()))
        return true;
    refusals().refuse(QStringLiteral("another sender than the service reports"), [&] {
        return QStringLiteral("type %1 from %2, delivered from %3")
            .arg(header.type)
            .arg(SenderId::excerpt(header.sender), SenderId::excerpt(serviceSender));
    });
    return false;
}

} // namespace

TencentIMSdk::~TencentIMSdk()
{
    // After TIMUninit returns the SDK calls nothing back, so the object may go.
    if (TIMUninit() != TIM_SUCC)
        qCritical().noquote() << QStringLiteral("Release tencent SDK failed.");
}

// Callbacks are registered only after TIMInit succeeded; after a failure the method returns and
// the log line is the only sign of it.
void TencentIMSdk::init(const QString &folder)
{
    m_folder = folder;
    qInfo().noquote() << QStringLiteral("Start initialization tencent SDK.");
    qInfo().noquote() << QStringLiteral("Tencent SDK version: ") + fromUtf8(TIMGetSDKVersion());

    const QJsonObject config {
        {QStringLiteral("sdk_config_config_file_path"), folder}, {QStringLiteral("sdk_config_log_file_path"), folder}};
    // Kept in a variable because constData() points into it and has to stay valid through TIMInit.
    const QByteArray configJson = QJsonDocument(config).toJson(QJsonDocument::Compact);
    const int result = TIMInit(tencentImAppId(), configJson.constData());
    if (result != TIM_SUCC) {
        qCritical().noquote() << QStringLiteral("Init tencent SDK failed, result: ") + QString::number(result);
        return;
    }
    TIMAddRecvNewMsgCallback(&TencentIMSdk::onRecvNewMsg, this);
    TIMSetKickedOfflineCallback(&TencentIMSdk::onKickedOffline, this);
}

// Returns a copy made under the lock, since the login callback may read the id on another thread
// than the one login() writes it from.
QString TencentIMSdk::uid() const
{
    QMutexLocker lock(&m_uidMutex);
    return m_uid;
}

// Only starts the login: the outcome arrives in onLoginResult(). The inner block lets go of the
// mutex before TIMLogin, because that callback takes it again in uid().
void TencentIMSdk::login(const QString &uid, const QString &userSig, ClassRoster *roster)
{
    {
        QMutexLocker lock(&m_uidMutex);
        m_uid = uid;
    }
    m_roster = roster;
    // Sends refused until this login is done are said once again.
    m_toldNotLoggedIn.store(false);
    TIMLogin(uid.toUtf8().constData(), userSig.toUtf8().constData(), &TencentIMSdk::onLoginResult, this);
}

void TencentIMSdk::onLoginResult(int32_t code, const char *, const char *, const void *userData)
{
    TencentIMSdk *self = target(userData);
    if (code == TIM_SUCC) {
        emit self->signal_tencentLogin(self->uid());
        self->m_isLoggedIn.store(true);
        return;
    }
    qCritical().noquote() << QStringLiteral("Tencent login error code: ") + QString::number(code);
    emit self->signal_tencentLoginFail(code);
}

void TencentIMSdk::logout()
{
    TIMLogout(&TencentIMSdk::onLogoutResult, this);
}

void TencentIMSdk::onLogoutResult(int32_t code, const char *, const char *, const void *userData)
{
    // Sending stays open until the SDK confirms the logout; a failed one sends no signal and
    // leaves m_isLoggedIn as it was.
    if (code != TIM_SUCC)
        return;
    TencentIMSdk *self = target(userData);
    emit self->signal_tencentLogout(false);
    self->m_isLoggedIn.store(false);
}

void TencentIMSdk::onKickedOffline(const void *userData)
{
    qInfo().noquote() << QStringLiteral("Tencent IM 被踢下线了。");
    emit target(userData)->signal_onKicked();
}

void TencentIMSdk::onRecvNewMsg(const char *jsonMsgArray, const void *userData)
{
    target(userData)->parseMsg(fromUtf8(jsonMsgArray));
}

// Reads a batch message by message and element by element, and a malformed part costs only itself.
// If the first message has no element array and the second holds elements of type 0, 1 and 0, both
// texts of the second can still be passed on, in their order. The result lists the same texts as
// the signals.
QStringList TencentIMSdk::parseMsg(const QString &json)
{
    qInfo().noquote() << QStringLiteral("TencentIMSdk::parseMsg: ") + maskedExcerpt(json);
    QJsonParseError error {};
    const QJsonDocument doc = parseJsonText(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        qWarning().noquote() << QStringLiteral("TencentIMSdk::parseMsg: the batch is not a JSON array");
        return {};
    }
    // Every text element of every message is passed on; the receivers drop duplicates by uuid.
    QStringList texts;
    for (const QJsonValue &message : doc.array()) {
        if (!message.isObject()) {
            qWarning().noquote() << QStringLiteral("TencentIMSdk::parseMsg: a message is not an object");
            continue;
        }
        // The sender the service vouches for; a message without one is nobody's.
        const QJsonValue senderValue = message.toObject().value(QStringLiteral("message_sender"));
        const QString serviceSender = senderValue.isString() ? senderValue.toString() : QString();
        const QJsonValue elems = message.toObject().value(QStringLiteral("message_elem_array"));
        if (!elems.isArray()) {
            qWarning().noquote() << QStringLiteral("TencentIMSdk::parseMsg: a message has no element array");
            continue;
        }
        const QJsonArray elemArray = elems.toArray();
        qInfo().noquote() << QStringLiteral("TencentIMSdk::parseMsg, element count: ")
                + QString::number(elemArray.size());
        for (const QJsonValue &elem : elemArray) {
            if (!elem.isObject()) {
                qWarning().noquote() << QStringLiteral("TencentIMSdk::parseMsg: an element is not an object");
                continue;
            }
            const QJsonObject o = elem.toObject();
            // Compared as JSON values: a missing elem_type is undefined and differs from 0,
            // whereas toInt() would turn it into 0 and take the element for a text.
            if (o.value(QStringLiteral("elem_type")) != QJsonValue(kTextElem))
                continue;
            const QJsonValue content = o.value(QStringLiteral("text_elem_content"));
            if (!content.isString()) {
                qWarning().noquote() << QStringLiteral("TencentIMSdk::parseMsg: a text element has no text");
                continue;
            }
            if (!isFromServiceSender(content.toString(), serviceSender))
                continue;
            texts << content.toString();
            emit signal_tencentReceiveMessage(content.toString());
        }
    }
    return texts;
}

// QJsonDocument does the escaping, so quotes or line breaks in the text cannot break the message.
// The text hi from 7 gives
// {"message_elem_array":[{"elem_type":0,"text_elem_content":"hi"}],"message_is_online_msg":true,"message_sender":"7"}.
QString TencentIMSdk::buildTextMsgJson(const QString &text, const QString &uid)
{
    const QJsonObject elem {{QStringLiteral("elem_type"), kTextElem}, {QStringLiteral("text_elem_content"), text}};
    const QJsonObject message {{QStringLiteral("message_elem_array"), QJsonArray {elem}},
        {QStringLiteral("message_is_online_msg"), true}, {QStringLiteral("message_sender"), uid}};
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

// exchange() sets the flag and returns its old value in one step, so of several refused sends only
// the first after a login() writes the line.
bool TencentIMSdk::canSend()
{
    if (m_isLoggedIn.load())
        return true;
    // The dispatcher hands every message to each transport; one not in use is skipped, said once a login attempt
    // rather than once a message.
    if (!m_toldNotLoggedIn.exchange(true))
        qInfo().noquote() << QStringLiteral("Tencent IM is not logged in: it sends nothing until it is");
    return false;
}

// A text refused by canSend() is dropped without a success or failure signal.
void TencentIMSdk::sendC2CMessage(const QString &text, const QString &peerId, int conversationType, const QString &)
{
    if (canSend())
        sendText(text, peerId, conversationType);
}

// Does not look at the login itself; both callers ask canSend() first. The temporary from
// toLocal8Bit() lives until the call returns, so its pointer holds that long.
void TencentIMSdk::sendText(const QString &text, const QString &peerId, int conversationType)
{
    const QByteArray json = buildTextMsgJson(text, uid()).toUtf8();
    TIMMsgSendNewMsg(peerId.toLocal8Bit().constData(), static_cast<TIMConvType>(conversationType), json.constData(),
        &TencentIMSdk::onSendMsgResult, this);
}

// Sends the text to each other member as a separate one-to-one message and ignores the second
// argument. With 30 member ids, one of them our own, 29 messages go out.
void TencentIMSdk::sendChannelMessage(const QString &text, const QString &)
{
    if (!canSend())
        return;
    const ClassRoster *roster = m_roster.data();
    if (!roster) {
        qWarning().noquote() << QStringLiteral("TencentIMSdk::sendChannelMessage: no class roster, nothing sent");
        return;
    }
    const QString ownId = roster->currentUserUid();
    for (const QString &member : roster->memberUids()) {
        if (member != ownId)
            sendText(text, member, kConversationC2C);
    }
}

// Gives an empty id both when the JSON cannot be read and when it has no message_unique_id, which
// includes a document that is not an object.
QString TencentIMSdk::messageIdOf(const QString &json)
{
    QJsonParseError error {};
    const QJsonDocument doc = parseJsonText(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qCritical().noquote() << QString::asprintf(
            "parse json error:%d, json:%s", int(error.error), qUtf8Printable(maskSecrets(json)));
        return QString();
    }
    const QJsonValue id = doc.object().value(QStringLiteral("message_unique_id"));
    if (id.isUndefined())
        return QStringLiteral("");
    qint64 number = 0;
    // Tried first, so a numeric id such as 42 comes out as its plain digits; what is not accepted
    // as a whole number goes through QVariant, which leaves a string as it is.
    if (RecordReaders::wholeNumberOf(id, number))
        return QString::number(number);
    return id.toVariant().toString();
}

// Each result sends one of the two signals, even when the id could not be read and is empty, so
// receivers cannot count on having one.
void TencentIMSdk::onSendMsgResult(int32_t code, const char *, const char *json, const void *userData)
{
    TencentIMSdk *self = target(userData);
    const QString messageId = messageIdOf(fromUtf8(json));
    if (code == TIM_SUCC) {
        emit self->signal_tencentMessageSendSuccess(messageId);
        return;
    }
    emit self->signal_tencentMessageSendFail(messageId, code);
    qInfo().noquote() << QStringLiteral("TencentIMSdk::sendC2CMessage error code: ") + QString::number(code);
}
