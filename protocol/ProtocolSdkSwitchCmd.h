// Payload of the command that moves the class to another real-time engine (682).
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct ProtocolSdkSwitchCmd
{
    int sdk_type = -1; // 1, 4 or 5; any other value names no valid engine
    QString class_id;
    QString uuid; // id of this command, echoed in the reply
    QString class_begin_time;

    QJsonObject toJson() const;
    static void fromJson(const QJsonValue &value, ProtocolSdkSwitchCmd &data);
};

Q_DECLARE_METATYPE(ProtocolSdkSwitchCmd)
