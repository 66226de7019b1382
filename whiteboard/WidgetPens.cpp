#include "whiteboard/WidgetPens.h"

WidgetPens::WidgetPens(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WidgetPens"));
    resize(200, 48);
}

void WidgetPens::slot_selectPenType(bool selected)
{
    (void)selected;
}
