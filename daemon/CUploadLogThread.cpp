/*
 * Runs upload jobs one after another. run() takes the oldest request from the locked queue, emits
 * signal_work and blocks on m_doneSemaphore; slot_do_work then starts a worker on the main thread.
 * The worker's finish signal reaches slot_continue_uploading, which releases that semaphore, and
 * slot_do_clean, which starts a cleaner on the same folder. Quitting needs both semaphores, one
 * for the idle wait and one for the wait on a job.
 */
#include "daemon/CUploadLogThread.h"

#include "daemon/CCleanThread.h"

#include <QMutexLocker>

CUploadLogThread::CUploadLogThread(QObject *parent)
    : QThread(parent)
{
    setObjectName(QStringLiteral("CUploadLogThread"));
    registerUploadLogParam();
    // The object belongs to the main thread, so jobs run there while run() waits for them.
    connect(this, &CUploadLogThread::signal_work, this, &CUploadLogThread::slot_do_work);
}

CUploadLogThread::~CUploadLogThread()
{
    // Both calls are needed: the slot wakes the loop, and wait() keeps the members alive until
    // run() has returned.
    if (isRunning()) {
        slot_quit_uploading();
        wait();
    }
    // A cleaner still at work must end before its thread object goes.
    const QList<CCleanThread *> cleaners = findChildren<CCleanThread *>();
    for (CCleanThread *cleaner : cleaners)
        cleaner->wait();
}

void CUploadLogThread::enqueue(const upload_log_param &param)
{
    QMutexLocker lock(&m_mutex);
    m_queue.append(param);
}

QList<upload_log_param> CUploadLogThread::pendingRequests() const
{
    QMutexLocker lock(&m_mutex);
    return m_queue;
}

void CUploadLogThread::slot_quit_uploading()
{
    {
        QMutexLocker lock(&m_mutex);
        m_queue.clear();
    }
    m_quitSemaphore.release();
    // Frees a loop that waits for a job; a job finishing later only adds a permit nobody takes.
    m_doneSemaphore.release();
}

void CUploadLogThread::run()
{
    while (!m_quitSemaphore.tryAcquire()) {
        upload_log_param param;
        {
            QMutexLocker lock(&m_mutex);
            if (m_queue.isEmpty()) {
                m_idle.store(true);
                // The lock goes before the wait, or enqueue() on the main thread would block for
                // up to m_queueWaitMs.
                lock.unlock();
                if (m_quitSemaphore.tryAcquire(1, m_queueWaitMs))
                    break;
                continue;
            }
            m_idle.store(false);
            param = m_queue.takeFirst();
        }
        emit signal_work(param);
        m_doneSemaphore.acquire();
    }
}

void CUploadLogThread::slot_do_work(upload_log_param struUploadParam)
{
    auto *worker = new CUploadLogWorker(m_workerOptions, this);
    connect(worker, &CUploadLogWorker::signal_upload_finished, this, &CUploadLogThread::slot_continue_uploading);
    connect(worker, &CUploadLogWorker::signal_upload_finished, worker, &QObject::deleteLater);
    connect(worker, &CUploadLogWorker::signal_upload_finished, this, &CUploadLogThread::slot_do_clean);
    // Set before start(), which can emit signal_upload_finished before it returns; slot_do_clean
    // then reads the folder from here.
    m_currentLogDir = struUploadParam.logDirPath;
    worker->start(struUploadParam);
}

void CUploadLogThread::slot_continue_uploading()
{
    m_doneSemaphore.release();
}

void CUploadLogThread::slot_do_clean()
{
    auto *cleaner = new CCleanThread(this);
    cleaner->setToday(m_cleanToday);
    connect(cleaner, &QThread::finished, cleaner, &QObject::deleteLater);
    cleaner->start(m_currentLogDir);
    emit cleanStarted();
}
