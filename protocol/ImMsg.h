// One whole classroom message in memory: the envelope fields and the payload record of its type.
#pragma once

#include "protocol/DrawUnitEntity.h"
#include "protocol/ImMsgHeader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMetaType>
#include <QString>

#include <optional>

namespace ImMsgParsing {
// The longest message text accepted from any transport, in bytes of UTF-8 (or characters of a text already
// decoded). The longest real messages, a stroke's points or a chat line, stay below a few tens of KB; anything
// longer is dropped before it is parsed, so one sender cannot make every member's program parse megabytes.
constexpr int kMaxMessageSize = 256 * 1024;
// Whether a text of this size is accepted; logs the warning line and answers false when it is not.
bool acceptsSize(qint64 size, const char *transport);
// Parses a message text; on failure logs the critical parse line and answers false. A top level that is not an
// object reads as an empty object.
bool parseObject(const QString &text, QJsonObject &object);

// A received message as read once: the transport that looks at its envelope and the dispatcher that reads it whole
// share one parse.
struct ParsedMsg
{
    QJsonObject object; // empty when the text is not a JSON object, or when stroke holds its payload
    ImMsgHeader header; // numbers 0 and texts empty when the text does not parse
    int error = 0; // the parser's error number, 0 when it parsed
    // A whole stroke read straight from the text (see StrokeMessageReader), without a JSON object.
    std::optional<DrawUnitEntity> stroke;
};
// Parses the text and reads its envelope, without a log line. A transport that reads the envelope itself hands this
// parse on with the text, so the dispatcher does not read it again.
ParsedMsg parseMsg(const QString &text);
} // namespace ImMsgParsing

// Travels as a signal argument from a transport to the dispatcher.
Q_DECLARE_METATYPE(ImMsgParsing::ParsedMsg)

// T is a payload record with toJson() and a static fromJson(const QJsonValue &, T &).
template<typename T> struct ImMsg : ImMsgHeader
{
    T data {};

    QJsonObject toJson() const
    {
        QJsonObject object = ImMsgHeader::toJson();
        object.insert(QStringLiteral("data"), data.toJson());
        return object;
    }

    // The envelope keys, then the payload from "data"; a text without "data" keeps the payload's defaults.
    static void fromJson(const QJsonValue &value, ImMsg &msg)
    {
        ImMsgHeader::fromJson(value, msg);
        const QJsonValue data = value.toObject().value(QLatin1String("data"));
        if (!data.isUndefined())
            T::fromJson(data, msg.data);
    }

    // Parses the text itself; a text that is not JSON is logged and leaves the message as it was.
    static bool fromJsonString(const QString &text, ImMsg &msg)
    {
        QJsonObject object;
        if (!ImMsgParsing::parseObject(text, object))
            return false;
        fromJson(object, msg);
        return true;
    }
};
