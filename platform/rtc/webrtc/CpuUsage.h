// The CPU share of this process and of the whole machine since the previous sample.
#pragma once

namespace liveRtc {

struct CpuShares
{
    double processPercent = 0; // of all cores
    double totalPercent = 0;
};

CpuShares sampleCpu();

} // namespace liveRtc
