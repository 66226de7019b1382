/*
 * Completes the student login window with its object name, its loading text and a password reset
 * that shows a notice and then opens the web login address.
 */
#include "login/studentloginwidget.h"

#include "login/LoginUrlOpener.h"
#include "net/ApiHost.h"
#include "widgets/MessageBoxGate.h"

#include <QUrl>

studentloginwidget::studentloginwidget(Hooks hooks, QWidget *parent)
    : basestudentloginwidget(std::move(hooks), parent)
{
    setObjectName(QStringLiteral("studentloginwidget"));
}

void studentloginwidget::init()
{
    basestudentloginwidget::init();
    setLoadingText(QStringLiteral("拼命加载中"));
}

void studentloginwidget::openForgotPassword()
{
    MessageBoxGate::about(this, QStringLiteral("Pelto"), QStringLiteral("跳转到官网修改密码"));
    // A failure to open is only logged.
    if (!openLoginUrl(QUrl(getWebLoginUrl())))
        qCritical("openUrl failed!");
}
