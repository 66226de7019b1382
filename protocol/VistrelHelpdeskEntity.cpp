/*
 * Converts a helpdesk status update to and from JSON. The keys "issue_tag" and "user_id" keep
 * their underscores on the wire, and both functions must agree on them. status and issue_tag
 * travel as bare numbers, with no check here against known values.
 */
#include "protocol/VistrelHelpdeskEntity.h"

#include "core/RecordReaders.h"

QJsonObject VistrelHelpdeskEntity::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("classid"), classid);
    object.insert(QStringLiteral("status"), status);
    object.insert(QStringLiteral("issue_tag"), issue_tag);
    object.insert(QStringLiteral("user_id"), user_id);
    object.insert(QStringLiteral("description"), description);
    return object;
}

void VistrelHelpdeskEntity::fromJson(const QJsonValue &value, VistrelHelpdeskEntity &data)
{
    RecordReader in(value, QStringLiteral("VistrelHelpdeskEntity"));
    in.read("classid", data.classid);
    in.read("status", data.status);
    in.read("issue_tag", data.issue_tag);
    in.read("user_id", data.user_id);
    in.read("description", data.description);
}
