// Payload of a member turning its own camera video off or on (684).
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct ProtocolUserVideoMuted
{
    int mute = 0; // 1 off, 0 on again
    QString class_id;

    QJsonObject toJson() const;
    static void fromJson(const QJsonValue &value, ProtocolUserVideoMuted &data);
};

Q_DECLARE_METATYPE(ProtocolUserVideoMuted)
