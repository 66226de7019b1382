// Payload that sets one member's video profile (606).
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct SetVideoProfileMsg
{
    QString classid;
    QString uid; // the member addressed
    int video_profile = 0; // the profile number to apply

    QJsonObject toJson() const;
    static void fromJson(const QJsonValue &value, SetVideoProfileMsg &data);
};

Q_DECLARE_METATYPE(SetVideoProfileMsg)
