/*
 * Emulates a messaging SDK inside one process: client objects share one hub, whose mutex guards
 * sessions, channel membership, the call journal and the message counter. A typical call locks the
 * hub, journals itself, takes any queued failure, changes state and posts its outcome to the
 * callback thread, so handlers run later and without the hub lock. Clients find one another
 * through the hub's set of services and by comparing channel ids. A client needs initialize for
 * callbacks, login before join or peer messages, and join before channel messages. Releasing a
 * service detaches its channels, which are still released one by one.
 */
#include "platform/rtm/LoopbackRtm.h"

#include "platform/rtm/IAgoraRtmService.h"
#include "platform/standin/CallbackThread.h"

#include <algorithm>
#include <cstdint>
#include <functional>

using namespace agora::rtm;

namespace rtmstandin {

namespace {

// Used in two ways: createMessage() hands out a heap object that the client ends with release(),
// while received messages are locals of the posted callback. A handler must therefore not release
// a received message or keep its text pointer after returning.
class LoopbackMessage final : public IMessage
{
public:
    LoopbackMessage() = default;
    LoopbackMessage(long long id, std::string text)
        : m_id(id)
        , m_text(std::move(text))
    { }
    long long getMessageId() const override { return m_id; }
    void setText(const char *text) override { m_text = text ? text : ""; }
    const char *getText() const override { return m_text.c_str(); }
    void release() override { delete this; }
    ~LoopbackMessage() override = default;

private:
    long long m_id = 0;
    std::string m_text;
};

class LoopbackMember final : public IChannelMember
{
public:
    LoopbackMember(std::string uid, std::string channelId)
        : m_uid(std::move(uid))
        , m_channelId(std::move(channelId))
    { }
    const char *getUserId() const override { return m_uid.c_str(); }
    const char *getChannelId() const override { return m_channelId.c_str(); }
    // Does nothing because members are locals of the posted callback and end with it; deleting
    // here would free a stack object.
    void release() override { }

private:
    std::string m_uid;
    std::string m_channelId;
};

std::string textOf(const IMessage *message)
{
    const char *text = message ? message->getText() : nullptr;
    return text ? text : "";
}

// Turns an object's address into the tag its callbacks are queued under. The address may be reused
// after deletion, so an object has to cancel its tag before it is deleted.
std::uintptr_t ownerOf(const void *object)
{
    return reinterpret_cast<std::uintptr_t>(object);
}

} // namespace

class LoopbackRtmChannel final : public IChannel
{
public:
    LoopbackRtmChannel(LoopbackRtmService *service, std::string id, IChannelEventHandler *handler)
        : service(service)
        , id(std::move(id))
        , handler(handler)
    { }
    int join() override;
    int leave() override;
    int sendMessage(const IMessage *message, const SendMessageOptions &options) override;
    const char *getId() const override { return id.c_str(); }
    void release() override;
    // Tells the other members of this channel that this one joined or left; under the loopback's lock.
    void tellMembers(bool joinedNow);
    // Runs fn(service, channel) for every other member in this channel; under the loopback's lock.
    template<typename F> void forEachOtherMember(F &&fn);

    // Guarded by the loopback's lock; service is null once the service was released.
    LoopbackRtmService *service;
    const std::string id;
    IChannelEventHandler *const handler;
    // Set inside join() itself, before the success callback has run, so a sendMessage() straight
    // after join() is accepted.
    bool joined = false;
};

class LoopbackRtmService final : public IRtmService
{
public:
    explicit LoopbackRtmService(LoopbackRtm *hub)
        : hub(hub)
    { }
    int initialize(const char *appId, IRtmServiceEventHandler *eventHandler) override;
    void release(bool sync) override;
    int login(const char *token, const char *userId) override;
    int logout() override;
    int sendMessageToPeer(const char *peerId, const IMessage *message, const SendMessageOptions &options) override;
    IChannel *createChannel(const char *channelId, IChannelEventHandler *eventHandler) override;
    IMessage *createMessage() override { return new LoopbackMessage; }
    int setLogFile(const char *logFile) override;
    int setLogFilter(int filter) override;
    int setLogFileSize(int fileSizeInKBytes) override;

