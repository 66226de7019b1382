// Payload that removes the receiving user from a class (130); only the service sends it.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct ClassKickOut
{
    QString class_id; // the class the user is removed from

    QJsonObject toJson() const;
    static void fromJson(const QJsonValue &value, ClassKickOut &data);
};

Q_DECLARE_METATYPE(ClassKickOut)
