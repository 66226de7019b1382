/*
 * Converts the camera on or off notice to and from JSON.
 */
#include "protocol/ProtocolUserVideoMuted.h"

#include "core/RecordReaders.h"

QJsonObject ProtocolUserVideoMuted::toJson() const
{
    QJsonObject object;
    // Written as the number 1 or 0, not as a JSON true or false.
    object.insert(QStringLiteral("mute"), mute);
    object.insert(QStringLiteral("class_id"), class_id);
    return object;
}

void ProtocolUserVideoMuted::fromJson(const QJsonValue &value, ProtocolUserVideoMuted &data)
{
    RecordReader in(value, QStringLiteral("ProtocolUserVideoMuted"));
    in.read("mute", data.mute);
    in.read("class_id", data.class_id);
}
