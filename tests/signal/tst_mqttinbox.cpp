#include "signal/MqttInbox.h"

#include "tests/support/TestMain.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kTopic = QStringLiteral("tp/pelto/signal/channel/50001/message");
const QString kTeacher = QStringLiteral("9");
const QString kMember = QStringLiteral("77");
const QString kFlooder = QStringLiteral("99");

QString message(int type, const QString &sender, int number, int padding = 0)
{
    const QJsonObject o {{QStringLiteral("type"), type}, {QStringLiteral("sender"), sender},
        {QStringLiteral("sequence"), number},
        {QStringLiteral("data"), QJsonObject {{QStringLiteral("pad"), QString(padding, QLatin1Char('x'))}}}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The sequence numbers left in the inbox, oldest first; empties it.
QList<int> takeAll(MqttInbox &inbox)
{
    QList<int> numbers;
    MqttInbox::Arrival arrival;
    while (inbox.takeOne(arrival))
        numbers << arrival.parsed.header.sequence;
    return numbers;
}

} // namespace

// The inbox's shares on their own, with limits small enough to see every drop.
class TestMqttInbox : public QObject
{
    Q_OBJECT

private slots:
    void floodersOwnMessagesGoFirst();
    void teacherAndServiceNeverMakeRoomForOthers();
    void inventedSendersShareOnePart_data();
    void inventedSendersShareOnePart();
};

void TestMqttInbox::floodersOwnMessagesGoFirst()
{
    MqttInbox inbox(10, 100000);
    inbox.setClass(kTeacher, {kTeacher, kMember, kFlooder}, {});
    // The flooder's strokes and chat lines fill the inbox; its chat lines are dropped before its strokes, and its
    // newest before its oldest.
    for (int i = 0; i < 5; ++i)
        inbox.push(kTopic, message(305, kFlooder, i));
    for (int i = 5; i < 10; ++i)
        inbox.push(kTopic, message(3, kFlooder, i));
    QCOMPARE(inbox.pending(), 10);
    for (int i = 0; i < 5; ++i)
        inbox.push(kTopic, message(3, kMember, 100 + i));
    MqttInbox::Losses losses = inbox.takeLosses();
    QCOMPARE(losses.dropped, 5);
    QVERIFY(!losses.stateLost);
    // Now the flooder and the member hold five each: the next of either is its own loss, and a dropped stroke is
    // reported as a loss that changes the board.
    inbox.push(kTopic, message(3, kFlooder, 10));
    QVERIFY(!inbox.takeLosses().stateLost);
    inbox.push(kTopic, message(305, kMember, 105));
    losses = inbox.takeLosses();
    QCOMPARE(losses.dropped, 1);
    QVERIFY(losses.stateLost);
    QCOMPARE(takeAll(inbox), QList<int>({0, 1, 2, 3, 4, 100, 101, 102, 103, 104}));
    QCOMPARE(inbox.shareCount(), 0);
}

void TestMqttInbox::teacherAndServiceNeverMakeRoomForOthers()
{
    MqttInbox inbox(4, 100000);
    inbox.setClass(kTeacher, {kTeacher, kMember}, {QStringLiteral("800001")});
    inbox.push(kTopic, message(301, kTeacher, 1));
    inbox.push(kTopic, message(601, QStringLiteral("800001"), 2));
    inbox.push(kTopic, message(3, kMember, 3));
    inbox.push(kTopic, message(3, kMember, 4));
    // A member cannot push the teacher or the service out, even holding less than they do together.
    inbox.push(kTopic, message(3, QStringLiteral("outsider"), 5));
    QCOMPARE(inbox.takeLosses().dropped, 1);
    // The teacher and the service take the room of the others, the largest first.
    inbox.push(kTopic, message(301, kTeacher, 6));
    inbox.push(kTopic, message(130, QStringLiteral("800001"), 7));
    QCOMPARE(inbox.takeLosses().dropped, 2);
    QCOMPARE(takeAll(inbox), QList<int>({1, 2, 6, 7}));
    // The own messages coming back on the class topic take no room, the teacher's own included.
    MqttInbox own(4, 100000);
    own.setClass(kTeacher, {kTeacher, kMember}, {});
    own.setOwnId(kTeacher);
    own.push(kTopic, message(305, kTeacher, 1));
    QCOMPARE(own.pending(), 0);
    QCOMPARE(own.arrived(), 1);
    // Size counts as well as number.
    MqttInbox small(100, 1000);
    small.setClass(kTeacher, {kTeacher, kMember}, {});
    small.push(kTopic, message(3, kMember, 1, 800));
    small.push(kTopic, message(301, kTeacher, 2, 300));
    QCOMPARE(small.takeLosses().dropped, 1);
    QCOMPARE(takeAll(small), QList<int>({2}));
}

void TestMqttInbox::inventedSendersShareOnePart_data()
{
    QTest::addColumn<bool>("classKnown");
    QTest::addColumn<int>("maxShares");
    // Outside a known class every invented id lands in one part; before the class is known each id has its own,
    // but only while it holds a message, so never more than the inbox holds.
    QTest::newRow("class known") << true << 2;
    QTest::newRow("no class yet") << false << 50;
}

void TestMqttInbox::inventedSendersShareOnePart()
{
    QFETCH(bool, classKnown);
    QFETCH(int, maxShares);

    MqttInbox inbox(50, 100000);
    if (classKnown)
        inbox.setClass(kTeacher, {kTeacher, kMember}, {});
    for (int i = 0; i < 20000; ++i) {
        inbox.push(kTopic, message(305, QStringLiteral("invented%1").arg(i), i));
        QVERIFY(inbox.shareCount() <= maxShares);
    }
    inbox.push(kTopic, message(301, kTeacher, 1000000));
    inbox.push(kTopic, message(3, kMember, 1000001));
    QCOMPARE(inbox.pending(), 50);
    const QList<int> kept = takeAll(inbox);
    if (classKnown) {
        // Both reach the window: the part of the invented ids holds the most.
        QCOMPARE(kept.mid(48), QList<int>({1000000, 1000001}));
    }
    QCOMPARE(inbox.shareCount(), 0);
}

PELTO_QTEST_GUILESS_MAIN(TestMqttInbox)
#include "tst_mqttinbox.moc"
