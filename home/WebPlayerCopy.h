// The shipped H5 player copied over the data folder's one when the two differ, on a thread of its own
// and one copy at a time in the program; the H5 courseware waits for a running copy.
#pragma once

#include <QString>

#include <functional>

class QObject;
class QThread;

namespace webPlayerCopy {

// Starts the copy from programDir's player when it differs or the data folder has none; done runs
// in context with the copy's result when it ends. Nothing starts while a copy runs.
void startIfChanged(const QString &programDir, QObject *context, std::function<void(bool ok)> done);
bool isRunning();
// The thread of the running copy, or null.
QThread *running();

} // namespace webPlayerCopy
