#include "upgrade/InstallerDeployMgr.h"

#include "upgrade/InstallerDeployer.h"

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
    m_worker = new InstallerDeployer;
    m_worker->moveToThread(&m_thread);
    // Emitted on the deploy thread; Qt queues it to receivers on the GUI thread.
    connect(m_worker, &InstallerDeployer::signal_taskFinish, this, &InstallerDeployMgr::signal_taskFinish,
        Qt::DirectConnection);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start(QThread::InheritPriority);
}

void InstallerDeployMgr::deploy(const QString &version, const QString &packagePath, bool isGray)
{
    if (!m_worker)
        return;
    InstallerDeployer *worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker, version, packagePath, isGray] { worker->deploy(version, packagePath, isGray); },
        Qt::QueuedConnection);
}

void InstallerDeployMgr::stop()
{
    if (!m_thread.isRunning())
        return;
    m_thread.quit();
    // An extraction in progress finishes first: a QThread destroyed while running would abort the program.
    m_thread.wait();
    m_worker = nullptr;
}
