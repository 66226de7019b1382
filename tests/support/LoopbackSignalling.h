// Puts the loopback RTM and IM services behind the messaging stand-ins while it lives. The transports
// made meanwhile are destroyed first when it goes, so that each releases its client while the service
// still exists.
#pragma once

#include "platform/im/LoopbackIm.h"
#include "platform/rtm/LoopbackRtm.h"

#include <memory>

namespace pelto::test {

class LoopbackSignalling
{
public:
    LoopbackSignalling();
    ~LoopbackSignalling();
    LoopbackSignalling(const LoopbackSignalling &) = delete;
    LoopbackSignalling &operator=(const LoopbackSignalling &) = delete;

    rtmstandin::LoopbackRtm &rtm() { return *m_rtm; }
    imstandin::LoopbackIm &im() { return *m_im; }

private:
    std::unique_ptr<rtmstandin::LoopbackRtm> m_rtm;
    std::unique_ptr<imstandin::LoopbackIm> m_im;
};

} // namespace pelto::test
