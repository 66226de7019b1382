#include "signal/PresenceReplies.h"
#include "tests/support/TestMain.h"

#include <QtTest>

// Which presence notices the MQTT transport answers: once per sender in a while, and never for more senders at once
// than it remembers.
class TestPresenceReplies : public QObject
{
    Q_OBJECT
private slots:
    void init() { clock().stop(); }
    void cleanup() { clock().followSystem(); }
    void eachSenderOnceInAWhile();
    void inventedSendersAreBounded();

private:
    static pelto::test::FakeClock &clock() { return pelto::test::TestServices::clock(); }
};

void TestPresenceReplies::eachSenderOnceInAWhile()
{
    PresenceReplies replies;
    QVERIFY(replies.mayAnswer(QStringLiteral("7")));
    QVERIFY(!replies.mayAnswer(QStringLiteral("7")));
    QVERIFY(replies.mayAnswer(QStringLiteral("8")));

    clock().advance(PresenceReplies::kIntervalMs - 1);
    QVERIFY(!replies.mayAnswer(QStringLiteral("7")));
    clock().advance(1);
    QVERIFY(replies.mayAnswer(QStringLiteral("7")));
    QVERIFY(!replies.mayAnswer(QStringLiteral("7")));

    // A member that left and comes straight back is a new arrival: answered at once, then held again.
    replies.forget(QStringLiteral("7"));
    QVERIFY(replies.mayAnswer(QStringLiteral("7")));
    QVERIFY(!replies.mayAnswer(QStringLiteral("7")));
}

void TestPresenceReplies::inventedSendersAreBounded()
{
    PresenceReplies replies;
    for (int i = 0; i < PresenceReplies::kMaxTracked; ++i)
        QVERIFY(replies.mayAnswer(QString::number(i)));
    // Full of senders answered lately: a new one is a flood of invented ids and is not answered.
    QVERIFY(!replies.mayAnswer(QStringLiteral("new")));
    QVERIFY(!replies.mayAnswer(QStringLiteral("0")));

    // Once they are no longer recent, their places are free again.
    clock().advance(PresenceReplies::kIntervalMs);
    QVERIFY(replies.mayAnswer(QStringLiteral("new")));
    QVERIFY(replies.mayAnswer(QStringLiteral("0")));
}

PELTO_QTEST_GUILESS_MAIN(TestPresenceReplies)
#include "tst_presencereplies.moc"
