/*
 * Builds, describes and sends the messages that control a class video, and records play-video
 * events. A caller gets a message from make and passes it to send, which logs it as text and hands
 * it to the class's outbox. The functions share no state, and send writes no event, so the caller
 * records one separately.
 */
#include "media/VideoControlMessages.h"

#include "core/EventRecord.h"
#include "protocol/dispatch/ClassOutbox.h"

QString VideoControlMessages::typeName(int type)
{
    // Indexed by type - 1.
    static const char *const kNames[]
        = {"VIDEO_PLAY", "VIDEO_PAUSE", "VIDEO_RESUME", "VIDEO_FINISHED", "VIDEO_INIT", "VIDEO_STUDENT_READY"};
    // The range check keeps the index inside kNames: VIDEO_PAUSE is 2 and reads index 1, while 0
    // or 7 gives "unknown".
    if (type >= VIDEO_PLAY && type <= VIDEO_STUDENT_READY)
        return QLatin1String(kNames[type - VIDEO_PLAY]);
    return QStringLiteral("unknown");
}

QString VideoControlMessages::toString(const ProtocolVideoControl &p)
{
    // One arg call with all the values replaces the markers in a single pass, so a "%1" inside a
    // video name stays plain text.
    return QStringLiteral("video_protocol:type:%1, classId:%2, mid:%3, videoid:%4, video:%5, voice:%6, name:%7")
        .arg(typeName(p.type), p.classid, p.mid, p.videoid, p.video, p.voice, p.name);
}

ProtocolVideoControl VideoControlMessages::make(
    int type, const ClassInfoEntity &classInfo, const VideoMaterial &material)
{
    ProtocolVideoControl p;
    p.type = type;
    p.classid = classInfo.class_id;
    p.mid = classInfo.material.mid;
    p.videoid = material.id;
    p.video = material.video;
    p.voice = material.voice;
    p.name = material.name;
    return p;
}

void VideoControlMessages::send(const ClassOutbox *outbox, const ProtocolVideoControl &protocol)
{
    qInfo("sendVideoControlProtocol:%s", qUtf8Printable(toString(protocol)));
    if (outbox == nullptr) {
        qWarning("sendVideoControlProtocol: no class to send to");
        return;
    }
    outbox->toClass(protocol, MessageType::VideoControl);
}

void VideoControlMessages::writePlayVideoEvent(const QString &room, int operation, const QString &filePath)
{
    EventRecord(kPlayVideoEventId, QStringLiteral("play_video"))
        .text(QStringLiteral("room"), room)
        .number(QStringLiteral("operation"), operation)
        .text(QStringLiteral("file_path"), filePath)
        .write();
}
