/*
 * Runs the base initialisation before the teacher's own start rows, and makes the teacher's login
 * window.
 */
#include "app/TeacherApplication.h"

#include "app/StartOrder.h"
#include "login/teacherloginwidget.h"

void TeacherApplication::initialize()
{
    BaseApplication::initialize();
    runTeacherStartOrder();
}

LoginWindowBase *TeacherApplication::createTeacherLoginWidget()
{
    return new teacherloginwidget(loginWindowHooks());
}
