/*
 * Launches an installer file as a detached process. Callers go through installerStarter(), which
 * prefers the override pointer and otherwise builds the real starter on first use.
 */
#include "platform/os/InstallerStarter.h"

#include <QDebug>
#include <QFile>
#include <QProcess>
#include <QStringList>

namespace platform {

namespace {

class DetachedInstallerStarter final : public IInstallerStarter
{
public:
    bool start(const QString &installerPath) override
    {
        // A missing file is refused here, before its permissions are touched.
        QFile file(installerPath);
        if (!file.exists())
            return false;
        // Downloads arrive without the execute bit; only the owner gets it.
        if (!file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ReadOwner)) {
            qCritical().noquote() << QStringLiteral("cannot make the installer executable:%1").arg(installerPath);
            return false;
        }
        qint64 pid = 0;
        if (!QProcess::startDetached(installerPath, QStringList(), QString(), &pid))
            return false;
        return pid > 0;
    }
};

// Not owned: whoever sets it must keep it alive until it is replaced or reset to null.
IInstallerStarter *s_override = nullptr;

} // namespace

IInstallerStarter &installerStarter()
{
    if (s_override)
        return *s_override;
    static DetachedInstallerStarter starter;
    return starter;
}

void setInstallerStarter(IInstallerStarter *starter)
{
    s_override = starter;
}

} // namespace platform
