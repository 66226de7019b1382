#include "login/teacherloginwidget.h"

#include "core/JsonText.h"
#include "ui_baseloginwidget.h"

#include "core/ConfigFile.h"
#include "core/LogMask.h"
#include "home/TeacherCourseMainWidget.h"
#include "login/LoginUrlOpener.h"
#include "net/ApiHost.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/TeacherApis.h"
#include "session/TeacherCurrentUser.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

teacherloginwidget::teacherloginwidget(QWidget *parent)
    : baseloginwidget(parent)
{
    setObjectName(QStringLiteral("teacherloginwidget"));
}

void teacherloginwidget::init()
{
    baseloginwidget::init();
    ui->chkRememberPassword->setText(QStringLiteral("Remember me"));
    ui->chkAutoLogin->setText(QStringLiteral("Auto login"));
    ui->btnLogin->setText(QStringLiteral("Login"));
    ui->btnCancelLogin->setText(QStringLiteral("Cancel"));
    ui->btnForgot->setText(QStringLiteral("Forgot?"));
    setLoadingText(QStringLiteral("loading"));
    ui->labelLoading->setText(loadingText() + QStringLiteral("..."));
}

EntityNetworkReplyHolder *teacherloginwidget::sendLoginRequest(const QString &userName, const QString &password)
{
    EntityNetworkReplyHolder *holder
        = TeacherApis::instance()->loginWithDigest(this, userName, passwordDigest(password));
    if (holder)
        holder->setAutoDelete(true);
    return holder;
}

bool teacherloginwidget::parseLoginResponse(const QString &response)
{
    QJsonParseError error {};
    const QJsonDocument doc = parseJsonText(response.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qCritical("parse json error:%d, json:%s", static_cast<int>(error.error), qUtf8Printable(maskSecrets(response)));
        return false;
    }
    TeacherUserInfo info;
    fromJsonTeacherUserInfo(doc.object().value(QStringLiteral("data")), info);
    ConfigFile::setPossibleId(info.id);
    TeacherCurrentUser::instance()->setUserInfo(info);
    return true;
}

void teacherloginwidget::jumpToMainWidget()
{
    qInfo("teacherloginwidget::jumpToMainWidget");
    auto *main = new TeacherCourseMainWidget;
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
