/*
 * Converts the enter and leave payload to and from JSON; both directions have to use the same six
 * key names.
 */
#include "protocol/ProtocolEnterOrLeaveClass.h"

#include "core/RecordReaders.h"

QJsonObject ProtocolEnterOrLeaveClass::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("classid"), classid);
    object.insert(QStringLiteral("source"), source);
    object.insert(QStringLiteral("clientVersion"), clientVersion);
    // MsgPacker's envelope setting uses this same key name but starts at 1, while this member
    // starts at 0, so the sender has to fill it in separately.
    object.insert(QStringLiteral("video_local_play_capability"), video_local_play_capability);
    object.insert(QStringLiteral("award_version"), award_version);
    object.insert(QStringLiteral("supportAnimation"), supportAnimation);
    return object;
}

void ProtocolEnterOrLeaveClass::fromJson(const QJsonValue &value, ProtocolEnterOrLeaveClass &data)
{
    RecordReader in(value, QStringLiteral("ProtocolEnterOrLeaveClass"));
    in.read("classid", data.classid);
    in.read("source", data.source);
    in.read("clientVersion", data.clientVersion);
    in.read("video_local_play_capability", data.video_local_play_capability);
    in.read("award_version", data.award_version);
    in.read("supportAnimation", data.supportAnimation);
}
