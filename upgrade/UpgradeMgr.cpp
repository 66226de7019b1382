#include "upgrade/UpgradeMgr.h"

#include <QDebug>

void UpgradeMgr::init()
{
    qInfo() << "UpgradeMgr::init";
}
