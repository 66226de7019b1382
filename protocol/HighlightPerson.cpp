/*
 * Converts a highlight command to a JSON object and back. The flag travels as the number 1 or 0,
 * not as a JSON boolean, and is read back into an int.
 */
#include "protocol/HighlightPerson.h"

#include "core/RecordReaders.h"

QJsonObject HighlightPerson::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("classid"), classid);
    object.insert(QStringLiteral("uid"), uid);
    object.insert(QStringLiteral("highlight"), highlight);
    return object;
}

void HighlightPerson::fromJson(const QJsonValue &value, HighlightPerson &data)
{
    RecordReader in(value, QStringLiteral("HighlightPerson"));
    in.read("classid", data.classid);
    in.read("uid", data.uid);
    in.read("highlight", data.highlight);
}
