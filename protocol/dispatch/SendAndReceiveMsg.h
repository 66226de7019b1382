// Sends classroom messages on every active transport and dispatches received ones as typed signals.
#pragma once

#include "core/LogSummary.h"
#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"
#include "protocol/ChatMessage.h"
#include "protocol/ClassCancelHint.h"
#include "protocol/ClassClickElement.h"
#include "protocol/ClassKickOut.h"
#include "protocol/ClassMaterialSwitch.h"
#include "protocol/ClassModelControl.h"
#include "protocol/DrawUnitData.h"
#include "protocol/DrawUnitEntity.h"
#include "protocol/EncourageMessage.h"
#include "protocol/EnlargeVideoPerson.h"
#include "protocol/ErasureData.h"
#include "protocol/FunctionControl.h"
#include "protocol/HelpdeskTeacherEntiry.h"
#include "protocol/HighlightPerson.h"
#include "protocol/ImMsgInfo.h"
#include "protocol/ImageMessage.h"
#include "protocol/JoinChannelEntity.h"
#include "protocol/MessageTypes.h"
#include "protocol/MsgPacker.h"
#include "protocol/PrizeModelAwardControl.h"
#include "protocol/ProtocolEnterOrLeaveClass.h"
#include "protocol/ProtocolSdkSwitchCmd.h"
#include "protocol/ProtocolSdkSwitchReply.h"
#include "protocol/ProtocolUserVideoMuted.h"
#include "protocol/ProtocolVideoControl.h"
#include "protocol/RefreshApp.h"
#include "protocol/RequestDeivceInfo.h"
#include "protocol/ResponseDeviceInfo.h"
#include "protocol/SendSysMsg.h"
#include "protocol/SetVideoProfileMsg.h"
#include "protocol/SharingDesktop.h"
#include "protocol/SwitchDevice.h"
#include "protocol/TextMessage.h"
#include "protocol/TurnToPageData.h"
#include "protocol/UndoDrawData.h"
#include "protocol/VistrelHelpdeskEntity.h"
#include "protocol/WBTextData.h"
#include "protocol/dispatch/CommandSenderCheck.h"
#include "protocol/dispatch/RecentUuids.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class MsgTransports;
namespace ImMsgParsing {
struct ParsedMsg;
}

// Everything runs on the GUI thread. The transports are connected once, in the constructor; the MQTT
// transport packs its own presence and heartbeat messages with this object's packer, so the whole run
// shares one sequence counter.
class SendAndReceiveMsg : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(SendAndReceiveMsg)

