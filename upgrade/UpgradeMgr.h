// Checks for new versions and drives silent or prompted upgrades.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

class UpgradeMgr : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(UpgradeMgr)
public:
    void init() override;

private:
    UpgradeMgr() = default;
};
