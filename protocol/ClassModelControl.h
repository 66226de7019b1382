// Payload of a class mode switch (410).
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct ClassModelControl
{
    int type = 0; // 0 normal class ("ClassMode"), 1 award mode ("PrizeMode")
    QString classid;

    QJsonObject toJson() const;
    static void fromJson(const QJsonValue &value, ClassModelControl &data);
};

Q_DECLARE_METATYPE(ClassModelControl)
