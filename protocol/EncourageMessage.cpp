/*
 * Converts a praise to a JSON object and back. All six keys are written whatever they hold, so an
 * empty animation still goes out as "" and a zero score as 0; the reading side looks for the same
 * six names.
 */
#include "protocol/EncourageMessage.h"

#include "core/RecordReaders.h"

QJsonObject EncourageMessage::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("classid"), classid);
    object.insert(QStringLiteral("type"), type);
    object.insert(QStringLiteral("uid"), uid);
    object.insert(QStringLiteral("animation"), animation);
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("score"), score);
    return object;
}

void EncourageMessage::fromJson(const QJsonValue &value, EncourageMessage &data)
{
    RecordReader in(value, QStringLiteral("EncourageMessage"));
    in.read("classid", data.classid);
    in.read("type", data.type);
    in.read("uid", data.uid);
    in.read("animation", data.animation);
    in.read("name", data.name);
    in.read("score", data.score);
}
