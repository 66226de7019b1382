#include "classroom/WidgetAwardsList.h"

WidgetAwardsList::WidgetAwardsList(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WidgetAwardsList"));
    resize(480, 320);
}
