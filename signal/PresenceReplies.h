// Which presence notices the MQTT transport answers: each sender at most once in a while, and a bounded number
// of senders remembered, so a flood of notices cannot make it publish a reply for each.
#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>

class PresenceReplies
{
public:
    // A presence notice of one sender is answered at most once in this time; answered senders remembered at most.
    static constexpr qint64 kIntervalMs = 2000;
    static constexpr int kMaxTracked = 256;

    // True, and remembered, when the sender's notice is to be answered now.
    bool mayAnswer(const QString &uid);
    // The sender left the class: its next notice is a new arrival and is answered.
    void forget(const QString &uid) { m_answered.remove(uid); }

private:
    // Monotonic milliseconds of the program's clock at each sender's last answer.
    QHash<QString, qint64> m_answered;
};
