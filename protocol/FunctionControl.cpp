/*
 * Converts a permission command to a JSON object and back, carrying the function set as one plain
 * number.
 */
#include "protocol/FunctionControl.h"

#include "core/RecordReaders.h"

QJsonObject FunctionControl::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("classid"), classid);
    // One command can cover several functions: drawing (1) and microphone (8) together give 9, and
    // with enabled 0 that forbids both.
    object.insert(QStringLiteral("type"), type);
    object.insert(QStringLiteral("uid"), uid);
    object.insert(QStringLiteral("enabled"), enabled);
    return object;
}

void FunctionControl::fromJson(const QJsonValue &value, FunctionControl &data)
{
    RecordReader in(value, QStringLiteral("FunctionControl"));
    in.read("classid", data.classid);
    in.read("type", data.type);
    in.read("uid", data.uid);
    in.read("enabled", data.enabled);
}
