// Payload that allows or forbids class functions for one student (402).
#pragma once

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

    QJsonObject toJson() const;
    static void fromJson(const QJsonValue &value, FunctionControl &data);
};

Q_DECLARE_METATYPE(FunctionControl)