public:
    ~SendAndReceiveMsg() override;

    // ---- envelope ----

    // The envelope text of one payload; takes the next sequence number and a new uuid.
    template<typename T> QString packMsg(const T &data, int type, const QString &sender)
    {
        return m_packer.packMsg(data, type, sender);
    }
    // The second piece of the type's key ("WBDraw" for MessageType::WBDraw_New); empty for a number outside the table.
    static QString msgTypeName(int type);
    // Whether the type is one of the protocol's.
    static bool isKnownType(int type);
    // 1 when the built-in role is student, else 0.
    static int getSrc();
    // Written as "video_local_play_capability" from the next message on.
    void setVideoLocalPlayCapability(int value);
    int videoLocalPlayCapability() const { return m_packer.videoLocalPlayCapability(); }
    int nextSequence() const { return m_packer.nextSequence(); }

    // ---- sending: each packs once and hands the same text to every transport that applies ----

    // RTM channel (only for engine kind 1), IM to each member, MQTT class topic.
    template<typename T> void sendChannelMsg(const T &data, int type, const QString &sender)
    {
        sendChannelText(packMsg(data, type, sender), type);
    }
    // RTM peer (only for engine kind 1), IM one-to-one, MQTT peer topic. A destination that cannot be a topic
    // level is refused before anything is packed or sent.
    template<typename T> void sendPeerMsg(const T &data, int type, const QString &sender, const QString &destination)
    {
        if (!isUsablePeer(destination, type))
            return;
        sendPeerText(packMsg(data, type, sender), type, destination);
    }
    // MQTT server topic only; the send token, -1 when MQTT refuses.
    template<typename T> int sendServerMsg(const T &data, int type, const QString &sender)
    {
        return sendServerText(packMsg(data, type, sender), type);
    }
    // MQTT engine-change topic of the own user only; the send token, -1 when MQTT refuses.
    template<typename T> int sendRtcChangeMsg(const T &data, int type, const QString &sender)
    {
        return sendRtcChangeText(packMsg(data, type, sender), type);
    }

    // Sends to the class like sendChannelMsg and returns the envelope's uuid. The MQTT publish result of that
    // message comes back under the uuid as signal_onMessageSendSuccess or signal_onMessageSendError (queued, so
    // the caller can bind the id first); the envelope is kept for resendTrackedMsg.
    template<typename T> QString sendTrackedChannelMsg(const T &data, int type, const QString &sender)
    {
        return sendTrackedChannelText(packMsg(data, type, sender), type);
    }
    // Sends to one user like sendPeerMsg and returns the envelope's uuid, under which the MQTT publish result comes
    // back as for sendTrackedChannelMsg. The envelope is not kept: resendTrackedMsg does not know the id. A
    // destination that cannot be a topic level sends nothing and reports a failure under a fresh id.
    template<typename T>
    QString sendTrackedPeerMsg(const T &data, int type, const QString &sender, const QString &destination)
    {
        if (!isUsablePeer(destination, type))
            return reportUnsent();
        return sendTrackedPeerText(packMsg(data, type, sender), type, destination);
    }
    // Publishes the kept envelope of msgId again (receivers drop the copy they already have); false when the
    // message is unknown or no longer kept.
    bool resendTrackedMsg(const QString &msgId);
    // Messages sent and still waiting for their turn to leave this program: a sender of many paces itself by it.
    int waitingSends() const;
    // Whether the class's topics are joined, so that what is sent for the class can reach it.
    bool classJoined() const;

    // Emits signal_onChatOkMsg with its arguments (the in-class chat, after a reply).
    void emitChatOkMsg(const QString &content, const QString &msgId);

    // ---- receiving ----

    // The entry of a text that comes without its parse and without a transport that names its sender (tests):
    // parsed here once.
    void receiveMsg(const QString &text);
    const RecentUuids &seenUuids() const { return m_seenUuids; }

    // The class whose commands are obeyed: its id, its teacher, every member (teacher included) and the service
    // sender ids its class information names. Until it is set, and after clearClassMembers(), teacher commands are
    // refused and service commands taken only from the service sender ids of the built-in settings.
    void setClassMembers(const QString &classId, const QString &teacherUid, const QStringList &memberUids,
        const QStringList &serviceUids = QStringList());
    void clearClassMembers();

    // Puts doubles in place of the three transports' sends; nullptr restores the program's transports.
    void setTransportsForTesting(std::unique_ptr<MsgTransports> transports);
    void setSeenUuidCapacityForTesting(int capacity) { m_seenUuids.setCapacity(capacity); }

public slots:
    // Connected to the transports' receive signals. MQTT hands on the parse it made with the text; the others pass
    // the text alone and it is parsed here, once.
    void slot_onRtmMessageChannelReceive(const QString &channelId, const QString &uid, const QString &msg);
    void slot_onRtmMessagePeerReceive(const QString &peerId, const QString &msg);
    void slot_onTencentReceiveMsg(const QString &msg);
    void slot_receiveMqttMsg(const QString &strMsg, const ImMsgParsing::ParsedMsg &parsed);

    // Connected to the transports' send results.
    void slot_onRtmMessageSendError(const QString &msgId, int ecode);
    void slot_onRtmMessageSendSuccess(const QString &msgId);
    void slot_onTencentMsgSendFailure(const QString &messageId, int errCode);
    void slot_onTencentMsgSendSuccess(const QString &messageId);
    void slot_mqtt_sendMsgFailure(int token, int errCode, const QString &errMsg);
    void slot_mqtt_sendMsgSuccess(int token);
    // The send results of the signalling SDK's message manager, which keeps the record of each message it sent;
    // nothing connects them yet.
    void slot_onMessageSendError(const QString &msgId, int ecode);
    void slot_onMessageSendSuccess(const QString &msgId);

