/*
 * Converts the zoom command to a JSON object and back. The key here is "class_id", with an
 * underscore, unlike the "classid" of the other payloads, and both directions depend on that
 * spelling.
 */
#include "protocol/EnlargeVideoPerson.h"

#include "core/RecordReaders.h"

QJsonObject EnlargeVideoPerson::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("class_id"), class_id);
    object.insert(QStringLiteral("zoom_in"), zoom_in);
    return object;
}

void EnlargeVideoPerson::fromJson(const QJsonValue &value, EnlargeVideoPerson &data)
{
    RecordReader in(value, QStringLiteral("EnlargeVideoPerson"));
    in.read("class_id", data.class_id);
    in.read("zoom_in", data.zoom_in);
}
