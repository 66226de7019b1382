// Answers the logged-in user's id in either role.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

#include <QString>

class GlobalCurrentUser : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(GlobalCurrentUser)

public:
    // The student's or the teacher's id by the built-in role; a null text before any login.
    static QString uid();

private:
    GlobalCurrentUser() = default;
};
