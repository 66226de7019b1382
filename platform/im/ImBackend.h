// Chooses what stands behind the IM functions: nothing (production and develop builds, whose classes run
// over MQTT) or the in-process loopback service that tests drive.
#pragma once

#include "platform/im/TimApi.h"

namespace imstandin {

// The code TIMInit and every completion report while no IM service is available.
constexpr int kUnavailableCode = 6000;

class ImBackend
{
public:
    virtual ~ImBackend() = default;
    virtual const char *version() const = 0;
    virtual int init(uint64_t appId, const char *config) = 0;
    virtual int uninit() = 0;
    virtual void setRecvCallback(TIMRecvNewMsgCallback cb, const void *userData) = 0;
    virtual void setKickedCallback(TIMKickedOfflineCallback cb, const void *userData) = 0;
    virtual int login(const char *userId, const char *userSig, TIMCommCallback cb, const void *userData) = 0;
    virtual int logout(TIMCommCallback cb, const void *userData) = 0;
    virtual int sendNewMsg(
        const char *convId, TIMConvType convType, const char *json, TIMCommCallback cb, const void *userData)
        = 0;
};

// Not owned; null selects the unavailable back-end. Chosen once, while the IM functions are not in use.
void installImBackend(ImBackend *backend);

} // namespace imstandin
