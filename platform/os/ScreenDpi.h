// The desktop's configured DPI ("AppliedDPI" on the systems that have it).
#pragma once

namespace platform {

// The raw configured DPI value, 0 when the system has none (Linux: the X server and the
// toolkit scale on their own, so the program applies no rate of its own).
double appliedDpi();

} // namespace platform
