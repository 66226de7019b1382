// The wrapper over the older Agora signalling SDK. It is dormant: nothing starts that SDK, so no instance
// is made, nobody logs in and no message goes over it; the Agora transport of a class is RTM. Its channel
// and message managers are reached through it and keep the answers their callers expect.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"
#include "signal/AgoraNetworkThread.h"

#include <QString>

class AgoraIMSdk : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(AgoraIMSdk)
public:
    QString joinedChannel() const { return m_channelName; }
    const AgoraNetworkThread &networkThread() const { return m_networkThread; }

private:
    AgoraIMSdk() = default;

    AgoraNetworkThread m_networkThread;
    QString m_channelName;
};
