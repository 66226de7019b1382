#include "login/studentloginwidget.h"

#include "core/ConfigFile.h"
#include "core/JsonText.h"
#include "core/LogMask.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/StudentApis.h"
#include "session/StudentCurrentUser.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

studentloginwidget::studentloginwidget(QWidget *parent)
    : basestudentloginwidget(parent)
{
    setObjectName(QStringLiteral("studentloginwidget"));
}

EntityNetworkReplyHolder *studentloginwidget::sendLoginRequest(const QString &userName, const QString &password)
{
    EntityNetworkReplyHolder *holder
        = StudentApis::instance()->loginWithDigest(this, userName, passwordDigest(password));
    if (holder)
        holder->setAutoDelete(true);
    return holder;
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
    // Students reset their password in the reset dialog the base opens.
}
