/*
 * Runs the base initialisation before the student's own start rows, and makes the student's login
 * window.
 */
#include "app/StudentApplication.h"

#include "app/StartOrder.h"
#include "login/studentloginwidget.h"

void StudentApplication::initialize()
{
    BaseApplication::initialize();
    runStudentStartOrder();
}

LoginWindowBase *StudentApplication::createStudentLoginWidget()
{
    return new studentloginwidget(loginWindowHooks());
}
