// The logged-in student's record, as the login answer gives it.
#pragma once

#include <QMetaType>
#include <QString>

class QJsonValue;

struct StudentUserInfo
{
    QString id;
    QString nickname;
    QString skype;
    QString qq;
    QString mobile;
    QString email;
    QString avatar;
    QString source;
    int sdk_type = 0;
};
Q_DECLARE_METATYPE(StudentUserInfo)

// Reads the "data" object of the login answer; a missing key leaves its field as it was.
void fromJsonStudentUserInfo(const QJsonValue &value, StudentUserInfo &info);
