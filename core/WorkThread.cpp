#include "core/WorkThread.h"

#include <QDebug>
#include <QMutexLocker>

void TaskRunner::slot_task(std::function<void(void)> task)
{
    if (task)
        task();
}

WorkThread::WorkThread()
{
    setObjectName(QStringLiteral("WorkThread"));
    // The runner is deleted on the thread it lives on once the loop ends.
    connect(
        this, &QThread::finished, this,
        [this] {
            QMutexLocker lock(&m_mutex);
            m_runner = nullptr;
        },
        Qt::DirectConnection);
}

WorkThread::~WorkThread()
{
    stop();
    if (isRunning()) {
        // Never destroy a running thread: wait for the task in progress to end.
        wait();
    }
}

void WorkThread::start()
{
    qRegisterMetaType<std::function<void(void)>>("std::function<void(void)>");
    {
        QMutexLocker lock(&m_mutex);
        if (m_runner)
            return;
    }
    if (isRunning()) {
        // A stop() on another thread is still ending the old loop, which has to end before a
        // restart. Waited for without the lock, which the ending loop's finished handler takes.
        wait();
    }
    QMutexLocker lock(&m_mutex);
    if (m_runner)
        return;
    auto *runner = new TaskRunner;
    runner->moveToThread(this);
    connect(this, &QThread::finished, runner, &QObject::deleteLater);
    m_runner = runner;
    QThread::start(QThread::InheritPriority);
}

bool WorkThread::post(std::function<void(void)> task)
{
    QMutexLocker lock(&m_mutex);
    if (!m_runner || !task)
        return false;
    TaskRunner *runner = m_runner;
    QMetaObject::invokeMethod(
        runner, [runner, task = std::move(task)] { runner->slot_task(task); }, Qt::QueuedConnection);
    return true;
}

void WorkThread::stop(unsigned long waitMs)
{
    TaskRunner *runner = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        runner = m_runner;
        m_runner = nullptr;
    }
    if (runner != nullptr) {
        // Queued behind every task taken so far: each of them runs before the loop ends.
        QMetaObject::invokeMethod(
            runner, [this] { quit(); }, Qt::QueuedConnection);
    } else {
        quit();
    }
    if (wait(waitMs))
        return;
    qWarning() << "WorkThread still busy after" << waitMs << "ms, waiting for its task to end";
    wait();
    qInfo() << "WorkThread ended";
}
