/*
 * Builds a swatch without a parent, so whoever lays it out takes ownership.
 */
#include "widgets/ColorButton.h"

ColorButton::ColorButton(int index, const QString &styleSheet, const QColor &color)
    : QPushButton(nullptr)
    , m_index(index)
    , m_color(color)
{
    setStyleSheet(styleSheet);
}
