/*
 * Hands the parent to QWidget and adds no behaviour of its own.
 */
#include "classroom/WidgetVolumeChange.h"

WidgetVolumeChange::WidgetVolumeChange(QWidget *parent)
    : QWidget(parent)
{ }
