// Sends classroom messages on every active transport and dispatches received ones as typed signals.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"
#include "protocol/ChatMessage.h"
#include "protocol/DrawUnitData.h"
#include "protocol/DrawUnitEntity.h"
#include "protocol/ErasureData.h"
#include "protocol/ImMsgInfo.h"
#include "protocol/ImageMessage.h"
#include "protocol/MsgPacker.h"
#include "protocol/TextMessage.h"
#include "protocol/TurnToPageData.h"
#include "protocol/UndoDrawData.h"
#include "protocol/WBTextData.h"
#include "protocol/dispatch/RecentUuids.h"

#include <QJsonObject>
#include <QString>

#include <memory>

class MsgTransports;

// Everything runs on the GUI thread. The transports are connected once, in the constructor; the MQTT
// transport packs its own presence and heartbeat messages with this object's packer, so the whole run
// shares one sequence counter.
class SendAndReceiveMsg : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(SendAndReceiveMsg)

public:
    enum IMMsgType
    {
        MsgType_Null = 0,
        MsgType_Text = 1,
        MsgType_Picture = 2,
        MsgType_Chat = 3,
        MsgType_ApplyForEnter = 101,
        MsgType_InviteEnter = 102,
        MsgType_EnterClass = 103,
        MsgType_ExitClass = 104,
        MsgType_SwitchClassAsk = 105,
        MsgType_SwitchClassConFirm = 106,
        MsgType_JoinChannel = 111,
        MsgType_LeaveChannel = 112,
        MsgType_UserJoin = 113,
        MsgType_PlayVoice = 108,
        MsgType_VideoBigShow = 109,
        MsgType_KickOutClass = 130,
        MsgType_RefreshDayList = 201,
        MsgType_WBDraw = 300,
        MsgType_WBPage = 301,
        MsgType_WBDraw_OLD = 302,
        MsgType_WBErasure = 303,
        MsgType_WBText = 304,
        MsgType_WBDraw_New = 305,
        MsgType_WBUndo = 306,
        MsgType_ShareingDesktop = 401,
        MsgType_FunctionControl = 402,
        MsgType_Encourage = 403,
        MsgType_HighlightPerson = 404,
        MsgType_Prize = 405,
        MsgType_ClassMode = 410,
        MsgType_EnlargeVideo = 411,
        MsgType_VideoControl = 501,
        MsgType_SendSysMsg = 601,
        MsgType_RefreshApp = 602,
        MsgType_RequestDeivceInfo = 603,
        MsgType_ResponseDeviceInfo = 604,
        MsgType_SwitchDevice = 605,
        MsgType_SetVideoProfile = 606,
        MsgType_HelpdeskTeacher = 610,
        MsgType_DeviceDetet = 612,
        MsgType_ConfigHeartBeat = 630,
        MsgType_TeacherTruant = 631,
        MsgType_Vistrel_Helpdesk = 677,
        MsgType_SdkSwitchCmd = 682,
        MsgType_SdkSwitchReply = 683,
        MsgType_UserVideoMuted = 684,
        MsgType_SwitchMaterial = 685,
        MsgType_WebPageTrigger = 702,
    };
    Q_ENUM(IMMsgType)

    ~SendAndReceiveMsg() override;

    // ---- envelope ----

    // The envelope text of one payload; takes the next sequence number and a new uuid.
    template<typename T> QString packMsg(const T &data, int type, const QString &sender)
    {
        return m_packer.packMsg(data, type, sender);
    }
    // The second piece of the type's key ("WBDraw" for MsgType_WBDraw_New); empty for a number outside the table.
    static QString msgTypeName(int type);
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

    // Emits signal_onChatOkMsg with its arguments (the in-class chat, after a reply).
    void emitChatOkMsg(const QString &content, const QString &msgId);

    // ---- receiving ----

    // The common entry of every receive slot.
    void receiveMsg(const QString &text);
    const RecentUuids &seenUuids() const { return m_seenUuids; }

    // Puts doubles in place of the three transports' sends; nullptr restores the program's transports.
    void setTransportsForTesting(std::unique_ptr<MsgTransports> transports);
    void setSeenUuidCapacityForTesting(int capacity) { m_seenUuids.setCapacity(capacity); }

