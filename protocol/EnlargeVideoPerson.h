// Payload that enlarges the teacher's video or returns it (411).
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct EnlargeVideoPerson
{
    QString class_id;
    int zoom_in = 0; // 1 enlarged, 0 normal size

    QJsonObject toJson() const;
    static void fromJson(const QJsonValue &value, EnlargeVideoPerson &data);
};

Q_DECLARE_METATYPE(EnlargeVideoPerson)
