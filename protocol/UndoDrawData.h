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
    // The serials of the sender's units the undo took back, as serial ranges (UnitId); absent from members that
    // do not name their units, and then the receiver takes back the sender's last stroke.
    QString units {};

    PELTO_PAYLOAD_FIELDS(UndoDrawData, field("classid", &UndoDrawData::classid), field("toPage", &UndoDrawData::toPage),
        optionalText("units", &UndoDrawData::units))
};

Q_DECLARE_METATYPE(UndoDrawData)
