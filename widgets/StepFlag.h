// The small flag in the corner of a lesson step frame: done, not done, or still being generated.
#pragma once

class QWidget;

// 0 done, 1 not done, 2 being generated: the label gets that state's geometry and picture. A null label or
// another state changes nothing. Visibility stays the caller's.
void setStepFlagState(QWidget *label, int state);
// The two-state form: true is state 0, false state 1.
void setStepFlagDone(QWidget *label, bool done);
