// Keeps the microphone volume from being turned down by other programs, on a thread of its own.
#pragma once

#include <QObject>

class QThread;

class AsyncMicphoneVolumnKeeper : public QObject
{
    Q_OBJECT
public:
    static void init();
    static void release();
    static bool isRunning();

private:
    AsyncMicphoneVolumnKeeper() = default;
    static AsyncMicphoneVolumnKeeper *s_keeper;
    static QThread *s_thread;
};
