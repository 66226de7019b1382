// The hub through which the class window and the boards tell the drawing tool bar and the pen
// picker about the tool state.
#pragma once

#include "core/CourseMaterialType.h"
#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

// Holds no state; each emitter only emits. Emitted on the GUI thread.
class SignalBrushMgr : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(SignalBrushMgr)

public:
    void emitSetClickedTextBtn(bool bChecked);
    void emitSetClickedPenBtn(bool bChecked);
    void emitSetEnablePenBtn(bool bEnable);
    void emitHideWidgetPens();
    void emitSetBrushObject(CourseMaterialType type);

signals:
    // Emitter -> subscribers, in the order of the meta-object.
    void signal_setClickedTextBtn(bool bChecked); // boards -> tool bar
    void signal_setClickedPenBtn(bool bChecked); // boards -> tool bar, pen picker
    void signal_setEnablePenBtn(bool bEnable); // boards -> tool bar
    void signal_setEnableTextBtn(bool bEnable); // nobody (no emitter) -> tool bar
    void signal_hideWidgetPens(); // boards -> class window
    void signal_setBrushObject(CourseMaterialType type); // class window -> tool bar

private:
    SignalBrushMgr() = default;
};
