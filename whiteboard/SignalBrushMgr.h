// The whiteboard tool hub: the drawing tools and the tool bar panels meet here.
#pragma once

#include "core/Singleton.h"

#include <QObject>

// GUI thread only. Emitters: the boards and the courseware view; receivers: the tool bar panels,
// the pen popup and the class window.
class SignalBrushMgr : public QObject
{
    Q_OBJECT
    PELTO_SINGLETON(SignalBrushMgr)

signals:
    void signal_setClickedTextBtn(bool clicked);
    void signal_setClickedPenBtn(bool clicked);
    void signal_setEnablePenBtn(bool enabled);
    void signal_hideWidgetPens();

private:
    SignalBrushMgr() = default;
};
