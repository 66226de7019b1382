/*
 * Converts the refresh or restart command for one member to and from JSON.
 */
#include "protocol/RefreshApp.h"

#include "core/RecordReaders.h"

QJsonObject RefreshApp::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("classid"), classid);
    // The starting value 0 lies outside the listed commands 1 to 3, so the sender has to set it.
    object.insert(QStringLiteral("type"), type);
    object.insert(QStringLiteral("uid"), uid);
    object.insert(QStringLiteral("alertMsg"), alertMsg);
    return object;
}

void RefreshApp::fromJson(const QJsonValue &value, RefreshApp &data)
{
    RecordReader in(value, QStringLiteral("RefreshApp"));
    in.read("classid", data.classid);
    in.read("type", data.type);
    in.read("uid", data.uid);
    in.read("alertMsg", data.alertMsg);
}
