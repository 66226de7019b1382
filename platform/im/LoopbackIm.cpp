/*
 * Plays an IM service inside the process, with login state, known peers and inboxes held in
 * memory. Requests and the hooks that steer them share this state under one mutex, and callbacks
 * are handed to a callback thread instead of being run within the call. A test adds peers, plans
 * failures or pushes messages, then reads the inboxes and the journal. After uninit no callback is
 * queued until init opens the service again.
 */
#include "platform/im/LoopbackIm.h"

#include "platform/standin/CallbackThread.h"

namespace imstandin {

namespace {

constexpr std::uintptr_t kOwner = 1;

// A std::string must not be built from a null pointer, and C callers may pass one.
std::string textOrEmpty(const char *text)
{
    return text ? text : "";
}

} // namespace

LoopbackIm::LoopbackIm()
    : m_thread(std::make_unique<standin::CallbackThread>())
{ }

LoopbackIm::~LoopbackIm()
{
    // Destroys the callback thread object ahead of the other members, whatever their order in the
    // class.
    m_thread.reset();
}

const char *LoopbackIm::version() const
{
    return "loopback-1.0";
}

// Callers hold m_mutex, so m_closed cannot change between the check and the post. Once closed, fn
// is dropped silently.
void LoopbackIm::post(std::function<void()> fn)
{
    if (!m_closed)
        m_thread->post(kOwner, std::move(fn));
}

int LoopbackIm::init(uint64_t appId, const char *config)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.record("init " + std::to_string(appId) + " " + textOrEmpty(config));
    // Reopens even when a planned failure is returned below, so later requests still get their
    // completions.
    m_closed = false;
    return m_calls.takeFailure("init");
}

int LoopbackIm::uninit()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.record("uninit");
        m_closed = true;
        m_loggedIn = false;
        m_recv = nullptr;
        m_kicked = nullptr;
    }
    // Runs without m_mutex, which a callback may need for a call of its own. Peers, inboxes and
    // the journal are kept across uninit.
    m_thread->cancel(kOwner);
    return TIM_SUCC;
}

void LoopbackIm::setRecvCallback(TIMRecvNewMsgCallback cb, const void *userData)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_recv = cb;
    m_recvData = userData;
}

void LoopbackIm::setKickedCallback(TIMKickedOfflineCallback cb, const void *userData)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_kicked = cb;
    m_kickedData = userData;
}

int LoopbackIm::login(const char *userId, const char *userSig, TIMCommCallback cb, const void *userData)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string uid = textOrEmpty(userId);
    m_calls.record("login " + uid + " " + textOrEmpty(userSig));
    const int code = m_calls.takeFailure("login");
    // A failed login leaves an earlier one in force. The code reaches the caller through cb; the
    // return value is TIM_SUCC either way.
    if (!code) {
        m_uid = uid;
        m_loggedIn = true;
    }
    if (cb)
        post([cb, code, userData] { cb(code, code ? "login failed" : "", "", userData); });
    return TIM_SUCC;
}

int LoopbackIm::logout(TIMCommCallback cb, const void *userData)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.record("logout");
    const int code = m_calls.takeFailure("logout");
    if (!code)
        m_loggedIn = false;
    if (cb)
        post([cb, code, userData] { cb(code, "", "", userData); });
    return TIM_SUCC;
}

int LoopbackIm::sendNewMsg(
    const char *convId, TIMConvType convType, const char *json, TIMCommCallback cb, const void *userData)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string peer = textOrEmpty(convId);
    const std::string text = textOrEmpty(json);
    m_calls.record("send " + peer + " " + text);
    // The first cause wins: a planned failure, then a missing login, then a conversation other
    // than C2C or a peer that was not added. Only code 0 puts the text into the inbox.
    int code = m_calls.takeFailure("send");
    if (!code && !m_loggedIn)
        code = kNotLoggedIn;
    if (!code && (convType != kTIMConv_C2C || !m_peers.count(peer)))
        code = kUnknownPeer;
    if (!code)
        m_inboxes[peer].push_back(Delivery {m_uid, text});
    // Failed sends use up a number too. With m_nextMessageId at 5 and peer u1, the result is
    // {"message_unique_id":5,"message_conv_id":"u1"}.
    const uint64_t id = m_nextMessageId++;
    std::string result = "{\"message_unique_id\":" + std::to_string(id) + ",\"message_conv_id\":\"" + peer + "\"}";
    // Replaces the result of one send, even a failed one. The separate flag lets an empty string
    // be set as well.
    if (m_hasNextSendJson) {
        result = m_nextSendJson;
        m_hasNextSendJson = false;
    }
    // The lambda owns its copy of result, so the pointer given to cb is valid only during that
    // call.
    if (cb)
        post([cb, code, result, userData] { cb(code, "", result.c_str(), userData); });
    return TIM_SUCC;
}

void LoopbackIm::addPeer(const std::string &uid)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_peers.insert(uid);
}

std::vector<LoopbackIm::Delivery> LoopbackIm::inboxOf(const std::string &uid) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Uses find so that asking about an unknown uid does not create an inbox.
    const auto it = m_inboxes.find(uid);
    return it == m_inboxes.end() ? std::vector<Delivery>() : it->second;
}

void LoopbackIm::deliver(const std::string &jsonArray)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The callback and its data are fixed now, so a later setRecvCallback does not affect a queued
    // message. Without a callback the message is dropped, not kept.
    if (TIMRecvNewMsgCallback cb = m_recv) {
        const void *data = m_recvData;
        post([cb, data, jsonArray] { cb(jsonArray.c_str(), data); });
    }
}

void LoopbackIm::kickOut()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (TIMKickedOfflineCallback cb = m_kicked) {
        const void *data = m_kickedData;
        post([cb, data] { cb(data); });
    }
}

// The names asked for in this class are init, login, logout and send.
void LoopbackIm::failNext(const std::string &call, int code)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.failNext(call, code);
}

void LoopbackIm::setNextSendJson(const std::string &json)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nextSendJson = json;
    m_hasNextSendJson = true;
}

void LoopbackIm::setNextMessageId(uint64_t id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nextMessageId = id;
}

std::vector<std::string> LoopbackIm::journal() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls.entries;
}

void LoopbackIm::clearJournal()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.entries.clear();
}

} // namespace imstandin
