// Payload of the presence message that says a member left the class topic (112, also the MQTT last will).
#pragma once

#include <QJsonObject>
#include <QString>

struct LeaveChannelEntity
{
    QString classid;

    QJsonObject toJson() const;
};
