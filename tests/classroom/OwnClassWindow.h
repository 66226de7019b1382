// A class window a test makes itself beside its container's own: the window of the session's role, as the
// container makes it, on a session of its own, which goes with the window and after every part of it, and
// letting go of the container's roster with the container.
#pragma once

#include "classroom/ClassSession.h"
#include "classroom/ClassWidget.h"
#include "classroom/StudentClassWidget.h"
#include "classroom/TeacherClassWidget.h"
#include "classroom/WidgetClassRoom.h"
#include "tests/support/TestClassRole.h"

#include <QObject>

#include <memory>

// The teacher's or the student's window, as the session's role has it; the container becomes its parent.
inline std::unique_ptr<ClassWidget> makeRoleWindow(QWidget *container, ClassSession &session)
{
    if (session.role() == ClassRole::Teacher)
        return std::make_unique<TeacherClassWidget>(container, session, AnimationCoursewareView::Hooks {});
    return std::make_unique<StudentClassWidget>(container, session, AnimationCoursewareView::Hooks {});
}

inline ClassWidget *makeOwnClassWindow(WidgetClassRoom &room)
{
    auto *session = new ClassSession(pelto::test::programClassRole(), ClassServices::program());
    ClassWidget *window = makeRoleWindow(&room, *session).release();
    // The window's last child: deleted after the window's own parts and widgets.
    session->setParent(window);
    QObject::connect(&room, &WidgetClassRoom::signal_releaseUserList, window, &ClassWidget::slot_releaseUserList);
    return window;
}
