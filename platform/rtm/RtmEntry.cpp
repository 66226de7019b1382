// The entry points of the messaging stand-in: they answer for the installed back-end.
#include "platform/rtm/IAgoraRtmService.h"
#include "platform/rtm/RtmBackend.h"

#include <atomic>

namespace {

std::atomic<rtmstandin::RtmBackend *> s_backend {nullptr};

} // namespace

void rtmstandin::installRtmBackend(RtmBackend *backend)
{
    s_backend.store(backend);
}

agora::rtm::IRtmService *createRtmService()
{
    rtmstandin::RtmBackend *backend = s_backend.load();
    return backend ? backend->createService() : nullptr;
}

const char *getRtmSdkVersion()
{
    rtmstandin::RtmBackend *backend = s_backend.load();
    return backend ? backend->version() : "unavailable";
}
