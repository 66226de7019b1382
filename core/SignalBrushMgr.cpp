/*
 * Passes the end of a mixed audio file on to the connected slots.
 */
#include "core/SignalBrushMgr.h"

void SignalBrushMgr::emitBGMPlayFinished()
{
    emit signal_onBGMPlayFinished();
}
