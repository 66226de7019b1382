// Payload that erases the sender's marks on a whiteboard page (303).
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>
#include <QVector>

struct ErasureData
{
    QString classid;
    QString mtlid; // material id
    int toPage = 0; // 1-based
    QVector<int> rect; // sent empty; no receiver reads it
    // The units the erase took away, per author as serial ranges (UnitId), so that a board that gets one of them
    // later (a catch-up, a member sending it again) knows it was removed; absent from members that do not name
    // their units.
    QString removed {};
    // A board's exchange about a page between the class's teacher and one member, instead of an erase
    // (BoardManifest): what the teacher's page holds and what the class removed there, or the member's answer.
    // A member that does not know it erases the page, as a catch-up always did.
    QString manifest {};

    PELTO_PAYLOAD_FIELDS(ErasureData, field("classid", &ErasureData::classid), field("mtlid", &ErasureData::mtlid),
        field("toPage", &ErasureData::toPage), field("rect", &ErasureData::rect),
        optionalText("removed", &ErasureData::removed), optionalText("manifest", &ErasureData::manifest))
};

Q_DECLARE_METATYPE(ErasureData)
