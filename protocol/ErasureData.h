// Payload that erases the sender's marks on a whiteboard page (303).
#pragma once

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

    QJsonObject toJson() const;
    static void fromJson(const QJsonValue &value, ErasureData &data);
};

Q_DECLARE_METATYPE(ErasureData)
