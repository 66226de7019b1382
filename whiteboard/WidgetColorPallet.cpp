/*
 * Gives the palette widget its object name and starting size.
 */
#include "whiteboard/WidgetColorPallet.h"

WidgetColorPallet::WidgetColorPallet(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WidgetColorPallet"));
    resize(240, 48);
}
