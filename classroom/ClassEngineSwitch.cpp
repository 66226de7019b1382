/*
 * Carries out an order to change the media engine and answers it, and fetches fresh channel keys.
 * An accepted order passes from receiveCommand through switchImLogin to a join request, and the
 * answer is held back until selfJoined reports that join; a refused order can be answered at once.
 * m_replyPending and m_switchUuid tie the late answer to the latest order. The key refresh runs
 * separately: the reply's slots store the new keys and, if m_rejoinOnSigUpdate is set, leave and
 * rejoin the channel with them.
 */
#include "classroom/ClassEngineSwitch.h"

#include "classroom/ClassSession.h"
#include "classroom/ClassTransportUpkeep.h"
#include "core/GlobalDataMgr.h"
#include "core/RecordReaders.h"
#include "core/TextCut.h"
#include "net/BaseEntity.h"
#include "net/ClassInfoEntity.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/StudentApis.h"
#include "protocol/FunctionControl.h"
#include "protocol/MessageTypes.h"
#include "rtc/AVSDK.h"
#include "rtc/SDKProxy.h"
#include "session/GlobalCurrentUser.h"
#include "session/UserList.h"
#include "widgets/TranslatedText.h"

#include <QJsonObject>
#include <QtDebug>

ClassEngineSwitch::ClassEngineSwitch(ClassSession &session)
    : m_session(session)
{ }

ClassEngineSwitch::~ClassEngineSwitch() = default;

// An order for another class is dropped without an answer. The pending flag and uuid are set
// before switchImLogin, because the join requested in there leads to selfJoined, which reads both.
void ClassEngineSwitch::receiveCommand(const ImMsgInfo &, const ProtocolSdkSwitchCmd &cmd)
{
    if (cmd.class_id != m_session.classId()) {
        qCritical().noquote() << "not channel message:" << leftWhole(cmd.class_id, 64);
        return;
    }
    clearOwnVideoBlock();
    const int kind = AVSDK::toValidSDKCore(cmd.sdk_type);
    m_replyPending = true;
    m_switchUuid = cmd.uuid;
    // True when this order arrived while an outer switchImLogin call is still inside switchSDK.
    const bool waitingForLeave = m_switchRunning;
    if (switchImLogin(kind)) {
        emit m_session.engineSwitched(cmd.sdk_type);
        return;
    }
    // A refused order still counts as success if the engine is already of the ordered kind:
    // current == kind gives result 0, otherwise 1.
    int current = -1;
    // During a switch the join that ends it answers.
    if (!waitingForLeave && !m_session.engine()->isInSwitch(&current))
        sendSdkSwitchReply(current == kind);
}

// Lifts a camera block on the student's own video, in the engine and in the roster together so
// that the two agree. It runs before the switch is tried, so the block is gone even if the switch
// is then refused.
void ClassEngineSwitch::clearOwnVideoBlock()
{
    if (!m_session.isStudent() || m_session.roster() == nullptr)
        return;
    const Utility::UserInfo own = m_session.roster()->getCurrentUser();
    if ((own.disabledFunctions & FunctionControl::kCameraVideo) == 0)
        return;
    qInfo() << "slot_onReceiveSwitchSdkCmd enable local video.";
    m_session.engine()->enableLocalVideoDataSend(true);
    m_session.roster()->setFunctionBits(own.uid, FunctionControl::kCameraVideo, true);
}

// Returns true once the engine accepted the kind, which does not yet mean that the channel is
// joined. A nested call only records its kind and leaves the keys and the join to the outer call,
// so that one join request goes out.
bool ClassEngineSwitch::switchImLogin(int sdkType)
{
    SDKProxy *proxy = m_session.engine();
    if (m_switchRunning) {
        if (!proxy->switchSDK(sdkType))
            return false;
        m_latestKind = sdkType;
        return true;
    }
    m_switchRunning = true;
    m_latestKind = sdkType;
    const bool started = proxy->switchSDK(sdkType);
    // Cleared before the result is checked, so a refused switch does not make the next order look
    // nested.
    m_switchRunning = false;
    if (!started)
        return false;
    // If kind 1 was ordered and kind 2 was accepted during the wait, m_latestKind is 2 here, and
    // the keys, global settings and join below all use 2.
    sdkType = m_latestKind;

    if (m_session.isTeacher())
        emit m_session.studentVideosRestoreRequested();

    // The first entry of the matching kind wins; with no match, keys stays default-constructed.
    RtcSdkInfo keys;
    for (const RtcSdkInfo &entry : m_session.classInfo().rtc_sdk_info_list) {
        if (entry.rtc_sdk_type == sdkType) {
            keys = entry;
            break;
        }
    }
    GlobalDataMgr::instance()->setSdkType(sdkType);
    // Other kinds get an empty parameter, so a key from an earlier engine does not linger.
    GlobalDataMgr::instance()->setSdkParam(sdkType == AVSDK::kTencentKind ? keys.media_key : QString());
    qInfo().noquote() << QStringLiteral("switchImLogin, sdkType:%1").arg(sdkType);
    if (sdkType == AVSDK::kAgoraKind)
        m_session.transportUpkeep()->rtmLogin(true, keys.rtm_token);
    // Comes last, so the global kind and parameter are already in place when the join is handled.
    emit m_session.joinChannelRequested(m_session.classId(), GlobalCurrentUser::uid(), keys.media_key);
    return true;
}

