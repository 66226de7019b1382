// Whether a see-through top-level window shows what lies under it. On X11 that takes a running
// compositing manager; without one the window's clear parts come out black.
#pragma once

namespace platform {

// True where the windowing system blends see-through windows (X11 with a compositing manager, and
// every other platform); false on X11 without one, or when the display cannot be asked.
bool seeThroughWindowsShown();

} // namespace platform
