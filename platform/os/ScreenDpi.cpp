/*
 * Reports no configured DPI on this system, whatever the desktop's settings.
 */
#include "platform/os/ScreenDpi.h"

namespace platform {

double appliedDpi()
{
    return 0.0;
}

} // namespace platform
