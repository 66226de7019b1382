#include "platform/os/AllocatorTuning.h"

// Any C library header defines __GLIBC__.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

namespace {

// glibc's starting value; fixing it stops the adjustment upwards, and the trim threshold stays at its default.
constexpr int kMmapThresholdBytes = 128 * 1024;

} // namespace

bool tuneAllocator()
{
#if defined(__GLIBC__)
    return mallopt(M_MMAP_THRESHOLD, kMmapThresholdBytes) == 1;
#else
    return false;
#endif
}

} // namespace platform
