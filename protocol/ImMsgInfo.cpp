/*
 * Fills an info record from the envelope keys, looked up at the top level of the given value and
 * not under "data".
 */
#include "protocol/ImMsgInfo.h"

#include "net/RecordReaders.h"

void ImMsgInfo::fromJson(const QJsonValue &value, ImMsgInfo &info)
{
    RecordReader in(value, QStringLiteral("ImMsgInfo"));
    in.read("version", info.version);
    in.read("sequence", info.sequence);
    in.read("type", info.type);
    in.read("src", info.src);
    in.read("sender", info.sender);
    in.read("uuid", info.uuid);
    in.read("video_local_play_capability", info.video_local_play_capability);
}
