// The logged-in teacher's record, as the login answer gives it.
#pragma once

#include <QMetaType>
#include <QString>

class QJsonValue;

struct TeacherUserInfo
{
    QString id;
    QString nickname;
    QString skype;
    QString qq;
    QString email;
    QString avatar;
    QString source;
    int sdk_type = 0;
};
Q_DECLARE_METATYPE(TeacherUserInfo)

// Reads the "data" object of the login answer; a missing key leaves its field as it was.
void fromJsonTeacherUserInfo(const QJsonValue &value, TeacherUserInfo &info);
