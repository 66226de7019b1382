#include "login/studentloginwidget.h"

#include "core/ConfigFile.h"
#include "core/JsonText.h"
#include "core/LogMask.h"
#include "login/LoginUrlOpener.h"
#include "net/ApiHost.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/StudentApis.h"
#include "session/StudentCurrentUser.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMessageBox>
#include <QUrl>

studentloginwidget::studentloginwidget(QWidget *parent)
    : basestudentloginwidget(parent)
{
    setObjectName(QStringLiteral("studentloginwidget"));
}

void studentloginwidget::init()
{
    basestudentloginwidget::init();
    setLoadingText(QStringLiteral("拼命加载中"));
}

EntityNetworkReplyHolder *studentloginwidget::sendLoginRequest(const QString &userName, const QString &password)
{
    return StudentApis::instance()->loginWithDigest(this, userName, passwordDigest(password));
}

bool studentloginwidget::parseLoginResponse(const QString &response)
{
    QJsonParseError error {};
    const QJsonDocument doc = parseJsonText(response.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qCritical("parse json error:%d, json:%s", static_cast<int>(error.error), qUtf8Printable(maskSecrets(response)));
        return false;
    }
    StudentUserInfo info;
    fromJsonStudentUserInfo(doc.object().value(QStringLiteral("data")), info);
    ConfigFile::setPossibleId(info.id);
    StudentCurrentUser::instance()->setUserInfo(info);
    return true;
}

void studentloginwidget::openForgotPassword()
{
    QMessageBox::about(this, QStringLiteral("Pelto"), QStringLiteral("跳转到官网修改密码"));
    if (!openLoginUrl(QUrl(getWebLoginUrl())))
        qCritical("openUrl failed!");
}
