/*
 * Hands the parent and window flags on to QWidget; nothing here emits signal_close.
 */
#include "widgets/CloseSignalWidget.h"

CloseSignalWidget::CloseSignalWidget(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{ }
