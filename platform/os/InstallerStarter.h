// Starts a downloaded, already verified full installer as a process of its own.
#pragma once

#include <QString>

namespace platform {

class IInstallerStarter
{
public:
    virtual ~IInstallerStarter() = default;
    // Makes the file executable for its owner and starts it detached, without arguments; false
    // when it could not be started.
    virtual bool start(const QString &installerPath) = 0;
};

IInstallerStarter &installerStarter();
// Replaces the starter used by installerStarter(); nullptr restores the real one.
void setInstallerStarter(IInstallerStarter *starter);

} // namespace platform
