/*
 * Decides by file checks and an MD5 comparison whether the web player has to be copied, then runs
 * the copy on a new thread. A static QPointer to that thread is the only record of a running copy
 * and clears itself when the thread object is deleted. It has no lock, so callers must stay on one
 * thread.
 */
#include "home/WebPlayerCopy.h"

#include "core/Paths.h"
#include "net/CopyDirUtility.h"
#include "net/StudentApis.h"

#include <QDebug>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

namespace {

QPointer<QThread> &runningCopy()
{
    static QPointer<QThread> thread;
    return thread;
}

} // namespace

namespace webPlayerCopy {

bool isRunning()
{
    return !runningCopy().isNull();
}

QThread *running()
{
    return runningCopy().data();
}

// The done callback runs only for a copy that this call started; each early return leaves it
// uncalled.
void startIfChanged(const QString &programDir, QObject *context, std::function<void(bool ok)> done)
{
    const QString shippedDist = programDir + QStringLiteral("/animation/dist");
    const QString shippedJs = shippedDist + QStringLiteral("/app.js");
    const QString targetDist = animationDir() + QStringLiteral("/dist");
    const QString targetJs = targetDist + QStringLiteral("/app.js");
    // app.js stands for the whole folder. A missing index page forces a copy even when both
    // scripts match, and the hashes are computed only after the files are known to exist.
    if (QFileInfo::exists(shippedJs) && QFileInfo::exists(animationIndexHtmlPath()) && QFileInfo::exists(targetJs)
        && getFileMd5(targetJs) == getFileMd5(shippedJs))
        return;
    if (!QFileInfo::exists(shippedJs)) {
        // Nothing shipped to copy: the data folder's player stays as it is.
        qInfo().noquote() << "no shipped web player at" << shippedDist;
        return;
    }
    if (isRunning())
        return;
    // Thread and copier have no parent: an object with a parent can't be moved to another thread,
    // and both are deleted through the finished signal.
    auto *thread = new QThread;
    // Recorded before the start, so a second call is turned away at once.
    runningCopy() = thread;
    auto *copier = new CopyDirUtility(shippedDist, targetDist);
    copier->moveToThread(thread);
    QObject::connect(thread, &QThread::started, copier, &CopyDirUtility::startCopyAndSwap);
    QObject::connect(copier, &CopyDirUtility::signal_copyFinished, thread, &QThread::quit);
    QObject::connect(thread, &QThread::finished, copier, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // Runs in the context's thread and is dropped if the context is destroyed first. The thread
    // object may still exist then, so isRunning() can still be true inside done.
    QObject::connect(copier, &CopyDirUtility::signal_copyFinished, context, std::move(done));
    thread->start(QThread::InheritPriority);
}

} // namespace webPlayerCopy
