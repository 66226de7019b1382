#include "media/VideoControlMessages.h"

#include "core/EventRecord.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "session/GlobalCurrentUser.h"

QString VideoControlMessages::typeName(int type)
{
    switch (type) {
    case VIDEO_PLAY:
        return QStringLiteral("VIDEO_PLAY");
    case VIDEO_PAUSE:
        return QStringLiteral("VIDEO_PAUSE");
    case VIDEO_RESUME:
        return QStringLiteral("VIDEO_RESUME");
    case VIDEO_FINISHED:
        return QStringLiteral("VIDEO_FINISHED");
    case VIDEO_INIT:
        return QStringLiteral("VIDEO_INIT");
    case VIDEO_STUDENT_READY:
        return QStringLiteral("VIDEO_STUDENT_READY");
    default:
        return QStringLiteral("unknown");
    }
}

QString VideoControlMessages::toString(const ProtocolVideoControl &p)
{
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

void VideoControlMessages::send(const ProtocolVideoControl &protocol)
{
    qInfo("sendVideoControlProtocol:%s", qUtf8Printable(toString(protocol)));
    SendAndReceiveMsg::instance()->sendChannelMsg(protocol, kMessageType, GlobalCurrentUser::uid());
}

void VideoControlMessages::writePlayVideoEvent(const QString &room, int operation, const QString &filePath)
{
    EventRecord(kPlayVideoEventId, QStringLiteral("play_video"))
        .text(QStringLiteral("room"), room)
        .number(QStringLiteral("operation"), operation)
        .text(QStringLiteral("file_path"), filePath)
        .write();
}
