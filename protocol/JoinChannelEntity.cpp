/*
 * Converts a presence announcement to a JSON object and back, with the sender's animation support
 * and award version beside the class id.
 */
#include "protocol/JoinChannelEntity.h"

#include "core/RecordReaders.h"

QJsonObject JoinChannelEntity::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("classid"), classid);
    object.insert(QStringLiteral("supportAnimation"), supportAnimation);
    object.insert(QStringLiteral("award_version"), award_version);
    return object;
}

void JoinChannelEntity::fromJson(const QJsonValue &value, JoinChannelEntity &entity)
{
    RecordReader in(value, QStringLiteral("JoinChannelEntity"));
    in.read("classid", entity.classid);
    in.read("supportAnimation", entity.supportAnimation);
    // The default of 2 stands in for peers that omit this key, so pass in a new entity; a reused
    // one may still hold another peer's version.
    in.read("award_version", entity.award_version);
}
