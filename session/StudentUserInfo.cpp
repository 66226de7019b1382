/*
 * Copies the login answer's values into a StudentUserInfo through one RecordReader, field by
 * field, with the JSON keys spelled like the members.
 */
#include "session/StudentUserInfo.h"

#include "core/RecordReaders.h"

void fromJsonStudentUserInfo(const QJsonValue &value, StudentUserInfo &info)
{
    RecordReader in(value, QStringLiteral("StudentUserInfo"));
    in.read("id", info.id);
    in.read("nickname", info.nickname);
    in.read("skype", info.skype);
    in.read("qq", info.qq);
    in.read("mobile", info.mobile);
    in.read("email", info.email);
    in.read("avatar", info.avatar);
    in.read("source", info.source);
    in.read("sdk_type", info.sdk_type);
}
