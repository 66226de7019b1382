/*
 * Converts the teaching-video playback message to and from a JSON object of seven keys.
 */
#include "protocol/ProtocolVideoControl.h"

#include "core/RecordReaders.h"

QJsonObject ProtocolVideoControl::toJson() const
{
    QJsonObject object;
    // The member starts at 0, which is none of the listed actions 1 to 6, so the sender has to
    // choose one.
    object.insert(QStringLiteral("type"), type);
    object.insert(QStringLiteral("classid"), classid);
    object.insert(QStringLiteral("mid"), mid);
    object.insert(QStringLiteral("videoid"), videoid);
    object.insert(QStringLiteral("video"), video);
    // Written even when empty, so the key is present for every action.
    object.insert(QStringLiteral("voice"), voice);
    object.insert(QStringLiteral("name"), name);
    return object;
}

void ProtocolVideoControl::fromJson(const QJsonValue &value, ProtocolVideoControl &data)
{
    RecordReader in(value, QStringLiteral("ProtocolVideoControl"));
    in.read("type", data.type);
    in.read("classid", data.classid);
    in.read("mid", data.mid);
    in.read("videoid", data.videoid);
    in.read("video", data.video);
    in.read("voice", data.voice);
    in.read("name", data.name);
}
