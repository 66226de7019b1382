/*
 * Picks the user id from the student or the teacher singleton, asking isStudentRole() on each
 * call.
 */
#include "app/GlobalCurrentUser.h"

#include "app/BuiltinSettings.h"
#include "app/StudentCurrentUser.h"
#include "app/TeacherCurrentUser.h"

QString GlobalCurrentUser::uid()
{
    if (isStudentRole())
        return StudentCurrentUser::instance()->userInfo().id;
    return TeacherCurrentUser::instance()->userInfo().id;
}
