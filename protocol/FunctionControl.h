// Payload that allows or forbids class functions for one student (402).
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct FunctionControl
{
    // The function bits of `type`, shared with the class windows, the tiles and the roster.
    enum Function
    {
        kDraw = 1, // drawing on the board
        kMicrophone = 8,
        kCameraVideo = 16, // sending camera video
        kTurnPage = 32,
        kClickCourseware = 64, // operating the H5 courseware by clicking
    };

    QString classid;
    int type = 0; // a set of Function bits
    QString uid; // the student the command is for
    int enabled = 0; // 1 allow the functions in type, 0 forbid them

    PELTO_PAYLOAD_FIELDS(FunctionControl, field("classid", &FunctionControl::classid),
        field("type", &FunctionControl::type), field("uid", &FunctionControl::uid),
        field("enabled", &FunctionControl::enabled))
};

Q_DECLARE_METATYPE(FunctionControl)
