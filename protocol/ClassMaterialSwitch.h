// Payload of a change between PDF material and H5 courseware (685).
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct ClassMaterialSwitch
{
    QString classid;
    QString mtlid; // lesson material id
    int type = 0; // the kind now shown: 0 PDF, 1 H5 courseware

    PELTO_PAYLOAD_FIELDS(ClassMaterialSwitch, field("classid", &ClassMaterialSwitch::classid),
        field("mtlid", &ClassMaterialSwitch::mtlid), field("type", &ClassMaterialSwitch::type))
};

Q_DECLARE_METATYPE(ClassMaterialSwitch)
