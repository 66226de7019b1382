// Payload of the presence messages: joined the class topic (111) and the reply to it (113).
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct JoinChannelEntity
{
    QString classid;
    int supportAnimation = 0;
    int award_version = 2; // peers that send none speak award version 2

    QJsonObject toJson() const;
    static void fromJson(const QJsonValue &value, JoinChannelEntity &entity);
};

Q_DECLARE_METATYPE(JoinChannelEntity)
