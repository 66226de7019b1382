/*
 * Fills a student's record from JSON, each key going to the field of the same name.
 */
#include "app/StudentUserInfo.h"

#include "app/UserInfoFields.h"

void fromJsonStudentUserInfo(const QJsonValue &value, StudentUserInfo &info)
{
    using namespace userinfo_detail;
    // A value that is not an object turns into an empty one here, so each reader below gets an
    // undefined value.
    const QJsonObject object = value.toObject();
    readText(object, QStringLiteral("id"), info.id);
    readText(object, QStringLiteral("nickname"), info.nickname);
    readText(object, QStringLiteral("skype"), info.skype);
    readText(object, QStringLiteral("qq"), info.qq);
    readText(object, QStringLiteral("mobile"), info.mobile);
    readText(object, QStringLiteral("email"), info.email);
    readText(object, QStringLiteral("avatar"), info.avatar);
    readText(object, QStringLiteral("source"), info.source);
    readInt(object, QStringLiteral("sdk_type"), info.sdk_type);
}