public slots:
    // Connected to the transports' receive signals.
    void slot_onRtmMessageChannelReceive(const QString &channelId, const QString &uid, const QString &msg);
    void slot_onRtmMessagePeerReceive(const QString &peerId, const QString &msg);
    void slot_onTencentReceiveMsg(const QString &msg);
    void slot_receiveMqttMsg(const QString &strMsg);
    // Entries for the signalling SDK's message manager and an RTC data stream; nothing connects them yet.
    void slot_onMessageChannelReceive(const QString &channelId, const QString &uid, const QString &msg);
    void slot_onMessagePeerReceive(const QString &peerId, const QString &msg);
    void slot_receiveDataStreamMsg(const QString &uid, const QString &strMsg);

    // Connected to the transports' send results.
    void slot_onRtmMessageSendError(const QString &msgId, int ecode);
    void slot_onRtmMessageSendSuccess(const QString &msgId);
    void slot_onTencentMsgSendFailure(const QString &messageId, int errCode);
    void slot_onTencentMsgSendSuccess(const QString &messageId);
    void slot_mqtt_sendMsgFailure(int token, int errCode, const QString &errMsg);

signals:
    // Emitter: emitChatOkMsg.
    void signal_onChatOkMsg(const QString &content, const QString &msgId);
    // Emitter: slot_onRtmMessageSendError, slot_onTencentMsgSendFailure.
    void signal_onMessageSendError(const QString &msgId, int ecode);

    // Emitter: receiveMsg, for every accepted message, before anything else is emitted for it.
    void signal_protocolVersion(const ImMsgInfo &info, int version);
    // Emitter: receiveMsg, for an accepted message whose video_local_play_capability is 1.
    void signal_receiveVideoLocalCapability(const ImMsgInfo &info);
    // Emitter: receiveMsg, after types 1, 2 and 677.
    void signal_receiveMessageWarn();
    // Emitter: receiveMsg, after types 300 and 305, with the sender and the stroke's colour.
    void signal_updateStudentDrawColor(const QString &uid, double color);

    // Emitter: receiveMsg, one per type.
    void signal_receiveTextMsg(const ImMsgInfo &info, const TextMessage &drawData); // 1
    void signal_receiveImageMsg(const ImMsgInfo &info, const ImageMessage &imageData); // 2
    void signal_receiveChatMsg(const ImMsgInfo &info, const ChatMessage &drawData); // 3
    void signal_receiveDrawMsg(const ImMsgInfo &info, const DrawUnitData &drawData); // 300
    void signal_receiveTurnToPageMsg(const ImMsgInfo &info, const TurnToPageData &pageData); // 301
    void signal_receiveErasureMsg(const ImMsgInfo &info, const ErasureData &erasureData); // 303
    void signal_receiveWBTextMsg(const ImMsgInfo &info, const WBTextData &drawData); // 304
    void signal_receiveNewDrawMsg(const ImMsgInfo &info, const DrawUnitEntity &drawData); // 305
    void signal_receiveUndoDrawMsg(const ImMsgInfo &info, const UndoDrawData &undoDrawData); // 306

private:
    SendAndReceiveMsg();

    int imSdkType() const;
    bool isUsablePeer(const QString &destination, int type) const;
    void sendChannelText(const QString &text, int type);
    void sendPeerText(const QString &text, int type, const QString &destination);
    int sendServerText(const QString &text, int type);
    int sendRtcChangeText(const QString &text, int type);
    void writeSendAction(const QString &text, int type);
    // Step 9 of receiveMsg: the typed signal of the type, if it has one.
    void dispatch(int type, const QJsonObject &message, const QString &text, const ImMsgInfo &info);

    MsgPacker m_packer;
    RecentUuids m_seenUuids;
    std::unique_ptr<MsgTransports> m_transports;
};
