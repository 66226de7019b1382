// The upload queue: takes one request at a time and waits until its job has finished.
#pragma once

#include "core/Singleton.h"
#include "daemon/CUploadLogWorker.h"
#include "daemon/upload_log_param.h"

#include <QDate>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThread>

#include <atomic>

// The object lives on the main thread, so jobs (and their network replies) run in the main event
// loop; the thread's own loop only hands the next request over and blocks until the job is done.
class CUploadLogThread : public QThread
{
    Q_OBJECT

public:
    static constexpr int kDefaultQueueWaitMs = 2000;

    static CUploadLogThread *instance() { return Singleton<CUploadLogThread>::instance(); }

    explicit CUploadLogThread(QObject *parent = nullptr);
    ~CUploadLogThread() override;

    // How long the idle loop waits for the quit signal before it looks at the queue again.
    void setQueueWaitMs(int ms) { m_queueWaitMs = ms; }
    int queueWaitMs() const { return m_queueWaitMs; }
    // What each job's worker is made with, and "today" for the cleaners (null: the current date).
    void setWorkerOptions(const CUploadLogWorkerOptions &options) { m_workerOptions = options; }
    void setCleanToday(const QDate &today) { m_cleanToday = today; }

    // Called by command 1 on the main thread.
    void enqueue(const upload_log_param &param);
    // True while the queue was last found empty; read by the watchdog's thread.
    bool isIdle() const { return m_idle.load(); }
    // The requests not yet taken, oldest first.
    QList<upload_log_param> pendingRequests() const;

signals:
    // A cleaner has been started for the job that just ended.
    void cleanStarted();
    void signal_work(upload_log_param struUploadParam);

public slots:
    // Clears the queue and lets the thread leave its loop, also while a job runs.
    void slot_quit_uploading();
    void slot_do_work(upload_log_param struUploadParam);
    void slot_continue_uploading();
    void slot_do_clean();

protected:
    void run() override;

private:
    QList<upload_log_param> m_queue;
    mutable QMutex m_mutex;
    QSemaphore m_quitSemaphore;
    QSemaphore m_doneSemaphore;
    QString m_currentLogDir;
    std::atomic<bool> m_idle {true};
    int m_queueWaitMs = kDefaultQueueWaitMs;
    CUploadLogWorkerOptions m_workerOptions;
    QDate m_cleanToday;
};
