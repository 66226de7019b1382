/*
 * Each emitter passes its argument on unchanged; slots connected directly have run when the call
 * returns, and nothing is kept for later subscribers.
 */
#include "whiteboard/SignalBrushMgr.h"

void SignalBrushMgr::emitSetClickedTextBtn(bool bChecked)
{
    emit signal_setClickedTextBtn(bChecked);
}

void SignalBrushMgr::emitSetClickedPenBtn(bool bChecked)
{
    emit signal_setClickedPenBtn(bChecked);
}

void SignalBrushMgr::emitSetEnablePenBtn(bool bEnable)
{
    emit signal_setEnablePenBtn(bEnable);
}

void SignalBrushMgr::emitHideWidgetPens()
{
    emit signal_hideWidgetPens();
}

void SignalBrushMgr::emitSetBrushObject(CourseMaterialType type)
{
    emit signal_setBrushObject(type);
}
