#include "protocol/ImMsg.h"

#include "core/JsonText.h"
#include "core/LogMask.h"

#include <QDebug>

namespace ImMsgParsing {

bool acceptsSize(qint64 size, const char *transport)
{
    if (size <= kMaxMessageSize)
        return true;
    qWarning("%s message of %lld bytes dropped, longer than the limit of %d.", transport, size, kMaxMessageSize);
    return false;
}

bool parseObject(const QString &text, QJsonObject &object)
{
    QJsonParseError error;
    const QJsonDocument document = parseJsonText(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qCritical().noquote() << QString::asprintf(
            "parse json error:%d, json:%s", int(error.error), maskSecrets(text).toUtf8().constData());
        return false;
    }
    object = document.object();
    return true;
}

bool parseObjectQuietly(const QString &text, QJsonObject &object, int *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = parseJsonText(text.toUtf8(), &parseError);
    *error = int(parseError.error);
    if (parseError.error != QJsonParseError::NoError)
        return false;
    object = document.object();
    return true;
}

} // namespace ImMsgParsing
