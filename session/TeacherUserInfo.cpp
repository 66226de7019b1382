/*
 * Fills a TeacherUserInfo key by key through one RecordReader; unlike the student's reader, it
 * takes no mobile number.
 */
#include "session/TeacherUserInfo.h"

#include "core/RecordReaders.h"

void fromJsonTeacherUserInfo(const QJsonValue &value, TeacherUserInfo &info)
{
    RecordReader in(value, QStringLiteral("TeacherUserInfo"));
    in.read("id", info.id);
    in.read("nickname", info.nickname);
    in.read("skype", info.skype);
    in.read("qq", info.qq);
    in.read("email", info.email);
    in.read("avatar", info.avatar);
    in.read("source", info.source);
    in.read("sdk_type", info.sdk_type);
}
