// A class window a test makes itself beside its container's own: on a session of its own, which goes
// with the window and after every part of it, and letting go of the container's roster with the container.
#pragma once

#include "classroom/ClassSession.h"
#include "classroom/ClassWidget.h"
#include "classroom/WidgetClassRoom.h"
#include "tests/support/TestClassRole.h"

#include <QObject>

template<typename Window> Window *makeOwnClassWindow(WidgetClassRoom &room)
{
    auto *session = new ClassSession(pelto::test::programClassRole(), ClassServices::program());
    auto *window = new Window(&room, *session);
    // The window's last child: deleted after the window's own parts and widgets.
    session->setParent(window);
    QObject::connect(&room, &WidgetClassRoom::signal_releaseUserList, window, &ClassWidget::slot_releaseUserList);
    return window;
}
