// Payload that undoes the sender's last mark on a whiteboard page (306).
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct UndoDrawData
{
    QString classid;
    int toPage = 0; // 1-based

    PELTO_PAYLOAD_FIELDS(UndoDrawData, field("classid", &UndoDrawData::classid), field("toPage", &UndoDrawData::toPage))
};

Q_DECLARE_METATYPE(UndoDrawData)
