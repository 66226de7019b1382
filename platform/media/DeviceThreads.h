// The threads the sound device workers run on. Those of objects that live until the end of the program
// are ended as the application object goes, so none runs into the multimedia library's teardown.
#pragma once

class QThread;

namespace devicethreads {

// Starts watching a started thread; the first call arranges the ending at the application's end.
void track(QThread *thread);
// Ends the thread (its event loop, then waits for it) and stops watching it.
void end(QThread *thread);

} // namespace devicethreads
