// The whiteboard tool hub: the media engines tell the boards here that a mixed audio file has ended.
#pragma once

#include "core/Singleton.h"

#include <QObject>

// Signals and their emitters:
//   signal_onBGMPlayFinished - the media engines, through emitBGMPlayFinished, on the GUI thread.
// It sits below the engines so that they reach it without knowing the boards.
class SignalBrushMgr : public QObject
{
    Q_OBJECT
    PELTO_SINGLETON(SignalBrushMgr)

public:
    void emitBGMPlayFinished();

signals:
    void signal_onBGMPlayFinished();

private:
    SignalBrushMgr() = default;
};
