/*
 * Sets up a picker button with its index, drawing kind and style sheet.
 */
#include "whiteboard/PenButton.h"

#include <QDebug>

PenButton::PenButton(int index, DRAW_TYPE penType, const QString &styleSheet, QWidget *parent)
    : QPushButton(parent)
    , m_index(index)
    , m_penType(penType)
{
    setStyleSheet(styleSheet);
    qDebug().noquote() << styleSheet;
}
