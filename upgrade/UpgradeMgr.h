// Checks for new versions and drives silent or prompted upgrades.
#pragma once

#include "app/Singleton.h"
#include "app/SingletonMgrBase.h"

class UpgradeMgr : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(UpgradeMgr)
public:
    void init() override;

private:
    UpgradeMgr() = default;
};
