// Payload of the class-duration heartbeat (630) that reports how long a user has attended a class.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct ClassDurationHeartbeat
{
    QString user_id;
    QString class_id;
    QString timestamp; // server-aligned epoch milliseconds, in decimal
    QString source; // "12" student, "13" teacher
    int duration = 0; // seconds attended

    QJsonObject toJson() const;
    static void fromJson(const QJsonValue &value, ClassDurationHeartbeat &data);
};

Q_DECLARE_METATYPE(ClassDurationHeartbeat)
