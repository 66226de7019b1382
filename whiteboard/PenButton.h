// One drawing-kind button of the pen picker.
#pragma once

#include "whiteboard/DrawLayer.h"

#include <QPushButton>

class PenButton : public QPushButton
{
    Q_OBJECT
public:
    PenButton(int index, DRAW_TYPE penType, const QString &styleSheet, QWidget *parent = nullptr);

    int index() const { return m_index; }
    DRAW_TYPE penType() const { return m_penType; }
    bool isSelected() const { return m_selected; }
    // Only stores the flag: it neither repaints the button nor emits anything, and it is separate
    // from the checked state QPushButton keeps itself.
    void setSelected(bool selected) { m_selected = selected; }

private:
    int m_index = 0;
    DRAW_TYPE m_penType = DRAW_NONE;
    bool m_selected = false;
};
