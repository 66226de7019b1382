// Payload of an award given in award mode (405).
#pragma once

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

    QJsonObject toJson() const;
    static void fromJson(const QJsonValue &value, PrizeModelAwardControl &data);
};

Q_DECLARE_METATYPE(PrizeModelAwardControl)
