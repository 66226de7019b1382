// Payload telling that the class is cancelled because the teacher is absent (631).
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct ClassCancelHint
{
    QString content_cn; // not shown: the receiver shows its own prompt
    QString content_en; // not shown
    QString class_id;

    PELTO_PAYLOAD_FIELDS(ClassCancelHint, field("content_cn", &ClassCancelHint::content_cn),
        field("content_en", &ClassCancelHint::content_en), field("class_id", &ClassCancelHint::class_id))
};

Q_DECLARE_METATYPE(ClassCancelHint)
