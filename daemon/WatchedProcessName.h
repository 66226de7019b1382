// The name of the process the daemon watches, without the platform's executable suffix.
#pragma once

#include <QString>

// Written on the main thread by command 2, read by the watchdog's thread; both go through a mutex.
// Empty until the first command 2 arrives.
QString watchedProcessName();
void setWatchedProcessName(const QString &name);
