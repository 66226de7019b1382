// Turns the signals that ask a program to end (SIGTERM, SIGINT, SIGHUP) into a Qt signal.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace platform {

// A desktop session ending or a terminal closing sends one of these signals; by default the
// process dies at once and its shut-down never runs. While an object of this class exists, the
// handler only writes a byte to a pipe and quitRequested is emitted on the object's thread, so the
// program can quit through its event loop. A second signal after the first ends the process at
// once, as the default action would. One object at a time; destroying it restores the defaults.
class QuitSignalNotifier : public QObject
{
    Q_OBJECT
public:
    explicit QuitSignalNotifier(QObject *parent = nullptr);
    ~QuitSignalNotifier() override;

    // False when the pipe or the handlers could not be set up (the defaults then stay).
    bool isActive() const { return m_notifier != nullptr; }

signals:
    void quitRequested(int signalNumber);

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace platform
