// A background thread that runs posted functions one at a time, in posting order.
#pragma once

#include "core/Singleton.h"

#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <functional>

Q_DECLARE_METATYPE(std::function<void(void)>)

// Lives on the work thread and runs each task it is handed.
class TaskRunner : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    void slot_task(std::function<void(void)> task);
};

class WorkThread : public QThread
{
    Q_OBJECT
    PELTO_SINGLETON(WorkThread)
public:
    ~WorkThread() override;

    void start();
    // Queues the task on the runner. False when it was not taken (the thread is not started, or is
    // stopping): the caller then runs it itself or lets it go, never assumes it ran.
    bool post(std::function<void(void)> task);
    // Runs what was posted before it, then ends the thread. Returns once no task runs any more: what
    // a task touches may be destroyed right after. A task still busy after waitMs is logged, and
    // waited for.
    void stop(unsigned long waitMs = 3000);

private:
    WorkThread();

    QMutex m_mutex; // guards m_runner against posts from other threads
    TaskRunner *m_runner = nullptr;
};
