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
        // A previous stop() timed out; the old loop still has to end before a restart. Waited
        // for without the lock, which the ending loop's finished handler takes.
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

void WorkThread::post(std::function<void(void)> task)
{
    QMutexLocker lock(&m_mutex);
    if (!m_runner || !task)
        return;
    TaskRunner *runner = m_runner;
    QMetaObject::invokeMethod(
        runner, [runner, task = std::move(task)] { runner->slot_task(task); }, Qt::QueuedConnection);
}

void WorkThread::stop(unsigned long waitMs)
{
    {
        QMutexLocker lock(&m_mutex);
        m_runner = nullptr;
    }
    quit();
    if (!wait(waitMs))
        qWarning() << "WorkThread still busy after" << waitMs << "ms";
}
