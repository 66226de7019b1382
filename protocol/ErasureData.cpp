/*
 * Converts an erase command to a JSON object and back, passing the rectangle through the integer
 * list helpers. The "rect" key is written even when the list is empty, so it goes out as an empty
 * array.
 */
#include "protocol/ErasureData.h"

#include "core/RecordReaders.h"
#include "protocol/PayloadReaders.h"

QJsonObject ErasureData::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("classid"), classid);
    object.insert(QStringLiteral("mtlid"), mtlid);
    object.insert(QStringLiteral("toPage"), toPage);
    object.insert(QStringLiteral("rect"), PayloadReaders::toJsonArray(rect));
    return object;
}

void ErasureData::fromJson(const QJsonValue &value, ErasureData &data)
{
    RecordReader in(value, QStringLiteral("ErasureData"));
    in.read("classid", data.classid);
    in.read("mtlid", data.mtlid);
    in.read("toPage", data.toPage);
    PayloadReaders::readIntList(in, "rect", data.rect);
}
