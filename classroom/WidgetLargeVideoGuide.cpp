#include "classroom/WidgetLargeVideoGuide.h"

WidgetLargeVideoGuide::WidgetLargeVideoGuide(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WidgetLargeVideoGuide"));
}

void WidgetLargeVideoGuide::moveGuide(int tileX, int tileY, int windowX, int windowY)
{
    (void)tileX;
    (void)tileY;
    (void)windowX;
    (void)windowY;
}
