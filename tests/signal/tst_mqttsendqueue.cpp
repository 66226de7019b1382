#include "signal/MqttSendQueue.h"
#include "tests/support/TestMain.h"

#include <QtTest>

// The publishes of a connection go to the library a window at a time, in the order they were sent; what waits is
// bounded by count and by bytes, and a lost connection gives back every token once.
class TestMqttSendQueue : public QObject
{
    Q_OBJECT
private slots:
    void windowAndOrder();
    void boundedByCountAndBytes_data();
    void boundedByCountAndBytes();
    void abandonGivesEveryTokenBackOnce();
};

namespace {

QByteArray bytes(int size)
{
    return QByteArray(size, 'x');
}

} // namespace

void TestMqttSendQueue::windowAndOrder()
{
    MqttSendQueue queue(3, 100, 1 << 20);
    QVERIFY(queue.hasRoom());
    QVector<int> tokens;
    for (int i = 0; i < 7; ++i)
        tokens << queue.push("t", QByteArray::number(i));
    QVERIFY(std::all_of(tokens.cbegin(), tokens.cend(), [](int token) { return token > 0; }));
    QCOMPARE(QSet<int>(tokens.cbegin(), tokens.cend()).size(), 7);
    QVERIFY(!queue.hasRoom());

    // Three go; the fourth waits for an answer, whichever of the three it is.
    QVector<int> handed;
    int library = 100;
    while (auto next = queue.takeNext()) {
        QCOMPARE(next->payload, QByteArray::number(handed.size()));
        queue.handed(next->token, ++library);
        handed << next->token;
    }
    QCOMPARE(handed, tokens.mid(0, 3));
    QCOMPARE(queue.inFlight(), 3);
    QCOMPARE(queue.waiting(), 4);

    // An answer about a publish of an earlier connection frees nothing.
    QCOMPARE(queue.finished(7), 0);
    QVERIFY(!queue.takeNext());
    QCOMPARE(queue.finished(102), tokens.at(1));
    QCOMPARE(queue.finished(102), 0);
    const auto fourth = queue.takeNext();
    QVERIFY(fourth && fourth->token == tokens.at(3) && fourth->payload == "3");
    queue.handed(fourth->token, 102);
    handed << fourth->token;
    QVERIFY(!queue.takeNext());

    // Drained in order to the last.
    for (const int answered : {101, 103, 102}) {
        QVERIFY(queue.finished(answered) != 0);
        const auto next = queue.takeNext();
        QVERIFY(next);
        handed << next->token;
        queue.handed(next->token, answered);
    }
    QCOMPARE(handed,
        QVector<int>(
            {tokens.at(0), tokens.at(1), tokens.at(2), tokens.at(3), tokens.at(4), tokens.at(5), tokens.at(6)}));
    QCOMPARE(queue.waiting(), 0);
    QCOMPARE(queue.waitingBytes(), 0);
}

void TestMqttSendQueue::boundedByCountAndBytes_data()
{
    QTest::addColumn<int>("maxWaiting");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<int>("payload");
    QTest::addColumn<int>("accepted"); // of 10, none taken out
    QTest::newRow("by count") << 4 << 1000000 << 10 << 4;
    QTest::newRow("by bytes, the topic counted") << 100 << 100 << 19 << 5;
    QTest::newRow("one bigger than all the room") << 100 << 100 << 200 << 0;
}

void TestMqttSendQueue::boundedByCountAndBytes()
{
    QFETCH(int, maxWaiting);
    QFETCH(int, maxBytes);
    QFETCH(int, payload);
    QFETCH(int, accepted);
    MqttSendQueue queue(2, maxWaiting, maxBytes);
    int taken = 0;
    for (int i = 0; i < 10; ++i)
        taken += queue.push("t", bytes(payload)) > 0 ? 1 : 0;
    QCOMPARE(taken, accepted);
    QCOMPARE(queue.waiting(), accepted);
    QCOMPARE(queue.waitingBytes(), qint64(accepted) * (payload + 1));
    // Room again once the library took what waited.
    if (accepted > 0) {
        const auto next = queue.takeNext();
        queue.handed(next->token, 1);
        QVERIFY(queue.push("t", bytes(payload)) > 0);
    }
}

void TestMqttSendQueue::abandonGivesEveryTokenBackOnce()
{
    MqttSendQueue queue(2, 100, 1 << 20);
    QVector<int> tokens;
    for (int i = 0; i < 5; ++i)
        tokens << queue.push("t", "p");
    const auto first = queue.takeNext();
    queue.handed(first->token, 40);
    const auto second = queue.takeNext();
    queue.handed(second->token, 41);

    // In flight first, then what waited, each once.
    QCOMPARE(queue.abandon(), tokens);
    QCOMPARE(queue.abandon(), QVector<int>());
    QCOMPARE(queue.finished(40), 0);
    QCOMPARE(queue.inFlight(), 0);
    QVERIFY(queue.hasRoom());
    // New tokens are not the abandoned ones.
    QVERIFY(!tokens.contains(queue.push("t", "p")));
}

PELTO_QTEST_GUILESS_MAIN(TestMqttSendQueue)
#include "tst_mqttsendqueue.moc"
