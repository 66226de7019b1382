/*
 * Maps a whole stroke or shape to a flat JSON object and back, with the pen, the page and the
 * points side by side instead of nested as text. The point list goes through the list helpers in
 * both directions, the other values directly.
 */
#include "protocol/DrawUnitEntity.h"

#include "core/RecordReaders.h"
#include "protocol/PayloadReaders.h"

QJsonObject DrawUnitEntity::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("classid"), classid);
    object.insert(QStringLiteral("mtlid"), mtlid);
    object.insert(QStringLiteral("page"), page);
    object.insert(QStringLiteral("size"), size);
    // A double holds whole numbers exactly up to 2^53, so a colour such as 4294967295, too large
    // for a 32-bit int, goes out unchanged.
    object.insert(QStringLiteral("color"), color);
    object.insert(QStringLiteral("type"), type);
    object.insert(QStringLiteral("ptArray"), PayloadReaders::toJsonArray(ptArray));
    object.insert(QStringLiteral("isFill"), isFill);
    return object;
}

void DrawUnitEntity::fromJson(const QJsonValue &value, DrawUnitEntity &entity)
{
    RecordReader in(value, QStringLiteral("DrawUnitEntity"));
    in.read("classid", entity.classid);
    in.read("mtlid", entity.mtlid);
    in.read("page", entity.page);
    in.read("size", entity.size);
    in.read("color", entity.color);
    in.read("type", entity.type);
    PayloadReaders::readIntList(in, "ptArray", entity.ptArray);
    in.read("isFill", entity.isFill);
}
