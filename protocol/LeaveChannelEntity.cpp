/*
 * Writes just the class id; the envelope's sender tells who left.
 */
#include "protocol/LeaveChannelEntity.h"

QJsonObject LeaveChannelEntity::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("classid"), classid);
    return object;
}
