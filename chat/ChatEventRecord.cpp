/*
 * Builds each chat event as an EventRecord. messageBody and writeMessage share one builder, so the
 * returned body and the written line carry the same fields.
 */
#include "chat/ChatEventRecord.h"

#include "core/EventRecord.h"

namespace {

EventRecord messageRecord(int id, const QString &name, const QString &room, const QString &content, const QString &user)
{
    EventRecord record(id, name);
    record.text(QStringLiteral("room"), room).text(QStringLiteral("content"), content);
    // Starts false for an empty uid, which is then written as text. The bound of 128 is needed
    // because isDigit also accepts digits of other scripts.
    bool whole = !user.isEmpty();
    for (const QChar c : user)
        whole = whole && c.isDigit() && c.unicode() < 128;
    // toLongLong clears whole on overflow, so a uid of twenty nines goes out as text and not as 0.
    const qint64 number = whole ? user.toLongLong(&whole) : 0;
    if (whole)
        record.number(QStringLiteral("user"), number);
    else
        record.text(QStringLiteral("user"), user);
    return record;
}

} // namespace

QString ChatEventRecord::messageBody(
    int id, const QString &name, const QString &room, const QString &content, const QString &user)
{
    return messageRecord(id, name, room, content, user).body();
}

void ChatEventRecord::writeMessage(
    int id, const QString &name, const QString &room, const QString &content, const QString &user)
{
    messageRecord(id, name, room, content, user).write();
}

void ChatEventRecord::writeWindow(bool open, const QString &room)
{
    EventRecord record(
        open ? 351 : 350, open ? QStringLiteral("message_window_open") : QStringLiteral("message_window_close"));
    record.text(QStringLiteral("room"), room).write();
}
