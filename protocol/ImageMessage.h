// Payload of a chat picture to the whole class (2); only received by this program.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct ImageMessage
{
    QString nickname;
    QString classid;
    QString type; // file suffix such as ".png"
    QString url;
    QString md5; // kept as read; unused here
    QString backurl; // kept as read; unused here
    QString to; // kept as read; unused here

    QJsonObject toJson() const;
    static void fromJson(const QJsonValue &value, ImageMessage &message);
};

Q_DECLARE_METATYPE(ImageMessage)
