// Payload of a member entering (103) or leaving (104) the class, sent by the classroom container.
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct ProtocolEnterOrLeaveClass
{
    QString classid; // class id of the room
    QString source; // "12" student, "13" teacher
    QString clientVersion; // the program version
    int video_local_play_capability = 0; // 1 when the class plays teaching video locally
    int award_version = 0; // 3 from this program; 0 when a peer sends none
    int supportAnimation = 0; // 1: the sender can show H5 courseware

    PELTO_PAYLOAD_FIELDS(ProtocolEnterOrLeaveClass, field("classid", &ProtocolEnterOrLeaveClass::classid),
        field("source", &ProtocolEnterOrLeaveClass::source),
        field("clientVersion", &ProtocolEnterOrLeaveClass::clientVersion),
        field("video_local_play_capability", &ProtocolEnterOrLeaveClass::video_local_play_capability),
        field("award_version", &ProtocolEnterOrLeaveClass::award_version),
        field("supportAnimation", &ProtocolEnterOrLeaveClass::supportAnimation))
};

Q_DECLARE_METATYPE(ProtocolEnterOrLeaveClass)
