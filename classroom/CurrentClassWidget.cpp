/*
 * Keeps one process-wide class window pointer, null until set; the setter logs and replaces it,
 * and nothing here deletes the window.
 */
#include "classroom/CurrentClassWidget.h"

#include <QtGlobal>

namespace {
ClassWidget *s_currentClassWidget = nullptr; // not owned
} // namespace

void setCurrentClassWidget(ClassWidget *widget)
{
    qInfo("setCurrentClassWidget:0x%llx", static_cast<unsigned long long>(reinterpret_cast<quintptr>(widget)));
    s_currentClassWidget = widget;
}

ClassWidget *currentClassWidget()
{
    return s_currentClassWidget;
}
