// An in-process messaging service for tests: every service made while it is installed is a client of it.
// Clients log in, join channels and reach each other's handlers on the loopback's own callback thread;
// the test drives connection states, kick-outs and failures through the controller calls and reads what
// the clients asked for in the call journal.
#pragma once

#include "platform/rtm/RtmBackend.h"
#include "platform/standin/CallJournal.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace standin {
class CallbackThread;
}

namespace rtmstandin {

class LoopbackRtmService;
class LoopbackRtmChannel;

class LoopbackRtm final : public RtmBackend
{
public:
    // Error codes the loopback reports.
    static constexpr int kNotLoggedIn = 102;
    static constexpr int kNotInChannel = 5;
    static constexpr int kPeerUnreachable = 3;

    LoopbackRtm();
    ~LoopbackRtm() override;

    agora::rtm::IRtmService *createService() override;
    const char *version() const override;

    // The next call of that name ("initialize", "login", "logout", "join", "leave", "sendMessage",
    // "sendMessageToPeer") fails with code: a negative result for initialize, else through the callback.
    void failNext(const std::string &call, int code);
    // The id the next send result carries; later sends count on from it.
    void setNextMessageId(long long id);
    // Reports a connection state to every client that last logged in as uid; state 5 with reason 8 also logs
    // them out, as a login elsewhere does.
    void changeConnectionState(const std::string &uid, int state, int reason);
    // One entry per SDK call any client made, in order ("login <token> <uid>", "join <channel>", ...).
    std::vector<std::string> journal() const;
    void clearJournal();

    // What the loopback's clients (its services and channels) share; they hold mutex while they use it.
    struct Shared
    {
        mutable std::mutex mutex;
        std::unique_ptr<standin::CallbackThread> thread;
        std::set<LoopbackRtmService *> services;
        standin::CallJournal calls;
        long long nextMessageId = 0x100000000LL;
    };
    Shared &shared() { return m_shared; }

private:
    Shared m_shared;
};

} // namespace rtmstandin
