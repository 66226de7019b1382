#include "protocol/ImMsg.h"

#include "core/LogMask.h"

#include <QDebug>

namespace ImMsgParsing {

bool parseObject(const QString &text, QJsonObject &object)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qCritical().noquote() << QString::asprintf(
            "parse json error:%d, json:%s", int(error.error), maskSecrets(text).toUtf8().constData());
        return false;
    }
    object = document.object();
    return true;
}

} // namespace ImMsgParsing
