/*
 * Runs a background process made of an uploader thread, a monitor thread and a command service,
 * then sits in the event loop until the monitor signals that the application should quit. On the
 * way out it first asks all three to stop, then waits for each, and deletes them last.
 */
#include "core/Singleton.h"
#include "daemon/CLocalCmdService.h"
#include "daemon/CMonitorThread.h"
#include "daemon/CUploadLogThread.h"
#include "daemon/DaemonOptions.h"
#include "daemon/DevCaTrust.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    singleton::setOnMissing(singleton::OnMissing::Abort);
    qRegisterMetaType<QLocalSocket::LocalSocketError>("QLocalSocket::LocalSocketError");
    registerUploadLogParam();
    trustDevCaCertificates(QCoreApplication::applicationDirPath());
    const DaemonOptions options = DaemonOptions::fromEnvironment();

    CUploadLogThread *uploader = Singleton<CUploadLogThread>::create();
    uploader->setQueueWaitMs(options.queueWaitMs);
    uploader->start(QThread::InheritPriority);

    auto *monitor = new CMonitorThread(options.monitor);
    monitor->start(QThread::InheritPriority);

    auto *service = new CLocalCmdService(options.service);
    // Added before the service starts, so the monitor is already listening when the first command
    // arrives.
    service->addObserver(monitor);
    service->start();

    QObject::connect(monitor, &CMonitorThread::signal_quitapp_now, &app, &QCoreApplication::quit);

    QCoreApplication::exec();

    service->quit();
    monitor->stop();
    uploader->slot_quit_uploading();
    service->wait(3000);
    monitor->wait(3000);
    // Only this wait's result is kept, because it decides below whether the uploader is destroyed.
    const bool uploaderEnded = uploader->wait(3000);

    delete service;
    delete monitor;
    // A thread still inside a job is left to the end of the process; destroying it would abort.
    if (uploaderEnded)
        Singleton<CUploadLogThread>::destroy();
    return 0;
}