signals:
    // Emitter: emitChatOkMsg.
    void signal_onChatOkMsg(const QString &content, const QString &msgId);
    // Emitter: slot_onRtmMessageSendError, slot_onTencentMsgSendFailure, slot_onMessageSendError.
    void signal_onMessageSendError(const QString &msgId, int ecode);
    // Emitter: slot_mqtt_sendMsgSuccess, for a message of sendTrackedChannelMsg or sendTrackedPeerMsg.
    void signal_onMessageSendSuccess(const QString &msgId);
    // The class's topics are joined, at the class's start and again after each reconnect: what waits for the class
    // (classJoined()) may go.
    void signal_classTopicsJoined();

    // Emitter: receiveMsg, for every accepted message, before anything else is emitted for it.
    void signal_protocolVersion(const ImMsgInfo &info, int version);
    // Emitter: receiveMsg, for an accepted message whose video_local_play_capability is 1.
    void signal_receiveVideoLocalCapability(const ImMsgInfo &info);
    // Emitter: receiveMsg, after types 1, 2 and 677.
    void signal_receiveMessageWarn();
    // Emitter: receiveMsg, after types 300 and 305, with the sender and the stroke's colour.
    void signal_updateStudentDrawColor(const QString &uid, double color);

    // Emitter: receiveMsg, one per type; a command from a sender that may not give it emits nothing.
    void signal_receiveTextMsg(const ImMsgInfo &info, const TextMessage &drawData); // 1
    void signal_receiveImageMsg(const ImMsgInfo &info, const ImageMessage &imageData); // 2
    void signal_receiveChatMsg(const ImMsgInfo &info, const ChatMessage &drawData); // 3
    void signal_receiveDrawMsg(const ImMsgInfo &info, const DrawUnitData &drawData); // 300
    void signal_receiveTurnToPageMsg(const ImMsgInfo &info, const TurnToPageData &pageData); // 301
    void signal_receiveErasureMsg(const ImMsgInfo &info, const ErasureData &erasureData); // 303
    void signal_receiveWBTextMsg(const ImMsgInfo &info, const WBTextData &drawData); // 304
    void signal_receiveNewDrawMsg(const ImMsgInfo &info, const DrawUnitEntity &drawData); // 305
    void signal_receiveUndoDrawMsg(const ImMsgInfo &info, const UndoDrawData &undoDrawData); // 306
    void signal_receiveEnterClass(const ImMsgInfo &info, const ProtocolEnterOrLeaveClass &protocol); // 103
    void signal_receiveExitClass(const ImMsgInfo &info, const ProtocolEnterOrLeaveClass &protocol); // 104
    void signal_receiveJoinChannelMsg(const ImMsgInfo &info, const JoinChannelEntity &protocol); // 111, 113
    void signal_receiveClassKickOutMsg(const ImMsgInfo &info, const ClassKickOut &protocol); // 130
    void signal_receiveSharingDesktopMsg(const ImMsgInfo &info, const SharingDesktop &data); // 401
    void signal_receiveFunctionControl(const ImMsgInfo &info, const FunctionControl &data); // 402
    void signal_receiveEncourageMsg(const ImMsgInfo &info, const EncourageMessage &data); // 403
    void signal_receiveHighlightPerson(const ImMsgInfo &info, const HighlightPerson &data); // 404
    void signal_receiveAwardControl(const ImMsgInfo &info, const PrizeModelAwardControl &protocol); // 405
    void signal_receiveClassModelControl(const ImMsgInfo &info, const ClassModelControl &protocol); // 410
    void signal_receiveEnlargeVideoMsg(const ImMsgInfo &info, const EnlargeVideoPerson &entity); // 411
    void signal_receiveVideoControl(const ImMsgInfo &info, const ProtocolVideoControl &protocol); // 501
    void signal_receiveSendSysMsg(const ImMsgInfo &info, const SendSysMsg &protocol); // 601
    void signal_receiveRefreshApp(const ImMsgInfo &info, const RefreshApp &protocol); // 602
    void signal_receiveRequestDeivceInfo(const ImMsgInfo &info, const RequestDeivceInfo &protocol); // 603
    void signal_receiveResponseDeviceInfo(const ImMsgInfo &info, const ResponseDeviceInfo &protocol); // 604
    void signal_receiveSwitchDevice(const ImMsgInfo &info, const SwitchDevice &protocol); // 605
    void signal_receiveSetVideoProfileMsg(const ImMsgInfo &info, const SetVideoProfileMsg &protocol); // 606
    void signal_receiveHelpdeskTeacherMsg(const ImMsgInfo &info, const HelpdeskTeacherEntiry &protocol); // 610
    void signal_receiveClassCancelMsg(const ImMsgInfo &info, const ClassCancelHint &entity); // 631
    void signal_receiveVistrelHelpdeskMsg(const ImMsgInfo &info, const VistrelHelpdeskEntity &entity); // 677
    void signal_receiveSdkSwitchCmd(const ImMsgInfo &info, const ProtocolSdkSwitchCmd &entity); // 682
    void signal_receiveSdkSwitchReply(const ImMsgInfo &info, const ProtocolSdkSwitchReply &entity); // 683
    void signal_receiveVideoMuted(const ImMsgInfo &info, const ProtocolUserVideoMuted &entity); // 684
    void signal_receiveMaterialSwitchMsg(const ImMsgInfo &info, const ClassMaterialSwitch &protocol); // 685
    void signal_receiveClickElementMsg(const ImMsgInfo &info, const ClassClickElement &protocol); // 702

