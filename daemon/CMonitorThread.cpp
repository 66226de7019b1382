/*
 * Watches for the end of a named program and emits signal_quitapp_now when two checks in a row
 * find it absent with no upload running. run() waits on a semaphore between checks, which lets
 * stop() end it at once instead of after the interval. The first such check opens a grace period,
 * kept in m_grace under the mutex because onConnected() may clear it from another thread.
 */
#include "daemon/CMonitorThread.h"

#include "daemon/CUploadLogThread.h"
#include "daemon/OwnInstall.h"
#include "daemon/WatchedProcessName.h"
#include "platform/os/ExecutableName.h"
#include "platform/os/IProcessTable.h"
#include "platform/os/ProcessTable.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

CMonitorThread::CMonitorThread(QObject *parent)
    : CMonitorThread(CMonitorThreadOptions(), parent)
{ }

CMonitorThread::CMonitorThread(CMonitorThreadOptions options, QObject *parent)
    : QThread(parent)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("CMonitorThread"));
    if (m_options.programFolder.isEmpty())
        m_options.programFolder = ownProgramFolder();
}

CMonitorThread::~CMonitorThread()
{
    if (isRunning()) {
        stop();
        wait();
    }
}

void CMonitorThread::stop()
{
    // The permit stays in the semaphore, so a stop that comes while a check is in progress is seen
    // at the next wait.
    m_stopSemaphore.release();
}

void CMonitorThread::onConnected()
{
    // The wait in progress is not shortened. The check after it finds no grace, so an absent
    // program starts a new one instead of causing the quit.
    QMutexLocker lock(&m_mutex);
    m_grace = false;
}

bool CMonitorThread::isInGrace() const
{
    QMutexLocker lock(&m_mutex);
    return m_grace;
}

bool CMonitorThread::isUploaderIdle() const
{
    return m_options.uploaderIdle ? m_options.uploaderIdle() : CUploadLogThread::instance()->isIdle();
}

bool CMonitorThread::isProcessRunning(const QString &name) const
{
    if (name.isEmpty())
        return false;
    const QString target = platform::executableName(name);
    const QFileInfo folder(m_options.programFolder);
    const QString folderPath = folder.absoluteFilePath();
    const QString folderCanonical = folder.canonicalFilePath();
    const platform::IProcessTable &table = m_options.processTable ? *m_options.processTable : platform::processTable();
    const QList<platform::ProcessEntry> entries = table.processes();
    // The table always holds this process; empty means /proc could not be read.
    if (entries.isEmpty())
        qDebug("Process snapshot failed.");
    for (const platform::ProcessEntry &entry : entries) {
        if (entry.exeName.compare(target, Qt::CaseInsensitive) != 0 || entry.exePath.isEmpty())
            continue;
        const QFileInfo exeFolder(QFileInfo(entry.exePath).absolutePath());
        // The canonical paths also match a folder reached through a link. They are empty for a
        // folder that does not exist, and without the guard two missing folders would count as
        // equal.
        if (exeFolder.absoluteFilePath() == folderPath
            || (!folderCanonical.isEmpty() && exeFolder.canonicalFilePath() == folderCanonical))
            return true;
    }
    return false;
}

void CMonitorThread::run()
{
    {
        QMutexLocker lock(&m_mutex);
        m_grace = false;
    }
    int waitMs = m_options.pollMs;
    for (;;) {
        // A timeout means no stop was asked for and the next check is due. With a poll of 1000 ms
        // and a grace of 3000 ms, a program absent from the start is noticed at about 1000 ms and
        // the signal follows at about 4000 ms.
        if (m_stopSemaphore.tryAcquire(1, waitMs))
            return;
        const QString name = watchedProcessName();
        // Held for the whole decision, so onConnected() takes effect before or after a check,
        // never halfway, and released before the next wait.
        QMutexLocker lock(&m_mutex);
        if (isProcessRunning(name)) {
            m_grace = false;
            waitMs = m_options.pollMs;
        } else if (isUploaderIdle()) {
            if (m_grace) {
                qDebug("After %d mseconds, quillora is not running, quit helper now.", waitMs);
                emit signal_quitapp_now();
                return;
            }
            m_grace = true;
            waitMs = m_options.graceMs;
        } else {
            // A running upload always postpones the quit.
            m_grace = false;
            waitMs = m_options.pollMs;
        }
    }
}
