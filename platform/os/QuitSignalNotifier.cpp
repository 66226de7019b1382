#include "platform/os/QuitSignalNotifier.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe lives as long as the process: a handler running on another thread while an object
// goes away must never write to a descriptor that was closed and reused.
int s_pipe[2] = {-1, -1};
std::atomic<bool> s_quitting {false};

bool makePipe()
{
    if (s_pipe[0] >= 0)
        return true;
    return ::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) == 0;
}

// Async-signal-safe only: an atomic exchange, write, signal and raise.
void onQuitSignal(int signalNumber)
{
    if (s_quitting.exchange(true)) {
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
        return;
    }
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &byte, 1);
    errno = savedErrno;
}

void setHandler(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : kSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

} // namespace

QuitSignalNotifier::QuitSignalNotifier(QObject *parent)
    : QObject(parent)
{
    if (!makePipe()) {
        qWarning("quit signals: no pipe (errno %d); they end the program at once", errno);
        return;
    }
    // Bytes of an earlier object's signals are not this one's requests.
    unsigned char stale[64];
    while (::read(s_pipe[0], stale, sizeof stale) > 0) { }
    s_quitting.store(false);
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignalNotifier::readPipe);
    setHandler(&onQuitSignal);
}

QuitSignalNotifier::~QuitSignalNotifier()
{
    if (m_notifier)
        setHandler(SIG_DFL);
}

void QuitSignalNotifier::readPipe()
{
    unsigned char bytes[16];
    const ssize_t got = ::read(s_pipe[0], bytes, sizeof bytes);
    if (got <= 0)
        return;
    // Further bytes can only be repeats: a second signal ends the process in the handler.
    emit quitRequested(int(bytes[0]));
}

} // namespace platform
