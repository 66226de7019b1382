// Payload of the teacher's desktop sharing state (401).
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct SharingDesktop
{
    int type = 0; // what is shared: 0 the teacher's screen
    int status = 0; // 1 sharing, 0 stopped
    QString classid;
    int width = 0; // captured width in pixels, 0 when stopped
    int height = 0; // captured height in pixels, 0 when stopped

    PELTO_PAYLOAD_FIELDS(SharingDesktop, field("type", &SharingDesktop::type), field("status", &SharingDesktop::status),
        field("classid", &SharingDesktop::classid), field("width", &SharingDesktop::width),
        field("height", &SharingDesktop::height))
};

Q_DECLARE_METATYPE(SharingDesktop)
