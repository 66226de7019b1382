/*
 * Converts the login record between its struct and JSON text, and keeps that text as one value in
 * the user group of the settings. Reading hands back the raw text, so the caller parses it with
 * loginInfoFromJson, while writing takes the struct.
 */
#include "login/LoginInfo.h"

#include "core/ConfigFile.h"
#include "session/LoginAnswer.h"

#include <QJsonDocument>
#include <QJsonObject>

bool loginInfoFromJson(const QString &json, LoginInfo &info)
{
    QJsonObject object;
    // On failure info is left untouched, so a fresh LoginInfo keeps its defaults.
    if (!LoginJson::parseObject(json, object))
        return false;
    LoginJson::readText(object, "username", info.username);
    LoginJson::readText(object, "password", info.password);
    LoginJson::readInt(object, "shouldRememberPassword", info.shouldRememberPassword);
    LoginJson::readInt(object, "shouldAutoLogin", info.shouldAutoLogin);
    LoginJson::readText(object, "avatarUrl", info.avatarUrl);
    return true;
}

QString loginInfoToJson(const LoginInfo &info)
{
    const QJsonObject object {{QStringLiteral("username"), info.username}, {QStringLiteral("password"), info.password},
        {QStringLiteral("shouldRememberPassword"), info.shouldRememberPassword},
        {QStringLiteral("shouldAutoLogin"), info.shouldAutoLogin}, {QStringLiteral("avatarUrl"), info.avatarUrl}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString readStoredLoginRecord()
{
    // The empty default makes a missing record look the same as an empty one.
    return ConfigFile::getValue(ConfigKeys::kLoginRecord, QString(), ConfigKeys::kGroupUser).toString();
}

void writeStoredLoginRecord(const LoginInfo &info)
{
    ConfigFile::setValue(ConfigKeys::kLoginRecord, loginInfoToJson(info), ConfigKeys::kGroupUser);
}
