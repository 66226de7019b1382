// Gives the synthetic RTC engines the machine's sound output: a speaker test without a live back-end
// plays its file there (through the multimedia plugin) and reports what it measures, or that it could
// not play.
#pragma once

namespace platform {

// GUI thread, once the application object exists; the outputs it makes live on that thread.
void installStandInSoundOutput();
// Tests: the engines stay silent again.
void removeStandInSoundOutput();

} // namespace platform
