#include "upgrade/InstallerDeployMgr.h"

#include <QDebug>

InstallerDeployMgr::InstallerDeployMgr()
{
    m_thread.setObjectName(QStringLiteral("DeployThread"));
}

InstallerDeployMgr::~InstallerDeployMgr()
{
    stop();
}

void InstallerDeployMgr::init()
{
    qInfo() << "deploy init";
    if (m_worker)
        return;
    m_worker = new InstallerDeployWorker;
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start(QThread::InheritPriority);
}

void InstallerDeployMgr::stop()
{
    if (!m_thread.isRunning())
        return;
    m_thread.quit();
    m_thread.wait();
    m_worker = nullptr;
}
