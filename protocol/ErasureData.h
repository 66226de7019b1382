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

    PELTO_PAYLOAD_FIELDS(ErasureData, field("classid", &ErasureData::classid), field("mtlid", &ErasureData::mtlid),
        field("toPage", &ErasureData::toPage), field("rect", &ErasureData::rect))
};

Q_DECLARE_METATYPE(ErasureData)
