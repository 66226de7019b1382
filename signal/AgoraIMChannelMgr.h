// The older signalling wrapper's channel manager; no signalling channel is ever joined here.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

#include <QString>

class AgoraIMChannelMgr : public SingletonMgrBase
{
    Q_OBJECT
public:
    // Made on first use, after the wrapper.
    static AgoraIMChannelMgr *instance();
    bool isInChannel() const { return !m_channelId.isEmpty(); }

private:
    friend class Singleton<AgoraIMChannelMgr>;
    AgoraIMChannelMgr() = default;

    QString m_channelId;
};
