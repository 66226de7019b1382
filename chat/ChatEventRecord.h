// The chat's tracked events (352 "message_send", 354 "message_reply_ok", 350/351 for the panel): texts are
// escaped, so a phrase with a quote still gives a line the log service can read.
#pragma once

#include <QString>

class ChatEventRecord
{
public:
    // "room" and "content" as texts; "user" a number when the uid is a whole number, else a text.
    static QString messageBody(
        int id, const QString &name, const QString &room, const QString &content, const QString &user);
    static void writeMessage(
        int id, const QString &name, const QString &room, const QString &content, const QString &user);
    // 351 "message_window_open" or 350 "message_window_close" with the room.
    static void writeWindow(bool open, const QString &room);
};
