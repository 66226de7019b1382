#include "signal/MqttInbox.h"

#include "core/RefusalLog.h"
#include "tests/support/MessageCapture.h"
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

// A presence leave (112: the roster acts on its sender) whose sender is written as given, raw; none for a null one.
QByteArray leaveWithSender(const QByteArray &senderJson, int type = 112)
{
    QByteArray text = "{\"data\":{\"classid\":\"50001\"}";
    if (!senderJson.isNull())
        text += ",\"sender\":" + senderJson;
    return text + ",\"type\":" + QByteArray::number(type) + ",\"uuid\":\"u-1\",\"version\":3}";
}

} // namespace

using pelto::test::MessageCapture;
using pelto::test::TestServices;

// The inbox's shares on their own, with limits small enough to see every drop.
class TestMqttInbox : public QObject
{
    Q_OBJECT

private slots:
    void floodersOwnMessagesGoFirst();
    void teacherAndServiceNeverMakeRoomForOthers();
    void inventedSendersShareOnePart_data();
    void inventedSendersShareOnePart();
    void senderSpellings_data();
    void senderSpellings();
    void forgedSendersWarnOncePerInterval();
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
    inbox.push(kTopic, message(3, QStringLiteral("555"), 5));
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
        inbox.push(kTopic, message(305, QString::number(500000 + i), i));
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

void TestMqttInbox::senderSpellings_data()
{
    QTest::addColumn<QByteArray>("text");
    // The sender the inbox hands on to presence and the dispatcher; null when the message is dropped.
    QTest::addColumn<QString>("reads");

    const QString dropped;
    QTest::newRow("the member") << leaveWithSender(R"("77")") << kMember;
    QTest::newRow("the member as a number") << leaveWithSender("77") << kMember;
    QTest::newRow("digits spelled as escapes") << leaveWithSender(R"("\u0037\u0037")") << kMember;
    QTest::newRow("escaped NUL after the member") << leaveWithSender(R"("77\u0000")") << dropped;
    QTest::newRow("escaped NUL, then the teacher") << leaveWithSender(R"("77\u00009")") << dropped;
    QTest::newRow("leading blank") << leaveWithSender(R"(" 77")") << dropped;
    QTest::newRow("trailing blank") << leaveWithSender(R"("77 ")") << dropped;
    QTest::newRow("escaped line feed") << leaveWithSender(R"("77\n")") << dropped;
    QTest::newRow("plus sign") << leaveWithSender(R"("+77")") << dropped;
    QTest::newRow("negative number") << leaveWithSender("-77") << dropped;
    QTest::newRow("fraction, read as 0") << leaveWithSender("77.5") << dropped;
    QTest::newRow("leading zero") << leaveWithSender(R"("077")") << dropped;
    QTest::newRow("zero") << leaveWithSender(R"("0")") << dropped;
    QTest::newRow("full-width digits") << leaveWithSender("\"\xef\xbc\x97\xef\xbc\x97\"") << dropped;
    QTest::newRow("Arabic-Indic digits") << leaveWithSender("\"\xd9\xa7\xd9\xa7\"") << dropped;
    QTest::newRow("byte order mark before the id") << leaveWithSender(R"("\ufeff77")") << dropped;
    QTest::newRow("invalid UTF-8 after the id") << leaveWithSender("\"77\xff\"") << dropped;
    QTest::newRow("21 digits") << leaveWithSender("\"" + QByteArray(21, '7') + "\"") << dropped;
    QTest::newRow("empty") << leaveWithSender(R"("")") << dropped;
    QTest::newRow("null") << leaveWithSender("null") << dropped;
    QTest::newRow("true") << leaveWithSender("true") << dropped;
    QTest::newRow("a list") << leaveWithSender(R"(["77"])") << dropped;
    QTest::newRow("no sender") << leaveWithSender(QByteArray()) << dropped;
    // From nobody: nothing acts on a message of type 0, which is what a text that does not read becomes.
    QTest::newRow("no sender, type 0") << leaveWithSender(QByteArray(), 0) << QStringLiteral("");
    QTest::newRow("not JSON") << QByteArray(R"({"type":112,"sender":"77")") << QStringLiteral("");
    QTest::newRow("a key twice") << QByteArray(R"({"type":112,"sender":"77","sender":"9"})") << QStringLiteral("");
}

void TestMqttInbox::senderSpellings()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, reads);

    MqttInbox inbox(10, 100000);
    inbox.setClass(kTeacher, {kTeacher, kMember}, {});
    MessageCapture capture;
    // The client's own way from the library's bytes.
    inbox.push(kTopic, QString::fromUtf8(text.constData(), text.size()));
    MqttInbox::Arrival arrival;
    const bool kept = inbox.takeOne(arrival);
    QCOMPARE(kept, !reads.isNull());
    if (kept)
        QCOMPARE(arrival.parsed.header.sender, reads);
    QCOMPARE(inbox.arrived(), 1);
    // A forged sender is no loss to catch up on.
    const MqttInbox::Losses losses = inbox.takeLosses();
    QCOMPARE(losses.dropped, 0);
    QVERIFY(!losses.stateLost);
    // The warning shows what the sender held, printable, whatever it held.
    for (const QString &line : capture.messages(QtWarningMsg)) {
        QVERIFY2(!line.contains(QChar(0)), qPrintable(line));
        QVERIFY2(line.size() < 600, qPrintable(line));
    }
}

void TestMqttInbox::forgedSendersWarnOncePerInterval()
{
    MqttInbox inbox(10, 100000);
    inbox.setClass(kTeacher, {kTeacher, kMember}, {});
    // Whatever earlier refusals left open is over, its count written before the capture.
    TestServices::clock().advance(RefusalLog::kIntervalMs);
    inbox.push(kTopic, QString::fromUtf8(leaveWithSender(R"("+77")")));
    TestServices::clock().advance(RefusalLog::kIntervalMs);
    MessageCapture capture;
    for (int i = 0; i < 1000; ++i)
        inbox.push(kTopic, QString::fromUtf8(leaveWithSender(R"("77\u00009")")));
    QCOMPARE(inbox.pending(), 0);
    QStringList lines = capture.messages(QtWarningMsg).filter(QStringLiteral("mqtt message dropped"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QStringLiteral(R"(from "77\u00009" (4 characters))")), qPrintable(lines.first()));
    QVERIFY2(lines.first().contains(QStringLiteral("type 112 on topic ") + kTopic), qPrintable(lines.first()));
    // The next one after the interval tells how many were not written, and is written itself.
    TestServices::clock().advance(RefusalLog::kIntervalMs);
    inbox.push(kTopic, QString::fromUtf8(leaveWithSender(R"("77\u0000")")));
    lines = capture.messages(QtWarningMsg).filter(QStringLiteral("mqtt message dropped"));
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines.at(1).contains(QStringLiteral(": 999 more")), qPrintable(lines.at(1)));
    QVERIFY2(lines.at(2).contains(QStringLiteral(R"(from "77\u0000")")), qPrintable(lines.at(2)));
    TestServices::clock().followSystem();
}

PELTO_QTEST_GUILESS_MAIN(TestMqttInbox)
#include "tst_mqttinbox.moc"
