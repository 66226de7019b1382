/*
 * Requests the AgoraIMSdk singleton first, then returns the channel manager's own.
 */
#include "signal/AgoraIMChannelMgr.h"

#include "signal/AgoraIMSdk.h"

AgoraIMChannelMgr *AgoraIMChannelMgr::instance()
{
    AgoraIMSdk::instance();
    return Singleton<AgoraIMChannelMgr>::instance();
}
