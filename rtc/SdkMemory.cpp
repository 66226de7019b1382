/*
 * Assigns a default-constructed object over the singleton, so pointers to it stay valid.
 */
#include "rtc/SdkMemory.h"

void SdkMemory::reset()
{
    *instance() = SdkMemory();
}
