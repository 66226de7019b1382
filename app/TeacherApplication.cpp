#include "app/TeacherApplication.h"

#include "app/StartOrder.h"
#include "login/teacherloginwidget.h"

void TeacherApplication::initialize()
{
    BaseApplication::initialize();
    runTeacherStartOrder();
}

baseloginwidget *TeacherApplication::createTeacherLoginWidget()
{
    return new teacherloginwidget;
}
