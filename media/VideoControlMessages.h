// The class video's control messages (classroom message 501): their names in logs, their log text,
// building and sending one, and the "play_video" event of each step.
#pragma once

#include "net/ClassInfoEntity.h"
#include "protocol/ProtocolVideoControl.h"

#include <QString>

class ClassOutbox;

class VideoControlMessages
{
public:
    enum Type : int
    {
        VIDEO_PLAY = 1,
        VIDEO_PAUSE = 2,
        VIDEO_RESUME = 3,
        VIDEO_FINISHED = 4,
        VIDEO_INIT = 5,
        VIDEO_STUDENT_READY = 6,
    };
    static constexpr int kPlayVideoEventId = 263;

    // "VIDEO_PLAY" … "VIDEO_STUDENT_READY", "unknown" for any other value.
    static QString typeName(int type);
    // "video_protocol:type:%1, classId:%2, mid:%3, videoid:%4, video:%5, voice:%6, name:%7".
    static QString toString(const ProtocolVideoControl &protocol);
    static ProtocolVideoControl make(int type, const ClassInfoEntity &classInfo, const VideoMaterial &material);
    // Sends to the whole class through the class's outbox and logs "sendVideoControlProtocol:%s"; nothing
    // goes out without an outbox.
    static void send(const ClassOutbox *outbox, const ProtocolVideoControl &protocol);
    // Event 263 "play_video": room, operation, file_path, in this order.
    static void writePlayVideoEvent(const QString &room, int operation, const QString &filePath);
};
