#include "tests/support/LoopbackSignalling.h"

#include "signal/AgoraIMRtmMgr.h"
#include "signal/TencentIMSdk.h"
#include "tests/support/TestMain.h"

namespace pelto::test {

LoopbackSignalling::LoopbackSignalling()
    : m_rtm(std::make_unique<rtmstandin::LoopbackRtm>())
    , m_im(std::make_unique<imstandin::LoopbackIm>())
{
    rtmstandin::installRtmBackend(m_rtm.get());
    imstandin::installImBackend(m_im.get());
}

LoopbackSignalling::~LoopbackSignalling()
{
    // The transports made over this back-end go with it; fresh ones, not yet started, take their place.
    TestServices::reset<AgoraIMRtmMgr, TencentIMSdk>();
    rtmstandin::installRtmBackend(nullptr);
    imstandin::installImBackend(nullptr);
}

} // namespace pelto::test
