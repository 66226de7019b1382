/*
 * Converts a helpdesk report to a JSON object and back. Plain values are handled directly, while
 * the three lists go through the helpers for records, integers and texts, so a change to an
 * element's format belongs in its record or helper.
 */
#include "protocol/HelpdeskTeacherEntiry.h"

#include "core/RecordReaders.h"
#include "protocol/PayloadReaders.h"

QJsonObject HelpdeskTeacherEntiry::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("classid"), classid);
    object.insert(QStringLiteral("users"), PayloadReaders::recordsToJsonArray(users));
    object.insert(QStringLiteral("issueTags"), PayloadReaders::toJsonArray(issueTags));
    object.insert(QStringLiteral("description"), description);
    object.insert(QStringLiteral("descriptionImages"), PayloadReaders::toJsonArray(descriptionImages));
    object.insert(QStringLiteral("version"), version);
    return object;
}

void HelpdeskTeacherEntiry::fromJson(const QJsonValue &value, HelpdeskTeacherEntiry &data)
{
    RecordReader in(value, QStringLiteral("HelpdeskTeacherEntiry"));
    in.read("classid", data.classid);
    // The reader for one user is passed in as a function, so the keys of a list entry are defined
    // by HelpdeskUser alone.
    PayloadReaders::readRecordList(in, "users", data.users, &HelpdeskUser::fromJson);
    // The length limit is given explicitly here, unlike the point and rectangle lists of the board
    // payloads, which are read without that argument.
    PayloadReaders::readIntList(in, "issueTags", data.issueTags, PayloadReaders::kMaxListLength);
    in.read("description", data.description);
    PayloadReaders::readTextList(in, "descriptionImages", data.descriptionImages);
    in.read("version", data.version);
}
