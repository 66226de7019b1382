// The older signalling wrapper's channel manager; no signalling channel is ever joined here.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

#include <QString>

class AgoraIMChannelMgr : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(AgoraIMChannelMgr)

public:
    bool isInChannel() const { return !m_channelId.isEmpty(); }

private:
    AgoraIMChannelMgr() = default;

    QString m_channelId;
};
