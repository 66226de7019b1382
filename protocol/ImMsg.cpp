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

ParsedMsg parseMsg(const QString &text)
{
    struct Last
    {
        QString text;
        ParsedMsg parsed;
    };
    thread_local Last last;
    // A copy shares the text's data, and the kept copy keeps that data from being freed or changed in place: the
    // same data is the same text.
    if (!last.text.isNull() && last.text.isSharedWith(text))
        return last.parsed;
    ParsedMsg parsed;
    QJsonParseError error;
    const QJsonDocument document = parseJsonText(text.toUtf8(), &error);
    parsed.error = int(error.error);
    if (error.error == QJsonParseError::NoError) {
        parsed.object = document.object();
        ImMsgHeader::fromJson(parsed.object, parsed.header);
    }
    last = Last {text, parsed};
    return parsed;
}

} // namespace ImMsgParsing
