// Payload of the teaching-video playback protocol (501).
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct ProtocolVideoControl
{
    int type = 0; // 1 play, 2 pause, 3 resume, 4 finished, 5 open, 6 the sending student is ready
    QString classid;
    QString mid; // lesson material id
    QString videoid; // id of the video material
    QString video; // video address
    QString voice; // separate audio track address
    QString name; // name of the video material

    PELTO_PAYLOAD_FIELDS(ProtocolVideoControl, field("type", &ProtocolVideoControl::type),
        field("classid", &ProtocolVideoControl::classid), field("mid", &ProtocolVideoControl::mid),
        field("videoid", &ProtocolVideoControl::videoid), field("video", &ProtocolVideoControl::video),
        field("voice", &ProtocolVideoControl::voice), field("name", &ProtocolVideoControl::name))
};

Q_DECLARE_METATYPE(ProtocolVideoControl)
