#include "rtc/AsyncMicphoneVolumnKeeper.h"

#include <QDebug>
#include <QThread>

AsyncMicphoneVolumnKeeper *AsyncMicphoneVolumnKeeper::s_keeper = nullptr;
QThread *AsyncMicphoneVolumnKeeper::s_thread = nullptr;

void AsyncMicphoneVolumnKeeper::init()
{
    qInfo() << "AsyncMicphoneVolumnKeeper Init";
    if (s_thread)
        return;
    s_thread = new QThread;
    s_thread->setObjectName(QStringLiteral("MicVolumeKeeper"));
    s_keeper = new AsyncMicphoneVolumnKeeper;
    s_keeper->moveToThread(s_thread);
    // Deleted on its own thread as the loop ends, not from the GUI thread.
    connect(s_thread, &QThread::finished, s_keeper, &QObject::deleteLater);
    s_thread->start(QThread::InheritPriority);
}

void AsyncMicphoneVolumnKeeper::release()
{
    if (!s_thread)
        return;
    s_thread->quit();
    if (!s_thread->wait(1000)) {
        // Never destroy a running thread: it ends once its current step returns.
        qWarning() << "AsyncMicphoneVolumnKeeper thread still busy";
        s_thread->wait();
    }
    s_keeper = nullptr;
    delete s_thread;
    s_thread = nullptr;
}

bool AsyncMicphoneVolumnKeeper::isRunning()
{
    return s_thread && s_thread->isRunning();
}
