// One colour swatch of the whiteboard palette; the palette places it and tracks the selection.
#pragma once

#include <QColor>
#include <QPushButton>

class ColorButton : public QPushButton
{
    Q_OBJECT
public:
    ColorButton(int index, const QString &styleSheet, const QColor &color);

    int index() const { return m_index; }
    QColor color() const { return m_color; }
    // Stored for the palette; the button itself does not change.
    void setSelected(bool selected) { m_isSelected = selected; }
    bool isSelected() const { return m_isSelected; }

private:
    int m_index = 0;
    QColor m_color;
    bool m_isSelected = false;
};
