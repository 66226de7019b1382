// Chooses what stands behind createRtmService: nothing (production and develop builds, whose classes run
// over MQTT) or the in-process loopback service that tests drive.
#pragma once

namespace agora {
namespace rtm {
class IRtmService;
}
} // namespace agora

namespace rtmstandin {

class RtmBackend
{
public:
    virtual ~RtmBackend() = default;
    virtual agora::rtm::IRtmService *createService() = 0;
    virtual const char *version() const = 0;
};

// Not owned; null selects the unavailable back-end. Chosen once, before any service is made.
void installRtmBackend(RtmBackend *backend);

} // namespace rtmstandin
