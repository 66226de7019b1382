/*
 * Reads a login answer from JSON text into a LoginAnswer. parseLoginAnswer first demands a JSON
 * object, then loginAnswerOf picks the fields out with readers that accept numbers and texts
 * alike. A key that is missing or of another type leaves its field as it was.
 */
#include "session/LoginAnswer.h"

#include "core/JsonStringVector.h"
#include "core/JsonText.h"
#include "core/LogMask.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

namespace LoginJson {

bool parseObject(const QString &json, QJsonObject &object)
{
    QJsonParseError error {};
    const QJsonDocument doc = parseJsonText(json.toUtf8(), &error);
    // A valid JSON array fails here too, logged with error 0.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        // A login answer or record may carry secrets: the text is logged masked.
        qCritical("parse json error:%d, json:%s", static_cast<int>(error.error), qUtf8Printable(maskSecrets(json)));
        return false;
    }
    object = doc.object();
    return true;
}

void readText(const QJsonObject &object, const char *key, QString &field)
{
    // With 17 digits a long id stays whole: 1234567890123 does not become 1.23457e+12.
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
        // " 12 " reads as 12, while "12a" leaves the field alone.
        const int number = value.toString().trimmed().toInt(&ok);
        if (ok)
            field = number;
    }
}

} // namespace LoginJson

LoginAnswer loginAnswerOf(const QJsonObject &object)
{
    LoginAnswer answer;
    LoginJson::readInt(object, "errorCode", answer.errorCode);
    LoginJson::readText(object, "errorMsg", answer.errorMsg);
    // Without "data" the chain yields an undefined value, so the broker list stays empty.
    const QJsonValue list = object.value(QStringLiteral("data")).toObject().value(QStringLiteral("mqtt_list"));
    QVector<QString> brokers;
    if (list.isArray())
        jsonArrayToStringVector(list, brokers, QStringLiteral("mqtt_list"));
    answer.mqttList = QStringList(brokers.cbegin(), brokers.cend());
    return answer;
}

bool parseLoginAnswer(const QString &json, LoginAnswer &answer)
{
    QJsonObject object;
    if (!LoginJson::parseObject(json, object))
        return false;
    // Assigned after parsing succeeds, so a failure leaves the caller's answer untouched.
    answer = loginAnswerOf(object);
    return true;
}
