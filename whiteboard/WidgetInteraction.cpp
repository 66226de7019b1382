#include "whiteboard/WidgetInteraction.h"

WidgetInteraction::WidgetInteraction(QWidget *parent)
    : QWidget(parent)
{ }
