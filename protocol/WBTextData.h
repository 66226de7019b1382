// Payload of a text placed on the whiteboard (304).
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>
#include <QVector>

struct WBTextData
{
    QString classid;
    int page = 0; // 1-based
    double color = 0; // packed colour, see StrokeCodec
    QVector<int> rect; // two packed points: top-left and bottom-right of the text box
    QString fontName;
    int fontSize = 0;
    QString text;
    // Who wrote the text, when the class's teacher passes on another member's text (a catch-up); absent on
    // the wire otherwise, and then the text is its sender's.
    QString author {};
    // The text's serial among its author's units (UnitId).
    QString unit {};

    PELTO_PAYLOAD_FIELDS(WBTextData, field("classid", &WBTextData::classid), field("page", &WBTextData::page),
        field("color", &WBTextData::color), field("rect", &WBTextData::rect), field("fontName", &WBTextData::fontName),
        field("fontSize", &WBTextData::fontSize), field("text", &WBTextData::text),
        optionalText("author", &WBTextData::author), optionalText("unit", &WBTextData::unit))
};

Q_DECLARE_METATYPE(WBTextData)
