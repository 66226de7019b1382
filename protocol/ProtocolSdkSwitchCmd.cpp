/*
 * Converts the engine switch command to and from a JSON object with four keys.
 */
#include "protocol/ProtocolSdkSwitchCmd.h"

#include "core/RecordReaders.h"

QJsonObject ProtocolSdkSwitchCmd::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("sdk_type"), sdk_type);
    object.insert(QStringLiteral("class_id"), class_id);
    object.insert(QStringLiteral("uuid"), uuid);
    object.insert(QStringLiteral("class_begin_time"), class_begin_time);
    return object;
}

// Nothing resets data before reading, so pass a fresh record, whose sdk_type of -1 names no valid
// engine.
void ProtocolSdkSwitchCmd::fromJson(const QJsonValue &value, ProtocolSdkSwitchCmd &data)
{
    RecordReader in(value, QStringLiteral("ProtocolSdkSwitchCmd"));
    in.read("sdk_type", data.sdk_type);
    in.read("class_id", data.class_id);
    in.read("uuid", data.uuid);
    in.read("class_begin_time", data.class_begin_time);
}
