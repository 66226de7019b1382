// Downloads full installers and upgrade packages, resuming partial files.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

class InstallerDownloadMgr : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(InstallerDownloadMgr)

private:
    InstallerDownloadMgr() = default;
};