private:
    SendAndReceiveMsg();

    int imSdkType() const;
    bool isUsablePeer(const QString &destination, int type) const;
    void sendChannelText(const QString &text, int type);
    // The RTM, IM and MQTT sends of a class message; the MQTT token.
    int publishChannelText(const QString &text);
    QString sendTrackedChannelText(const QString &text, int type);
    void trackToken(int token, const QString &msgId);
    void sendPeerText(const QString &text, int type, const QString &destination);
    // The peer sends on every transport; the MQTT send's token.
    int publishPeerText(const QString &text, const QString &destination);
    QString sendTrackedPeerText(const QString &text, int type, const QString &destination);
    // A fresh id with a send failure reported under it, for a tracked message that could not be sent at all.
    QString reportUnsent();
    int sendServerText(const QString &text, int type);
    int sendRtcChangeText(const QString &text, int type);
    void writeSendAction(const QString &text, int type);
    // receiveMsg with the receiving slot's own line, written when the line summary lets it through.
    void receiveWithLine(const QString &text, const ImMsgParsing::ParsedMsg &parsed,
        const std::function<void(const QString &masked)> &slotLine);
    // False, with a summarised warning, when the envelope names another sender than the transport reports (RTM, IM:
    // they take any text from a logged-in member); a message from nobody (type 0, no sender) names none.
    bool isFromTransportSender(const ImMsgHeader &header, const QString &transportSender, const char *transport);
    // False, with a summarised warning, for a stroke with more points than a board takes.
    bool acceptsStroke(int type, const ImMsgInfo &info, int points);
    // Step 9 of receiveMsg: the typed signal of the type, if it has one and its sender may give it.
    void dispatch(int type, const ImMsgParsing::ParsedMsg &parsed, const ImMsgInfo &info);

    MsgPacker m_packer;
    RecentUuids m_seenUuids;
    CommandSenderCheck m_commandCheck;
    // A flood of one kind from one sender writes a few lines a second and a count, not a line per message.
    LogSummary m_receiveLog {QStringLiteral("received classroom messages")};
    LogSummary m_refusedLog {QStringLiteral("refused commands"), QtWarningMsg};
    LogSummary m_unreadableLog {QStringLiteral("unreadable classroom messages"), QtCriticalMsg};
    LogSummary m_senderLog {QStringLiteral("messages dropped for their sender"), QtWarningMsg};
    std::unique_ptr<MsgTransports> m_transports;
    // Envelopes of tracked messages by uuid, oldest first in m_trackedOrder; bounded.
    QHash<QString, QString> m_trackedTexts;
    QStringList m_trackedOrder;
    // MQTT tokens still waiting for their result, with the uuid they report; bounded.
    QHash<int, QString> m_tokenMsgIds;
};
