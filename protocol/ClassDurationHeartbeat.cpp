#include "protocol/ClassDurationHeartbeat.h"

QJsonObject ClassDurationHeartbeat::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("user_id"), user_id);
    object.insert(QStringLiteral("class_id"), class_id);
    object.insert(QStringLiteral("timestamp"), timestamp);
    object.insert(QStringLiteral("source"), source);
    object.insert(QStringLiteral("duration"), duration);
    return object;
}
