// Payload of a whiteboard stroke segment (300) and the drawing document it carries as text.
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>
#include <QVector>

// One drawn element: the points of a segment with the pen that drew them.
struct DrawObjectElement
{
    int page = 0; // 1-based
    int type = 0; // drawing kind; 1 (a free line through the points) from every sender of this program
    int size = 0; // pen width as the board measures it
    double color = 0; // packed colour, see StrokeCodec
    QVector<int> ptArray; // packed points, in drawing order
    int isFill = 0; // 1 for the outline of a filled rectangle

    PELTO_PAYLOAD_FIELDS(DrawObjectElement, field("page", &DrawObjectElement::page),
        field("type", &DrawObjectElement::type), field("size", &DrawObjectElement::size),
        field("color", &DrawObjectElement::color), field("ptArray", &DrawObjectElement::ptArray),
        field("isFill", &DrawObjectElement::isFill))
};

// The document inside "objectdetail": {"element": {...}, "version": 1}.
struct DrawObjectDetail
{
    static constexpr int kVersion = 1;

    int version = 0;
    DrawObjectElement element;

    QJsonObject toJson() const;
    // Compact JSON text, as carried in DrawUnitData::objectdetail.
    QString toJsonString() const;
    static void fromJson(const QJsonValue &value, DrawObjectDetail &detail);
    // A text that is not JSON logs the parse error, leaves the document at its defaults and answers false.
    static bool fromJsonString(const QString &text, DrawObjectDetail &detail);
};

struct DrawUnitData
{
    int objecttype = 0; // the element's type
    int atPage = 0;
    QString classid;
    QString mtlid; // material id
    QString objectdetail; // a DrawObjectDetail as compact JSON text
    // Who drew the unit, when the class's teacher passes on another member's unit (a catch-up); absent on
    // the wire otherwise, and then the unit is its sender's.
    QString author {};
    // The segment's serial among its author's units and its place in the stroke ("<serial>.<part>", UnitId).
    QString unit {};

    PELTO_PAYLOAD_FIELDS(DrawUnitData, field("objecttype", &DrawUnitData::objecttype),
        field("atPage", &DrawUnitData::atPage), field("classid", &DrawUnitData::classid),
        field("mtlid", &DrawUnitData::mtlid), field("objectdetail", &DrawUnitData::objectdetail),
        optionalText("author", &DrawUnitData::author), optionalText("unit", &DrawUnitData::unit))
};

Q_DECLARE_METATYPE(DrawUnitData)
