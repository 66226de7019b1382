#include "rtc/SdkMemory.h"

SdkMemory &SdkMemory::instance()
{
    static SdkMemory memory;
    return memory;
}

void SdkMemory::reset()
{
    instance() = SdkMemory();
}
