// Deploys downloaded packages into version folders on a worker thread of its own.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

#include <QThread>

// Runs the deployment steps on the deploy thread.
class InstallerDeployWorker : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
};

class InstallerDeployMgr : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(InstallerDeployMgr)
public:
    ~InstallerDeployMgr() override;

    // Starts the deploy thread the first time.
    void init() override;
    // Ends the deploy thread; part of the shut-down order.
    void stop();
    bool isDeployThreadRunning() const { return m_thread.isRunning(); }

private:
    InstallerDeployMgr();
    QThread m_thread;
    InstallerDeployWorker *m_worker = nullptr;
};
