// The IM functions answer for the installed back-end; without one, for the unavailable service.
#include "platform/im/ImBackend.h"
#include "platform/standin/CallbackThread.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace {

// Completions are posted under this owner value, and uninit cancels by the same one.
constexpr std::uintptr_t kOwner = 1;

// Refuses everything: TIMInit fails and every completion reports the same code, from its own thread
// as a service would, until TIMUninit.
class UnavailableIm final : public imstandin::ImBackend
{
public:
    const char *version() const override { return "unavailable"; }
    int init(uint64_t, const char *) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = false;
        return imstandin::kUnavailableCode;
    }
    int uninit() override
    {
        // m_closed is set under the lock first, so complete() can post nothing more once the lock
        // is released. The cancel then runs without m_mutex, which a callback needs if it calls
        // login, logout or send itself. The copied pointer stays valid because m_thread is never
        // replaced once it is created.
        standin::CallbackThread *thread = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_closed = true;
            thread = m_thread.get();
        }
        if (thread)
            thread->cancel(kOwner);
        // Nothing was set up, so there is nothing that failed to be released.
        return TIM_SUCC;
    }
    void setRecvCallback(TIMRecvNewMsgCallback, const void *) override { }
    void setKickedCallback(TIMKickedOfflineCallback, const void *) override { }
    int login(const char *, const char *, TIMCommCallback cb, const void *userData) override
    {
        return complete(cb, userData);
    }
    int logout(TIMCommCallback cb, const void *userData) override { return complete(cb, userData); }
    int sendNewMsg(const char *, TIMConvType, const char *, TIMCommCallback cb, const void *userData) override
    {
        return complete(cb, userData);
    }

private:
    // Returns TIM_SUCC when the request is accepted, although it will fail: the failure code
    // travels only through cb. After uninit the request is turned down by the return value
    // instead, and cb is not called.
    int complete(TIMCommCallback cb, const void *userData)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed)
            return TIM_ERR_SDKUNINIT;
        // Created by the first accepted request, so a program that makes none has no callback
        // thread object.
        if (!m_thread)
            m_thread = std::make_unique<standin::CallbackThread>();
        if (cb)
            m_thread->post(kOwner, [cb, userData] { cb(imstandin::kUnavailableCode, "unavailable", "", userData); });
        return TIM_SUCC;
    }

    std::mutex m_mutex;
    // Starts as false, so requests are accepted even before the first init.
    bool m_closed = false;
    std::unique_ptr<standin::CallbackThread> m_thread;
};

std::atomic<imstandin::ImBackend *> s_backend {nullptr};

// Looks up the installed back-end afresh on each call. The unavailable one is built on the first
// call even if another is installed.
imstandin::ImBackend *backend()
{
    // Never destroyed: the process may exit while a completion thread still holds it.
    static auto *unavailable = new UnavailableIm;
    imstandin::ImBackend *installed = s_backend.load();
    return installed ? installed : unavailable;
}

} // namespace

// Nothing is carried over from the previous back-end: its callbacks, login and queued completions
// stay with it.
void imstandin::installImBackend(ImBackend *b)
{
    s_backend.store(b);
}

extern "C" {

const char *TIMGetSDKVersion(void)
{
    return backend()->version();
}

// Without an installed back-end this returns kUnavailableCode, yet later logins and sends are
// still accepted and report the same code through their callbacks.
int TIMInit(uint64_t sdk_app_id, const char *json_sdk_config)
{
    return backend()->init(sdk_app_id, json_sdk_config);
}

int TIMUninit(void)
{
    return backend()->uninit();
}

// The unavailable back-end drops cb, so a callback registered before installImBackend has to be
// registered again afterwards.
void TIMAddRecvNewMsgCallback(TIMRecvNewMsgCallback cb, const void *user_data)
{
    backend()->setRecvCallback(cb, user_data);
}

void TIMSetKickedOfflineCallback(TIMKickedOfflineCallback cb, const void *user_data)
{
    backend()->setKickedCallback(cb, user_data);
}

// user_data is handed through untouched, so whatever it points to must stay valid until cb has
// run.
int TIMLogin(const char *user_id, const char *user_sig, TIMCommCallback cb, const void *user_data)
{
    return backend()->login(user_id, user_sig, cb, user_data);
}

int TIMLogout(TIMCommCallback cb, const void *user_data)
{
    return backend()->logout(cb, user_data);
}

int TIMMsgSendNewMsg(const char *conv_id, enum TIMConvType conv_type, const char *json_msg_param, TIMCommCallback cb,
    const void *user_data)
{
    return backend()->sendNewMsg(conv_id, conv_type, json_msg_param, cb, user_data);
}
}
