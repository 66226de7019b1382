// An in-process IM service for tests. The program's own client reaches it through the IM functions; the
// other members of a class are peers the test adds here: what the client sends to a peer lands in the
// peer's inbox, and the test delivers batches, kick-outs and per-call failures to the client. Completions
// and handlers run on the loopback's own thread, never after TIMUninit returns.
#pragma once

#include "platform/im/ImBackend.h"
#include "platform/standin/CallJournal.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace standin {
class CallbackThread;
}

namespace imstandin {

class LoopbackIm final : public ImBackend
{
public:
    // Codes the loopback reports.
    static constexpr int kNotLoggedIn = 6014;
    static constexpr int kUnknownPeer = 20003;

    struct Delivery
    {
        std::string from;
        std::string json;
    };

    LoopbackIm();
    ~LoopbackIm() override;

    const char *version() const override;
    int init(uint64_t appId, const char *config) override;
    int uninit() override;
    void setRecvCallback(TIMRecvNewMsgCallback cb, const void *userData) override;
    void setKickedCallback(TIMKickedOfflineCallback cb, const void *userData) override;
    int login(const char *userId, const char *userSig, TIMCommCallback cb, const void *userData) override;
    int logout(TIMCommCallback cb, const void *userData) override;
    int sendNewMsg(
        const char *convId, TIMConvType convType, const char *json, TIMCommCallback cb, const void *userData) override;

    // Controller.
    void addPeer(const std::string &uid);
    std::vector<Delivery> inboxOf(const std::string &uid) const;
    // Hands the client one received batch, as the service's JSON array text (or anything else).
    void deliver(const std::string &jsonArray);
    void kickOut();
    // The next call of that name ("init", "login", "logout", "send") fails with code.
    void failNext(const std::string &call, int code);
    // The JSON parameter of the next send completion, in place of the one the loopback writes.
    void setNextSendJson(const std::string &json);
    void setNextMessageId(uint64_t id);
    // One entry per call, in order ("init <appId>", "login <uid>", "send <peer> <json>", "logout", "uninit").
    std::vector<std::string> journal() const;
    void clearJournal();

private:
    void post(std::function<void()> fn);

    mutable std::mutex m_mutex;
    std::unique_ptr<standin::CallbackThread> m_thread;
    bool m_closed = false;
    std::string m_uid;
    bool m_loggedIn = false;
    TIMRecvNewMsgCallback m_recv = nullptr;
    const void *m_recvData = nullptr;
    TIMKickedOfflineCallback m_kicked = nullptr;
    const void *m_kickedData = nullptr;
    std::set<std::string> m_peers;
    std::map<std::string, std::vector<Delivery>> m_inboxes;
    standin::CallJournal m_calls;
    std::string m_nextSendJson;
    bool m_hasNextSendJson = false;
    uint64_t m_nextMessageId = 7000000000001ULL;
};

} // namespace imstandin
