// Payload that highlights a student taken as the big video (404).
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct HighlightPerson
{
    QString classid;
    QString uid; // the student
    int highlight = 0; // 1 highlighted, 0 no longer

    PELTO_PAYLOAD_FIELDS(HighlightPerson, field("classid", &HighlightPerson::classid),
        field("uid", &HighlightPerson::uid), field("highlight", &HighlightPerson::highlight))
};

Q_DECLARE_METATYPE(HighlightPerson)
