/*
 * Converts an undo's class id and page to and from JSON; both functions must spell the keys alike
 * for a round trip.
 */
#include "protocol/UndoDrawData.h"

#include "core/RecordReaders.h"

QJsonObject UndoDrawData::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("classid"), classid);
    object.insert(QStringLiteral("toPage"), toPage);
    return object;
}

void UndoDrawData::fromJson(const QJsonValue &value, UndoDrawData &data)
{
    RecordReader in(value, QStringLiteral("UndoDrawData"));
    in.read("classid", data.classid);
    in.read("toPage", data.toPage);
}