// Clearing the pending flag first keeps a later join from answering the same order again. The
// reply names the engine's present kind, which after a refusal can differ from the ordered one.
void ClassEngineSwitch::sendSdkSwitchReply(bool ok)
{
    m_replyPending = false;
    ProtocolSdkSwitchReply reply;
    reply.sdk_type = AVSDK::toSDKCoreOrNone(m_session.engine()->getSdkType());
    reply.class_id = m_session.classId();
    reply.uuid = m_switchUuid;
    reply.result = ok ? 0 : 1;
    m_session.dispatcher()->sendRtcChangeMsg(reply, MessageType::SdkSwitchReply, GlobalCurrentUser::uid());
}

// A join with no order behind it, such as the rejoin after a key refresh, sends nothing.
void ClassEngineSwitch::selfJoined()
{
    if (m_replyPending)
        sendSdkSwitchReply(true);
}

void ClassEngineSwitch::receiveReply(const ImMsgInfo &info, const ProtocolSdkSwitchReply &reply)
{
    if (reply.class_id != m_session.classId()) {
        qCritical().noquote() << "not channel message:" << leftWhole(reply.class_id, 64);
        return;
    }
    if (reply.result != 0)
        qCritical().noquote()
            << QStringLiteral("user %1 switch fail:%2").arg(leftWhole(info.uid, 64)).arg(reply.result);
    else
        qInfo().noquote() << QStringLiteral("user %1 switch success").arg(leftWhole(info.uid, 64));
    // Success and failure are both passed on; a uid that is not a number becomes 0.
    emit m_session.engineSwitchReplied(info.uid.toInt(), reply.result);
}

void ClassEngineSwitch::requestChannelKey()
{
    qWarning() << "slot_onReuqestChannelKey";
    // The engines cannot renew a key in place: the new key is taken by leaving and joining again.
    m_rejoinOnSigUpdate = true;
    requestSdkSig(m_session.classId());
}

// Called directly, this only refreshes the stored keys; through requestChannelKey the success slot
// also rejoins.
void ClassEngineSwitch::requestSdkSig(const QString &classId)
{
    EntityNetworkReplyHolder *reply
        = m_session.studentApis()->updateSdkSig(&m_session, GlobalCurrentUser::uid(), classId);
    m_sdkSigReply = reply;
    if (reply == nullptr)
        return;
    reply->setAutoDelete(true);
    connect(reply, &EntityNetworkReplyHolder::signal_onStart, this, &ClassEngineSwitch::slot_onStart_updateSdkSig);
    connect(reply, &EntityNetworkReplyHolder::signal_onFinish, this, &ClassEngineSwitch::slot_onFinish_updateSdkSig);
    connect(reply, &EntityNetworkReplyHolder::signal_onSuccess, this, &ClassEngineSwitch::slot_onSuccess_updateSdkSig);
    connect(reply, &EntityNetworkReplyHolder::signal_onFailure, this, &ClassEngineSwitch::slot_onFailure_updateSdkSig);
}

void ClassEngineSwitch::slot_onStart_updateSdkSig()
{
    qInfo() << "slot_onStart_updateSdkSig";
}

void ClassEngineSwitch::slot_onFinish_updateSdkSig()
{
    qInfo() << "slot_onFinish_updateSdkSig";
}

void ClassEngineSwitch::slot_onSuccess_updateSdkSig(const QString &response)
{
    qInfo() << "slot_onSuccess_updateSdkSig";
    ResponseRecord<AgoraInfo> answer;
    QJsonObject object;
    // Without a key set in "data" there is nothing to take; the answer itself is never logged.
    if (!RecordReaders::parseResponseObject(response, object) || !object.value(QLatin1String("data")).isObject()
        || !RecordReaders::parseDataResponse(response, answer, fromJsonAgoraInfo, QStringLiteral("AgoraInfo"))) {
        qCritical() << "from json to AgoraInfo failed";
        m_rejoinOnSigUpdate = false;
        return;
    }
    // A reference into the session's state, so the assignments below update the class info itself.
    RtcSdkInfo &current = m_session.state().classInfo.rtc_sdk_info;
    current.sig_key = answer.data.sig_key;
    current.media_key = answer.data.media_key;
    current.record_key = answer.data.record_key;
    current.rtm_token = answer.data.rtm_token;
    current.expired_time = answer.data.expired_time;
    if (!m_rejoinOnSigUpdate)
        return;
    // The flag serves one refresh only; left set, a later plain refresh would drop the user out of
    // the channel and back in.
    m_rejoinOnSigUpdate = false;
    SDKProxy *proxy = m_session.engine();
    if (proxy->getSdkType() == AVSDK::kTencentKind)
        GlobalDataMgr::instance()->setSdkParam(current.media_key);
    // Leaving must precede the join request, since the new key takes effect only on a fresh join.
    proxy->leaveClass();
    emit m_session.joinChannelRequested(m_session.classId(), GlobalCurrentUser::uid(), current.media_key);
}

void ClassEngineSwitch::slot_onFailure_updateSdkSig(const BaseEntity &baseEntity)
{
    qCritical().noquote() << QStringLiteral("updateSdkSig failured, errCode:%1, errMsg:%2")
                                 .arg(baseEntity.errorCode)
                                 .arg(leftWhole(baseEntity.errorMsg, 200));
    // The pending rejoin is given up, so the current channel is not left for want of a new key.
    m_rejoinOnSigUpdate = false;
    emit m_session.alertRequested(translated("videoerrorenteragain"));
}