    // Everything below is guarded by the loopback's lock.
    void post(std::function<void(IRtmServiceEventHandler *)> fn);
    void postToChannel(LoopbackRtmChannel *channel, std::function<void(IChannelEventHandler *)> fn);
    // Logs out without a callback, leaving every channel (members see them go).
    void dropSession();

    LoopbackRtm *const hub;
    IRtmServiceEventHandler *handler = nullptr;
    // Kept after logout so changeConnectionState() can still find the client; code looking for a
    // live session must test loggedIn as well.
    std::string uid;
    bool loggedIn = false;
    // Every channel created and not yet released, joined or not. The client ends their lifetime,
    // not this list.
    std::vector<LoopbackRtmChannel *> channels;
};

// The handler pointer is read now, under the lock, and not when the task runs, so a later
// initialize() does not redirect calls already queued. Without a handler the event is dropped.
void LoopbackRtmService::post(std::function<void(IRtmServiceEventHandler *)> fn)
{
    IRtmServiceEventHandler *h = handler;
    if (h)
        hub->shared().thread->post(ownerOf(this), [h, fn] { fn(h); });
}

// Tags the task with the channel instead of the service, so releasing one channel cancels its own
// callbacks and leaves the rest queued. The service only supplies the way to the hub.
void LoopbackRtmService::postToChannel(LoopbackRtmChannel *channel, std::function<void(IChannelEventHandler *)> fn)
{
    IChannelEventHandler *h = channel->handler;
    if (h)
        hub->shared().thread->post(ownerOf(channel), [h, fn] { fn(h); });
}

// Walks this client's joined channels and, for each, scans all services for joined channels with
// the same id to report the departure. The channel objects stay listed, so they can be joined
// again after a new login.
void LoopbackRtmService::dropSession()
{
    loggedIn = false;
    for (LoopbackRtmChannel *channel : channels) {
        if (!channel->joined)
            continue;
        channel->joined = false;
        for (LoopbackRtmService *other : hub->shared().services) {
            for (LoopbackRtmChannel *c : other->channels) {
                if (c != channel && c->joined && c->id == channel->id) {
                    // Copied because the callback runs later, when uid may already belong to a new
                    // login or the channel may be gone.
                    const std::string who = uid;
                    const std::string cid = c->id;
                    other->postToChannel(c, [who, cid](IChannelEventHandler *h) {
                        LoopbackMember member(who, cid);
                        h->onMemberLeft(&member);
                    });
                }
            }
        }
    }
}

int LoopbackRtmService::initialize(const char *appId, IRtmServiceEventHandler *eventHandler)
{
    std::lock_guard<std::mutex> lock(hub->shared().mutex);
    hub->shared().calls.record(std::string("initialize ") + (appId ? appId : ""));
    // The sign is forced, so a queued 7 and a queued -7 both return -7. The handler is not stored
    // in that case, and initialize has no callback to report through.
    if (const int code = hub->shared().calls.takeFailure("initialize"))
        return -std::abs(code);
    handler = eventHandler;
    return 0;
}

// Tears down in two stages: under the lock the client disappears from the hub, then outside it
// pending callbacks are cancelled. The object deletes itself, so the pointer is dead after this
// call.
void LoopbackRtmService::release(bool sync)
{
    (void)sync;
    std::vector<LoopbackRtmChannel *> orphans;
    {
        std::lock_guard<std::mutex> lock(hub->shared().mutex);
        hub->shared().calls.record("release");
        // Has to come before the channel list is cleared, since the list is what tells which
        // channels the other members must see this client leave.
        dropSession();
        hub->shared().services.erase(this);
        for (LoopbackRtmChannel *channel : channels) {
            // A detached channel answers join, leave and sendMessage with -1, and its own
            // release() then merely deletes it.
            channel->service = nullptr;
            orphans.push_back(channel);
        }
        channels.clear();
        handler = nullptr;
    }
    // Done without the hub lock because cancel() may wait for a running callback, and that
    // callback may itself be waiting for the lock in a call to the loopback.
    hub->shared().thread->cancel(ownerOf(this));
    for (LoopbackRtmChannel *channel : orphans)
        hub->shared().thread->cancel(ownerOf(channel));
    delete this;
}

// Returns 0 even when a failure is queued; the outcome arrives through the handler. A failed login
// returns before touching any session, so this client's previous login and another client's login
// as the same user both stay.
int LoopbackRtmService::login(const char *token, const char *userId)
{
    std::lock_guard<std::mutex> lock(hub->shared().mutex);
    const std::string who = userId ? userId : "";
    hub->shared().calls.record("login " + std::string(token ? token : "") + " " + who);
    if (const int code = hub->shared().calls.takeFailure("login")) {
        post([code](IRtmServiceEventHandler *h) { h->onLoginFailure(code); });
        return 0;
    }
    // A login elsewhere aborts the earlier session of the same user.
    for (LoopbackRtmService *other : hub->shared().services) {
        if (other != this && other->loggedIn && other->uid == who) {
            other->dropSession();
            other->post([](IRtmServiceEventHandler *h) {
                h->onConnectionStateChanged(CONNECTION_STATE_ABORTED, CONNECTION_CHANGE_REASON_REMOTE_LOGIN);
            });
        }
    }
    uid = who;
    loggedIn = true;
    // All three events form one task, so no other client's callback can run between them.
    post([](IRtmServiceEventHandler *h) {
        h->onConnectionStateChanged(CONNECTION_STATE_CONNECTING, CONNECTION_CHANGE_REASON_LOGIN);
        h->onConnectionStateChanged(CONNECTION_STATE_CONNECTED, CONNECTION_CHANGE_REASON_LOGIN_SUCCESS);
        h->onLoginSuccess();
    });
    return 0;
}

// A queued failure leaves the session and its channels as they were; either way onLogout carries
// the code, 0 for success.
int LoopbackRtmService::logout()
{
    std::lock_guard<std::mutex> lock(hub->shared().mutex);
    hub->shared().calls.record("logout");
    const int code = hub->shared().calls.takeFailure("logout");
    if (!code)
        dropSession();
    post([code](IRtmServiceEventHandler *h) { h->onLogout(code); });
    return 0;
}

int LoopbackRtmService::sendMessageToPeer(
    const char *peerId, const IMessage *message, const SendMessageOptions &options)
{
    (void)options;
    std::lock_guard<std::mutex> lock(hub->shared().mutex);
    const std::string peer = peerId ? peerId : "";
    const std::string text = textOf(message);
    hub->shared().calls.record("sendMessageToPeer " + peer + " " + text);
    // Taken before any check, so a failed send uses up an id too: with the counter at 7, a
    // rejected send reports 7 and the next one 8. Channel messages draw from the same counter.
    const long long id = hub->shared().nextMessageId++;
    // The queued failure is consumed first and wins over the login check: with 9 queued, a
    // logged-out client gets 9, and 102 on its next try.
    int code = hub->shared().calls.takeFailure("sendMessageToPeer");
    if (!code && !loggedIn)
        code = LoopbackRtm::kNotLoggedIn;
    if (!code) {
        // Assumed until a logged-in match turns up. The sender itself is skipped, so a message to
        // one's own uid ends with 3 unless another client holds that uid.
        code = LoopbackRtm::kPeerUnreachable;
        for (LoopbackRtmService *other : hub->shared().services) {
            if (other != this && other->loggedIn && other->uid == peer) {
                code = 0;
                const std::string from = uid;
                other->post([from, id, text](IRtmServiceEventHandler *h) {
                    LoopbackMessage received(id, text);
                    h->onMessageReceivedFromPeer(from.c_str(), &received);
                });
            }
        }
    }
    // Queued after the delivery, and the callback thread works in order, so the peer's handler
    // runs before the sender learns the result.
    post([id, code](IRtmServiceEventHandler *h) { h->onSendMessageResult(id, code); });
    return 0;
}

// The new channel is listed at once but counts as a member only after join(). An empty or null id
// is journaled and then yields null.
IChannel *LoopbackRtmService::createChannel(const char *channelId, IChannelEventHandler *eventHandler)
{
    std::lock_guard<std::mutex> lock(hub->shared().mutex);
    const std::string id = channelId ? channelId : "";
    hub->shared().calls.record("createChannel " + id);
    if (id.empty())
        return nullptr;
    auto *channel = new LoopbackRtmChannel(this, id, eventHandler);
    channels.push_back(channel);
    return channel;
}

int LoopbackRtmService::setLogFile(const char *logFile)
{
    std::lock_guard<std::mutex> lock(hub->shared().mutex);
    hub->shared().calls.record(std::string("setLogFile ") + (logFile ? logFile : ""));
    return 0;
}

int LoopbackRtmService::setLogFilter(int filter)
{
    std::lock_guard<std::mutex> lock(hub->shared().mutex);
    hub->shared().calls.record("setLogFilter " + std::to_string(filter));
    return 0;
}

int LoopbackRtmService::setLogFileSize(int fileSizeInKBytes)
{
    std::lock_guard<std::mutex> lock(hub->shared().mutex);
    hub->shared().calls.record("setLogFileSize " + std::to_string(fileSizeInKBytes));
    return 0;
}

int LoopbackRtmChannel::join()
{
    if (!service)
        return -1;
    LoopbackRtm *hub = service->hub;
    std::lock_guard<std::mutex> lock(hub->shared().mutex);
    hub->shared().calls.record("join " + id);
    int code = hub->shared().calls.takeFailure("join");
    if (!code && !service->loggedIn)
        code = LoopbackRtm::kNotLoggedIn;
    // A failure goes to onJoinFailure while the call still returns 0; joined is not changed.
    if (code) {
        service->postToChannel(this, [code](IChannelEventHandler *h) { h->onJoinFailure(code); });
        return 0;
    }
    joined = true;
    service->postToChannel(this, [](IChannelEventHandler *h) { h->onJoinSuccess(); });
    tellMembers(true);
    return 0;
}

// Membership is matched by id over all services, this one included, so a second joined channel
// object of the same client also counts as another member. Needs a non-null service.
template<typename F> void LoopbackRtmChannel::forEachOtherMember(F &&fn)
{
    for (LoopbackRtmService *other : service->hub->shared().services) {
        for (LoopbackRtmChannel *c : other->channels) {
            if (c != this && c->joined && c->id == id)
                fn(other, c);
        }
    }
}

void LoopbackRtmChannel::tellMembers(bool joinedNow)
{
    forEachOtherMember([&](LoopbackRtmService *other, LoopbackRtmChannel *c) {
        other->postToChannel(c, [who = service->uid, cid = id, joinedNow](IChannelEventHandler *h) {
            LoopbackMember member(who, cid);
            if (joinedNow)
                h->onMemberJoined(&member);
            else
                h->onMemberLeft(&member);
        });
    });
}

// Leaving a channel that was not joined still reports onLeave with 0, but no member is told. After
// a queued failure the channel stays joined.
int LoopbackRtmChannel::leave()
{
    if (!service)
        return -1;
    LoopbackRtm *hub = service->hub;
    std::lock_guard<std::mutex> lock(hub->shared().mutex);
    hub->shared().calls.record("leave " + id);
    const int code = hub->shared().calls.takeFailure("leave");
    if (!code && joined) {
        joined = false;
        tellMembers(false);
    }
    service->postToChannel(this, [code](IChannelEventHandler *h) { h->onLeave(code); });
    return 0;
}

// Only joined is tested, which is enough for the login too, because dropSession() clears it on
// logout. The sender gets a send result and not its own message.
int LoopbackRtmChannel::sendMessage(const IMessage *message, const SendMessageOptions &options)
{
    (void)options;
    if (!service)
        return -1;
    LoopbackRtm *hub = service->hub;
    std::lock_guard<std::mutex> lock(hub->shared().mutex);
    const std::string text = textOf(message);
    hub->shared().calls.record("sendMessage " + id + " " + text);
    const long long messageId = hub->shared().nextMessageId++;
    int state = hub->shared().calls.takeFailure("sendMessage");
    if (!state && !joined)
        state = LoopbackRtm::kNotInChannel;
    if (!state) {
        forEachOtherMember([&](LoopbackRtmService *other, LoopbackRtmChannel *c) {
            other->postToChannel(c, [from = service->uid, messageId, text](IChannelEventHandler *h) {
                LoopbackMessage received(messageId, text);
                h->onMessageReceived(from.c_str(), &received);
            });
        });
    }
    service->postToChannel(
        this, [messageId, state](IChannelEventHandler *h) { h->onSendMessageResult(messageId, state); });
    return 0;
}

// Unlists the channel under the lock, then cancels its callbacks, then deletes it. With the
// service gone there is nothing to unlist, and the service's release() has already cancelled the
// callbacks.
void LoopbackRtmChannel::release()
{
    standin::CallbackThread *thread = nullptr;
    {
        // The service may have gone already; its loopback outlives every client.
        if (service) {
            LoopbackRtm *hub = service->hub;
            std::lock_guard<std::mutex> lock(hub->shared().mutex);
            hub->shared().calls.record("releaseChannel " + id);
            auto &list = service->channels;
            list.erase(std::remove(list.begin(), list.end(), this), list.end());
            thread = hub->shared().thread.get();
        }
    }
    // Runs after the lock is dropped, since the callback it may wait for can need that lock.
    if (thread)
        thread->cancel(ownerOf(this));
    delete this;
}

LoopbackRtm::LoopbackRtm()
{
    m_shared.thread = std::make_unique<standin::CallbackThread>();
}

// Stopping the thread explicitly, before the members are destroyed, lets a callback still running
// use the shared set and journal until it ends.
LoopbackRtm::~LoopbackRtm()
{
    // Clients must be released first; the thread stops here with whatever is still queued.
    m_shared.thread.reset();
}

IRtmService *LoopbackRtm::createService()
{
    std::lock_guard<std::mutex> lock(m_shared.mutex);
    m_shared.calls.record("createRtmService");
    auto *service = new LoopbackRtmService(this);
    m_shared.services.insert(service);
    return service;
}

const char *LoopbackRtm::version() const
{
    return "loopback-1.0";
}

// One code is held per call name, so queuing twice before the call keeps the later one, and
// queuing 0 amounts to no failure.
void LoopbackRtm::failNext(const std::string &call, int code)
{
    std::lock_guard<std::mutex> lock(m_shared.mutex);
    m_shared.calls.failNext(call, code);
}

void LoopbackRtm::setNextMessageId(long long id)
{
    std::lock_guard<std::mutex> lock(m_shared.mutex);
    m_shared.nextMessageId = id;
}

void LoopbackRtm::changeConnectionState(const std::string &uid, int state, int reason)
{
    std::lock_guard<std::mutex> lock(m_shared.mutex);
    for (LoopbackRtmService *service : m_shared.services) {
        if (service->uid != uid)
            continue;
        // The session is dropped before the state is posted, so other members' departure callbacks
        // are queued ahead of this client's abort, in the same order as in login().
        if (state == CONNECTION_STATE_ABORTED && reason == CONNECTION_CHANGE_REASON_REMOTE_LOGIN)
            service->dropSession();
        service->post([state, reason](IRtmServiceEventHandler *h) {
            h->onConnectionStateChanged(
                static_cast<CONNECTION_STATE>(state), static_cast<CONNECTION_CHANGE_REASON>(reason));
        });
    }
}

// Returns a copy made under the lock, so the caller can read it while clients go on recording.
std::vector<std::string> LoopbackRtm::journal() const
{
    std::lock_guard<std::mutex> lock(m_shared.mutex);
    return m_shared.calls.entries;
}

void LoopbackRtm::clearJournal()
{
    std::lock_guard<std::mutex> lock(m_shared.mutex);
    m_shared.calls.entries.clear();
}

} // namespace rtmstandin
