// Payload of a whole whiteboard stroke or shape (305).
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>
#include <QVector>

struct DrawUnitEntity
{
    // Drawing kinds on the wire; an arrow travels as a free curve through its outline.
    static constexpr int kCurve = 1;
    static constexpr int kLine = 2;
    static constexpr int kRectangle = 3;
    static constexpr int kEllipse = 5;

    QString classid;
    QString mtlid; // material id
    int page = 0; // 1-based
    int size = 0; // pen width
    double color = 0; // packed colour, see StrokeCodec
    int type = 0; // drawing kind
    QVector<int> ptArray; // packed points
    int isFill = 0; // 1 for a filled rectangle or square
    // Who drew the unit, when the class's teacher passes on another member's unit (a catch-up); absent on
    // the wire otherwise, and then the unit is its sender's.
    QString author {};
    // The unit's serial among its author's units (UnitId), so that every board knows it again whoever passes it
    // on; absent from members that do not name their units.
    QString unit {};

    PELTO_PAYLOAD_FIELDS(DrawUnitEntity, field("classid", &DrawUnitEntity::classid),
        field("mtlid", &DrawUnitEntity::mtlid), field("page", &DrawUnitEntity::page),
        field("size", &DrawUnitEntity::size), field("color", &DrawUnitEntity::color),
        field("type", &DrawUnitEntity::type), field("ptArray", &DrawUnitEntity::ptArray),
        field("isFill", &DrawUnitEntity::isFill), optionalText("author", &DrawUnitEntity::author),
        optionalText("unit", &DrawUnitEntity::unit))
};

Q_DECLARE_METATYPE(DrawUnitEntity)
