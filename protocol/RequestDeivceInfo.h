// Payload asking one member for its device lists (603).
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct RequestDeivceInfo
{
    QString classid;
    QString uid; // the member whose devices are asked for

    QJsonObject toJson() const;
    static void fromJson(const QJsonValue &value, RequestDeivceInfo &data);
};

Q_DECLARE_METATYPE(RequestDeivceInfo)
