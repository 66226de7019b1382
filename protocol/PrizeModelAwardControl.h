// Payload of an award given in award mode (405).
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>
#include <QVector>

struct PrizeModelAwardControl
{
    QString classid;
    QString tid; // the teacher's uid
    QVector<QString> sids; // the awarded students, in order
    int awardid = 0; // the award (gift) id

    PELTO_PAYLOAD_FIELDS(PrizeModelAwardControl, field("classid", &PrizeModelAwardControl::classid),
        field("tid", &PrizeModelAwardControl::tid), field("sids", &PrizeModelAwardControl::sids),
        field("awardid", &PrizeModelAwardControl::awardid))
};

Q_DECLARE_METATYPE(PrizeModelAwardControl)
