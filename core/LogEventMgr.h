// Names the category under which login and class entry and exit are reported to the server.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

#include <QString>

class LogEventMgr : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(LogEventMgr)

public:
    // "win/<student|teacher>/<version>/event".
    static QString eventCategory();

private:
    LogEventMgr() = default;
};
