// Payload of a helpdesk report for the server (610); the record's spelling is what the service reads.
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>
#include <QVector>

// One member the report is about.
struct HelpdeskUser
{
    QString uid;
    int userType = 0; // 1 student, 2 teacher

    PELTO_PAYLOAD_FIELDS(HelpdeskUser, field("uid", &HelpdeskUser::uid), field("userType", &HelpdeskUser::userType))
};

struct HelpdeskTeacherEntiry
{
    static constexpr int kVersion = 1;

    QString classid;
    QVector<HelpdeskUser> users;
    // Technical 1 Audio, 2 Camera, 3 Network, 4 Material, 5 Platform, 6 Other; non-technical 101 Background
    // Noise, 102 Family Issue, 103 Bad Behavior, 104 Poor Participation, 105 Other.
    QVector<int> issueTags;
    QString description;
    QVector<QString> descriptionImages; // addresses of uploaded screenshots
    int version = kVersion;

    QJsonObject toJson() const;
    static void fromJson(const QJsonValue &value, HelpdeskTeacherEntiry &data);
};

Q_DECLARE_METATYPE(HelpdeskTeacherEntiry)
