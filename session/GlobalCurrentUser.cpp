/*
 * Picks the student's or teacher's singleton by role at each call, caching nothing.
 */
#include "session/GlobalCurrentUser.h"

#include "core/BuiltinSettings.h"
#include "session/StudentCurrentUser.h"
#include "session/TeacherCurrentUser.h"

QString GlobalCurrentUser::uid()
{
    if (isStudentRole())
        return StudentCurrentUser::instance()->id();
    return TeacherCurrentUser::instance()->id();
}
