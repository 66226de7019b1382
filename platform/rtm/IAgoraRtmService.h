// The real-time messaging SDK's object interface, as the RTM transport uses it. Our own stand-in: the
// vendor SDK is not on this platform; the back-end behind createRtmService is chosen once by the program
// (RtmBackend.h).
#pragma once

namespace agora {
namespace rtm {

// Fixed to int: a newer service may report a state or reason this list does not know, and the
// transport logs it; without a fixed type such a value would be undefined behaviour.
enum CONNECTION_STATE : int
{
    CONNECTION_STATE_DISCONNECTED = 1,
    CONNECTION_STATE_CONNECTING = 2,
    CONNECTION_STATE_CONNECTED = 3,
    CONNECTION_STATE_RECONNECTING = 4,
    CONNECTION_STATE_ABORTED = 5,
};

enum CONNECTION_CHANGE_REASON : int
{
    CONNECTION_CHANGE_REASON_LOGIN = 1,
    CONNECTION_CHANGE_REASON_LOGIN_SUCCESS = 2,
    CONNECTION_CHANGE_REASON_LOGIN_FAILURE = 3,
    CONNECTION_CHANGE_REASON_LOGIN_TIMEOUT = 4,
    CONNECTION_CHANGE_REASON_INTERRUPTED = 5,
    CONNECTION_CHANGE_REASON_LOGOUT = 6,
    CONNECTION_CHANGE_REASON_BANNED_BY_SERVER = 7,
    CONNECTION_CHANGE_REASON_REMOTE_LOGIN = 8,
};

struct SendMessageOptions
{
    bool enableOfflineMessaging = false;
    bool enableHistoricalMessaging = false;
};

class IMessage
{
public:
    virtual long long getMessageId() const = 0;
    virtual void setText(const char *text) = 0;
    virtual const char *getText() const = 0;
    virtual void release() = 0;

protected:
    virtual ~IMessage() = default;
};

class IChannelMember
{
public:
    virtual const char *getUserId() const = 0;
    virtual const char *getChannelId() const = 0;
    virtual void release() = 0;

protected:
    virtual ~IChannelMember() = default;
};

// Every callback has an empty default; a client overrides those it answers.
class IChannelEventHandler
{
public:
    virtual ~IChannelEventHandler() = default;
    virtual void onJoinSuccess() { }
    virtual void onJoinFailure(int errorCode) { (void)errorCode; }
    virtual void onLeave(int errorCode) { (void)errorCode; }
    virtual void onMessageReceived(const char *userId, const IMessage *message)
    {
        (void)userId;
        (void)message;
    }
    virtual void onSendMessageResult(long long messageId, int state)
    {
        (void)messageId;
        (void)state;
    }
    virtual void onMemberJoined(IChannelMember *member) { (void)member; }
    virtual void onMemberLeft(IChannelMember *member) { (void)member; }
};

class IChannel
{
public:
    virtual int join() = 0;
    virtual int leave() = 0;
    virtual int sendMessage(const IMessage *message, const SendMessageOptions &options) = 0;
    virtual const char *getId() const = 0;
    virtual void release() = 0;

protected:
    virtual ~IChannel() = default;
};

class IRtmServiceEventHandler
{
public:
    virtual ~IRtmServiceEventHandler() = default;
    virtual void onLoginSuccess() { }
    virtual void onLoginFailure(int errorCode) { (void)errorCode; }
    virtual void onLogout(int errorCode) { (void)errorCode; }
    virtual void onConnectionStateChanged(CONNECTION_STATE state, CONNECTION_CHANGE_REASON reason)
    {
        (void)state;
        (void)reason;
    }
    virtual void onSendMessageResult(long long messageId, int errorCode)
    {
        (void)messageId;
        (void)errorCode;
    }
    virtual void onMessageReceivedFromPeer(const char *peerId, const IMessage *message)
    {
        (void)peerId;
        (void)message;
    }
};

class IRtmService
{
public:
    // A negative result is a failure.
    virtual int initialize(const char *appId, IRtmServiceEventHandler *eventHandler) = 0;
    // After release returns no callback of this service or its channels runs any more.
    virtual void release(bool sync = false) = 0;
    virtual int login(const char *token, const char *userId) = 0;
    virtual int logout() = 0;
    virtual int sendMessageToPeer(const char *peerId, const IMessage *message, const SendMessageOptions &options) = 0;
    virtual IChannel *createChannel(const char *channelId, IChannelEventHandler *eventHandler) = 0;
    virtual IMessage *createMessage() = 0;
    virtual int setLogFile(const char *logFile) = 0;
    virtual int setLogFilter(int filter) = 0;
    virtual int setLogFileSize(int fileSizeInKBytes) = 0;

protected:
    virtual ~IRtmService() = default;
};

} // namespace rtm
} // namespace agora

// Null when no messaging service is available to this program.
agora::rtm::IRtmService *createRtmService();
const char *getRtmSdkVersion();
