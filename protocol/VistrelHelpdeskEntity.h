// Payload of the monitoring system's status update on a helpdesk report (677).
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct VistrelHelpdeskEntity
{
    QString classid;
    int status = 0; // 2 solved, 3 being dealt with
    int issue_tag = 0; // the problem's tag, as in the helpdesk report
    QString user_id; // the member the report was about
    QString description;

    PELTO_PAYLOAD_FIELDS(VistrelHelpdeskEntity, field("classid", &VistrelHelpdeskEntity::classid),
        field("status", &VistrelHelpdeskEntity::status), field("issue_tag", &VistrelHelpdeskEntity::issue_tag),
        field("user_id", &VistrelHelpdeskEntity::user_id), field("description", &VistrelHelpdeskEntity::description))
};

Q_DECLARE_METATYPE(VistrelHelpdeskEntity)
