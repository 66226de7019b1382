#include "protocol/ChatMessage.h"

#include "core/RecordReaders.h"

ChatMessage ChatMessage::okReply(const QString &classId, const QString &toUser)
{
    ChatMessage reply;
    reply.class_id = classId;
    reply.content_cn = QStringLiteral("\u597D\u7684");
    reply.content_en = QStringLiteral("OK");
    reply.to_user = toUser;
    reply.need_reply = 0;
    return reply;
}

QJsonObject ChatMessage::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("class_id"), class_id);
    object.insert(QStringLiteral("content_cn"), content_cn);
    object.insert(QStringLiteral("content_en"), content_en);
    object.insert(QStringLiteral("to_user"), to_user);
    object.insert(QStringLiteral("need_reply"), need_reply);
    return object;
}

void ChatMessage::fromJson(const QJsonValue &value, ChatMessage &message)
{
    RecordReader in(value, QStringLiteral("ChatMessage"));
    in.read("class_id", message.class_id);
    in.read("content_cn", message.content_cn);
    in.read("content_en", message.content_en);
    in.read("to_user", message.to_user);
    in.read("need_reply", message.need_reply);
}
