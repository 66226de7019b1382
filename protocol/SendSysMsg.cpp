/*
 * Turns a system notice into a JSON object and back. The link between the two directions is the
 * key text alone, so a key changed in toJson must change in fromJson too.
 */
#include "protocol/SendSysMsg.h"

#include "core/RecordReaders.h"

QJsonObject SendSysMsg::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("classid"), classid);
    object.insert(QStringLiteral("uid"), uid);
    object.insert(QStringLiteral("level"), level);
    object.insert(QStringLiteral("content"), content);
    return object;
}

void SendSysMsg::fromJson(const QJsonValue &value, SendSysMsg &data)
{
    RecordReader in(value, QStringLiteral("SendSysMsg"));
    in.read("classid", data.classid);
    in.read("uid", data.uid);
    in.read("level", data.level);
    in.read("content", data.content);
}
