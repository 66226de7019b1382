// Payload of a whiteboard page turn (301).
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct TurnToPageData
{
    QString classid;
    QString mtlid; // material id
    int prePage = 0; // 0 from every sender of this program
    int toPage = 0; // the 1-based page shown after the turn

    PELTO_PAYLOAD_FIELDS(TurnToPageData, field("classid", &TurnToPageData::classid),
        field("mtlid", &TurnToPageData::mtlid), field("prePage", &TurnToPageData::prePage),
        field("toPage", &TurnToPageData::toPage))
};

Q_DECLARE_METATYPE(TurnToPageData)
