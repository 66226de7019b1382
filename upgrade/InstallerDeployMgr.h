// Deploys downloaded packages into version folders on a worker thread of its own.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

#include <QString>
#include <QThread>

class InstallerDeployer;

// The face the upgrade manager talks to: tasks queue on the deploy thread and run one at a time in
// the order asked; each ends with one signal_taskFinish, delivered queued to receivers on the GUI thread.
class InstallerDeployMgr : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(InstallerDeployMgr)
public:
    ~InstallerDeployMgr() override;

    // Starts the deploy thread the first time.
    void init() override;
    // Queues a deployment of the package into the version's folder; returns at once.
    void deploy(const QString &version, const QString &packagePath, bool isGray);
    // Ends the deploy thread after the running task; part of the shut-down order.
    void stop();
    bool isDeployThreadRunning() const { return m_thread.isRunning(); }

signals:
    void signal_taskFinish(const QString &version, bool success);

private:
    InstallerDeployMgr();
    QThread m_thread;
    InstallerDeployer *m_worker = nullptr;
};
