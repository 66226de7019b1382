/*
 * Converts the answer to an engine switch command to and from JSON.
 */
#include "protocol/ProtocolSdkSwitchReply.h"

#include "core/RecordReaders.h"

QJsonObject ProtocolSdkSwitchReply::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("sdk_type"), sdk_type);
    object.insert(QStringLiteral("class_id"), class_id);
    object.insert(QStringLiteral("uuid"), uuid);
    // The member starts at 0, which reports success, so a sender that did not switch has to set 1
    // before writing.
    object.insert(QStringLiteral("result"), result);
    return object;
}

void ProtocolSdkSwitchReply::fromJson(const QJsonValue &value, ProtocolSdkSwitchReply &data)
{
    RecordReader in(value, QStringLiteral("ProtocolSdkSwitchReply"));
    in.read("sdk_type", data.sdk_type);
    in.read("class_id", data.class_id);
    in.read("uuid", data.uuid);
    in.read("result", data.result);
}
