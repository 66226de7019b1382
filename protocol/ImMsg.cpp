/*
 * Guards and parses incoming message text. A size check can drop a text before any parsing;
 * parseMsg then tries the direct stroke reader and falls back to a full JSON parse, while
 * parseObject serves callers that want only the object and a log line on failure.
 */
#include "protocol/ImMsg.h"

#include "core/JsonText.h"
#include "core/LogMask.h"
#include "protocol/StrokeMessageReader.h"

#include <QDebug>

namespace ImMsgParsing {

bool acceptsSize(qint64 size, const char *transport)
{
    // The limit itself is accepted: 262144 passes, 262145 is logged and dropped.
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
        // Only a masked excerpt of the text reaches the log. The temporary UTF-8 copy lives until
        // the whole statement ends, so its pointer stays valid while the line is formatted.
        qCritical().noquote() << QString::asprintf(
            "parse json error:%d, json:%s", int(error.error), maskedExcerpt(text).toUtf8().constData());
        return false;
    }
    // Assigned only after a successful parse, so on failure the caller's object keeps its old
    // content.
    object = document.object();
    return true;
}

ParsedMsg parseMsg(const QString &text)
{
    ParsedMsg parsed;
    DrawUnitEntity stroke;
    // When this succeeds, the object stays empty and the error stays 0, so a receiver has to look
    // at the stroke before the object.
    if (StrokeMessageReader::read(text, parsed.header, stroke)) {
        parsed.stroke = std::move(stroke);
        return parsed;
    }
    // The failed stroke read was given this header to fill; the reset keeps anything it left from
    // mixing with the JSON path or surviving a parse error.
    parsed.header = ImMsgHeader();
    QJsonParseError error;
    const QJsonDocument document = parseJsonText(text.toUtf8(), &error);
    parsed.error = int(error.error);
    if (error.error == QJsonParseError::NoError) {
        parsed.object = document.object();
        ImMsgHeader::fromJson(parsed.object, parsed.header);
    }
    return parsed;
}

} // namespace ImMsgParsing
