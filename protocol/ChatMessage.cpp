/*
 * Builds the quick answer with both texts filled, because the teacher's and a student's window
 * show different ones.
 */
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
