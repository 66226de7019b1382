// The watchdog: quits the daemon once the main program has been gone for the grace period.
#pragma once

#include "daemon/IObserver.h"

#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThread>

#include <functional>

namespace platform {
class IProcessTable;
}

struct CMonitorThreadOptions
{
    int pollMs = 10000; // between two looks while the main program runs
    int graceMs = 60000; // how long it may be missing before the daemon quits
    platform::IProcessTable *processTable = nullptr; // null: the program's process table
    // Where the watched program lies; empty: the helper's own folder, which it shares with the main
    // program of its install. A program of the same name elsewhere (another install root) is not watched.
    QString programFolder;
    std::function<bool()> uploaderIdle; // null: the upload thread's idle flag
};

class CMonitorThread : public QThread, public IObserver
{
    Q_OBJECT

public:
    explicit CMonitorThread(QObject *parent = nullptr);
    explicit CMonitorThread(CMonitorThreadOptions options, QObject *parent = nullptr);
    ~CMonitorThread() override;

    // Ends the loop at its current wait, without quitting the application.
    void stop();
    // Called on the main thread after each connection: the main program is there again.
    void onConnected() override;

    bool isInGrace() const;
    // Whether the program of the given name (without the platform's suffix) in the program folder
    // runs; an empty name never matches, nor does a process whose executable path cannot be read.
    bool isProcessRunning(const QString &name) const;

signals:
    void signal_quitapp_now();

protected:
    void run() override;

private:
    bool isUploaderIdle() const;

    QSemaphore m_stopSemaphore;
    bool m_grace = false;
    mutable QMutex m_mutex;

    CMonitorThreadOptions m_options;
};
