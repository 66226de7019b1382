// Payload relaying an interaction inside the H5 courseware (702).
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct ClassClickElement
{
    QString classid;
    QString mtlid; // courseware material id
    int prePage = 0; // always 0
    int toPage = 0; // the page shown, from 1
    QString data; // the page's own message text, passed on unchanged

    PELTO_PAYLOAD_FIELDS(ClassClickElement, field("classid", &ClassClickElement::classid),
        field("mtlid", &ClassClickElement::mtlid), field("prePage", &ClassClickElement::prePage),
        field("toPage", &ClassClickElement::toPage), field("data", &ClassClickElement::data))
};

Q_DECLARE_METATYPE(ClassClickElement)
