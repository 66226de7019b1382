// Payload that refreshes or restarts one member's program (602).
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct RefreshApp
{
    QString classid;
    int type = 0; // 1 only recorded, 2 re-enter the classroom, 3 restart the program
    QString uid; // the member addressed
    QString alertMsg; // text shown with the command

    PELTO_PAYLOAD_FIELDS(RefreshApp, field("classid", &RefreshApp::classid), field("type", &RefreshApp::type),
        field("uid", &RefreshApp::uid), field("alertMsg", &RefreshApp::alertMsg))
};

Q_DECLARE_METATYPE(RefreshApp)
