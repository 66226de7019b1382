// Payload of a system notice to one member (601).
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct SendSysMsg
{
    QString classid;
    QString uid; // the member addressed
    int level = 0; // a severity no receiver reads
    QString content; // the text to show

    PELTO_PAYLOAD_FIELDS(SendSysMsg, field("classid", &SendSysMsg::classid), field("uid", &SendSysMsg::uid),
        field("level", &SendSysMsg::level), field("content", &SendSysMsg::content))
};

Q_DECLARE_METATYPE(SendSysMsg)
