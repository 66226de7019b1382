#include "net/BaseEntity.h"

#include "app/LogMask.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>
#include <limits>

QString BaseEntity::toString() const
{
    return QStringLiteral("errorCode:%1, errorMsg:%2").arg(errorCode).arg(errorMsg);
}

char *toString(const BaseEntity &entity)
{
    return qstrdup(entity.toString().toUtf8().constData());
}

bool parseBaseEntity(const QString &json, BaseEntity &entity)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qCritical("parse json error:%d, json:%s", int(error.error), qUtf8Printable(maskSecrets(json)));
        return false;
    }
    const QJsonObject object = doc.object();
    fromJsonInt(object.value(QStringLiteral("errorCode")), entity.errorCode);
    fromJsonString(object.value(QStringLiteral("errorMsg")), entity.errorMsg);
    return true;
}

namespace {

bool isWholeIntNumber(double d)
{
    return std::isfinite(d) && std::floor(d) == d && d >= double(std::numeric_limits<int>::min())
        && d <= double(std::numeric_limits<int>::max());
}

} // namespace

void fromJsonInt(const QJsonValue &value, int &target)
{
    if (value.isUndefined())
        return;
    if (value.isDouble()) {
        const double d = value.toDouble();
        target = isWholeIntNumber(d) ? int(d) : 0;
        return;
    }
    if (value.isString()) {
        bool ok = false;
        const int parsed = value.toString().toInt(&ok, 10);
        target = ok ? parsed : 0;
        return;
    }
    target = 0;
}

void fromJsonDouble(const QJsonValue &value, double &target)
{
    if (value.isUndefined())
        return;
    target = value.isDouble() ? value.toDouble() : 0.0;
}

void fromJsonString(const QJsonValue &value, QString &target)
{
    if (value.isUndefined())
        return;
    if (value.isString()) {
        target = value.toString();
        return;
    }
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (std::isfinite(d) && std::floor(d) == d && d >= -9.2e18 && d <= 9.2e18)
            target = QString::number(qint64(d));
        else
            target = QStringLiteral("0");
        return;
    }
    target.clear();
}

void fromJsonBool(const QJsonValue &value, bool &target)
{
    if (value.isUndefined())
        return;
    target = value.isBool() ? value.toBool() : false;
}
