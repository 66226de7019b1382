/*
 * Carries the desktop sharing state to and from JSON, using the same five keys both ways.
 */
#include "protocol/SharingDesktop.h"

#include "core/RecordReaders.h"

QJsonObject SharingDesktop::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("type"), type);
    object.insert(QStringLiteral("status"), status);
    object.insert(QStringLiteral("classid"), classid);
    // The size is written whatever status says, so a caller announcing a stop has to set width and
    // height to 0 first.
    object.insert(QStringLiteral("width"), width);
    object.insert(QStringLiteral("height"), height);
    return object;
}

void SharingDesktop::fromJson(const QJsonValue &value, SharingDesktop &data)
{
    RecordReader in(value, QStringLiteral("SharingDesktop"));
    in.read("type", data.type);
    in.read("status", data.status);
    in.read("classid", data.classid);
    in.read("width", data.width);
    in.read("height", data.height);
}
