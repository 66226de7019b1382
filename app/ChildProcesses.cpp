/*
 * Walks the kernel's /proc lists breadth first to find the processes below a given one, and ends
 * those below the program itself. endAll() takes one snapshot of the tree, sends SIGTERM to it,
 * polls /proc until the processes have ended or the grace time runs out, and sends SIGKILL to the
 * rest. The snapshot comes before the first signal, because a child whose parent dies is handed to
 * another parent and may no longer be found below this process.
 */
#include "app/ChildProcesses.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

// A bound on the walk: a process tree this deep or wide is not one the program made.
constexpr int kMaxProcesses = 4096;

QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> children;
    // A child is listed under the thread that started it.
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    const QStringList threads = QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &thread : threads) {
        QFile list(tasks + QLatin1Char('/') + thread + QStringLiteral("/children"));
        if (!list.open(QIODevice::ReadOnly))
            continue;
        // An empty list still splits into one empty text, which toLongLong() refuses through ok.
        const QList<QByteArray> pids = list.read(64 * 1024).simplified().split(' ');
        for (const QByteArray &text : pids) {
            bool ok = false;
            const qint64 child = text.toLongLong(&ok);
            if (ok && child > 0)
                children << child;
        }
    }
    return children;
}

// Gone, or ended and only waiting for its parent to read its status.
bool hasEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.read(512);
    // The name in brackets may itself hold brackets, so the last one counts: in "42 (a) b) Z 1" it
    // is at 8 and the state at 10.
    const int close = text.lastIndexOf(')');
    return close >= 0 && close + 2 < text.size() && (text.at(close + 2) == 'Z' || text.at(close + 2) == 'X');
}

} // namespace

namespace ChildProcesses {

QList<qint64> descendantsOf(qint64 pid)
{
    QList<qint64> found;
    QList<qint64> queue {pid};
    while (!queue.isEmpty() && found.size() < kMaxProcesses) {
        const QList<qint64> children = childrenOf(queue.takeFirst());
        for (qint64 child : children) {
            if (!found.contains(child)) {
                found << child;
                queue << child;
            }
        }
    }
    return found;
}

int endAll(int graceMs)
{
    const QList<qint64> started = descendantsOf(::getpid());
    if (started.isEmpty())
        return 0;
    qInfo("ending %lld processes this program started", static_cast<long long>(started.size()));
    for (qint64 pid : started)
        ::kill(static_cast<pid_t>(pid), SIGTERM);
    QDeadlineTimer deadline(graceMs);
    const auto remaining = [&started] {
        QList<qint64> left;
        for (qint64 pid : started) {
            if (!hasEnded(pid))
                left << pid;
        }
        return left;
    };
    // Looked at before the first sleep: a graceMs of 0 goes straight on to SIGKILL for whatever
    // has not ended yet.
    QList<qint64> left = remaining();
    while (!left.isEmpty() && !deadline.hasExpired()) {
        QThread::msleep(20);
        left = remaining();
    }
    for (qint64 pid : qAsConst(left)) {
        qWarning("process %lld did not end when asked; killed", static_cast<long long>(pid));
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    return started.size();
}

} // namespace ChildProcesses
