/*
 * Reads the error code and message of a REST answer and formats them as text. parseBaseEntity
 * parses the answer and passes single values to the fromJson readers, which forward to
 * RecordReaders.
 */
#include "net/BaseEntity.h"

#include "core/JsonText.h"
#include "core/LogMask.h"
#include "core/RecordReaders.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

QString BaseEntity::toString() const
{
    return QStringLiteral("errorCode:%1, errorMsg:%2").arg(errorCode).arg(errorMsg);
}

char *toString(const BaseEntity &entity)
{
    // qstrdup allocates with new[], so the caller owns the text and must free it with delete[].
    return qstrdup(entity.toString().toUtf8().constData());
}

bool parseBaseEntity(const QString &json, BaseEntity &entity)
{
    QJsonParseError error;
    const QJsonDocument doc = parseJsonText(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qCritical("parse json error:%d, json:%s", int(error.error), qUtf8Printable(maskSecrets(json)));
        return false;
    }
    // Valid JSON that is not an object, such as an array, gives an empty object: entity keeps its
    // values and the result is still true.
    const QJsonObject object = doc.object();
    fromJsonInt(object.value(QStringLiteral("errorCode")), entity.errorCode);
    fromJsonString(object.value(QStringLiteral("errorMsg")), entity.errorMsg);
    return true;
}

// One set of value rules serves the envelope and every response record.
void fromJsonInt(const QJsonValue &value, int &target)
{
    RecordReaders::readValue(value, target);
}

void fromJsonDouble(const QJsonValue &value, double &target)
{
    RecordReaders::readValue(value, target);
}

void fromJsonString(const QJsonValue &value, QString &target)
{
    RecordReaders::readValue(value, target);
}

void fromJsonBool(const QJsonValue &value, bool &target)
{
    RecordReaders::readValue(value, target);
}
