#include "login/LoginInfo.h"

#include "core/ConfigFile.h"
#include "core/JsonStringVector.h"
#include "core/JsonText.h"
#include "core/LogMask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

void readText(const QJsonObject &object, const char *key, QString &field)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isString())
        field = value.toString();
    else if (value.isDouble())
        field = QString::number(value.toDouble(), 'g', 17);
}

void readInt(const QJsonObject &object, const char *key, int &field)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isDouble()) {
        field = value.toInt();
    } else if (value.isString()) {
        bool ok = false;
        const int number = value.toString().trimmed().toInt(&ok);
        if (ok)
            field = number;
    }
}

bool parseObject(const QString &json, QJsonObject &object)
{
    QJsonParseError error {};
    const QJsonDocument doc = parseJsonText(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        // A login answer or record may carry secrets: the text is logged masked.
        qCritical("parse json error:%d, json:%s", static_cast<int>(error.error), qUtf8Printable(maskSecrets(json)));
        return false;
    }
    object = doc.object();
    return true;
}

} // namespace

bool loginInfoFromJson(const QString &json, LoginInfo &info)
{
    QJsonObject object;
    if (!parseObject(json, object))
        return false;
    readText(object, "username", info.username);
    readText(object, "password", info.password);
    readInt(object, "shouldRememberPassword", info.shouldRememberPassword);
    readInt(object, "shouldAutoLogin", info.shouldAutoLogin);
    readText(object, "avatarUrl", info.avatarUrl);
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
    return ConfigFile::getValue(ConfigKeys::kLoginRecord, QString(), ConfigKeys::kGroupUser).toString();
}

void writeStoredLoginRecord(const LoginInfo &info)
{
    ConfigFile::setValue(ConfigKeys::kLoginRecord, loginInfoToJson(info), ConfigKeys::kGroupUser);
}

bool parseLoginAnswer(const QString &json, LoginAnswer &answer)
{
    QJsonObject object;
    if (!parseObject(json, object))
        return false;
    readInt(object, "errorCode", answer.errorCode);
    readText(object, "errorMsg", answer.errorMsg);
    const QJsonValue list = object.value(QStringLiteral("data")).toObject().value(QStringLiteral("mqtt_list"));
    QVector<QString> brokers;
    if (list.isArray())
        jsonArrayToStringVector(list, brokers, QStringLiteral("mqtt_list"));
    answer.mqttList = QStringList(brokers.cbegin(), brokers.cend());
    return true;
}
