// Sends classroom messages on every active transport and dispatches received ones as typed signals.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

class SendAndReceiveMsg : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(SendAndReceiveMsg)

private:
    SendAndReceiveMsg() = default;
};
