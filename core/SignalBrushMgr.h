// The drawing tools' hub: the class window, the boards and the media engines tell the tool bar and
// the pen picker about the tool state. Holds no state.
//
// Signals and their emitters:
//   signal_setClickedTextBtn, signal_setClickedPenBtn, signal_setEnablePenBtn, signal_hideWidgetPens
//     - the whiteboard, the courseware view and the paint board;
//   signal_setEnableTextBtn - emitted directly by its owner;
//   signal_setBrushObject - the class window (the material type);
//   signal_onBGMPlayFinished - the media engines, when a mixed audio file has finished.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

#include <QMetaType>

enum CourseMaterialType : int
{
    COURSE_MATERIAL_PDF = 0,
    COURSE_MATERIAL_ANIMATION = 1,
};
Q_DECLARE_METATYPE(CourseMaterialType)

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
    // Called on the GUI thread: an engine hops there before it reports the end of a mixed file.
    void emitBGMPlayFinished();

signals:
    void signal_setClickedTextBtn(bool bChecked);
    void signal_setClickedPenBtn(bool bChecked);
    void signal_setEnablePenBtn(bool bEnable);
    void signal_setEnableTextBtn(bool bEnable);
    void signal_hideWidgetPens();
    void signal_setBrushObject(CourseMaterialType type);
    void signal_onBGMPlayFinished();

private:
    SignalBrushMgr() = default;
};
