/*
 * Turns the common login form into the teacher's window with English texts, its own main window
 * and a password reset opened as a web address.
 */
#include "login/teacherloginwidget.h"

#include "ui_baseloginwidget.h"

#include "home/TeacherCourseMainWidget.h"
#include "login/LoginUrlOpener.h"
#include "net/ApiHost.h"

#include <QUrl>

teacherloginwidget::teacherloginwidget(Hooks hooks, QWidget *parent)
    : baseloginwidget(std::move(hooks), parent)
{
    setObjectName(QStringLiteral("teacherloginwidget"));
}

void teacherloginwidget::init()
{
    baseloginwidget::init();
    // Set after the base init(), so these texts are the ones that stay.
    ui->chkRememberPassword->setText(QStringLiteral("Remember me"));
    ui->chkAutoLogin->setText(QStringLiteral("Auto login"));
    ui->btnLogin->setText(QStringLiteral("Login"));
    ui->btnCancelLogin->setText(QStringLiteral("Cancel"));
    ui->btnForgot->setText(QStringLiteral("Forgot?"));
    setLoadingText(QStringLiteral("loading"));
    // Here the moving dots go to the login button, so this label gets three fixed ones.
    ui->labelLoading->setText(loadingText() + QStringLiteral("..."));
}

void teacherloginwidget::jumpToMainWidget()
{
    qInfo("teacherloginwidget::jumpToMainWidget");
    // The window frees itself on closing; no pointer is kept.
    auto *main = new TeacherCourseMainWidget(hooks().mainWindow);
    main->setAttribute(Qt::WA_DeleteOnClose);
    main->show();
}

void teacherloginwidget::openForgotPassword()
{
    if (openLoginUrl(QUrl(getUrl(QStringLiteral("/PTV1/PcTeacher/forgetPassword"), true))))
        qInfo("openUrl success.");
    else
        qCritical("openUrl failed!");
}
