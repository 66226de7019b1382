#include "signal/PresenceReplies.h"
#include "tests/support/TestMain.h"

#include <QtTest>

// Which presence notices the MQTT transport answers: once per sender in a while, and never for more senders at once
// than it remembers.
class TestPresenceReplies : public QObject
{
    Q_OBJECT
private slots:
    void eachSenderOnceInAWhile();
    void inventedSendersAreBounded();

private:
    qint64 m_now = 0;
    PresenceReplies::Clock clock()
    {
        return [this] { return m_now; };
    }
};

void TestPresenceReplies::eachSenderOnceInAWhile()
{
    m_now = 1000;
    PresenceReplies replies(clock());
    QVERIFY(replies.mayAnswer(QStringLiteral("7")));
    QVERIFY(!replies.mayAnswer(QStringLiteral("7")));
    QVERIFY(replies.mayAnswer(QStringLiteral("8")));

    m_now += PresenceReplies::kIntervalMs - 1;
    QVERIFY(!replies.mayAnswer(QStringLiteral("7")));
    m_now += 1;
    QVERIFY(replies.mayAnswer(QStringLiteral("7")));
    QVERIFY(!replies.mayAnswer(QStringLiteral("7")));
}

void TestPresenceReplies::inventedSendersAreBounded()
{
    m_now = 0;
    PresenceReplies replies(clock());
    for (int i = 0; i < PresenceReplies::kMaxTracked; ++i)
        QVERIFY(replies.mayAnswer(QString::number(i)));
    // Full of senders answered lately: a new one is a flood of invented ids and is not answered.
    QVERIFY(!replies.mayAnswer(QStringLiteral("new")));
    QVERIFY(!replies.mayAnswer(QStringLiteral("0")));

    // Once they are no longer recent, their places are free again.
    m_now += PresenceReplies::kIntervalMs;
    QVERIFY(replies.mayAnswer(QStringLiteral("new")));
    QVERIFY(replies.mayAnswer(QStringLiteral("0")));
}

PELTO_QTEST_GUILESS_MAIN(TestPresenceReplies)
#include "tst_presencereplies.moc"
