// The broker of a local run and of the tests keeps a bounded number of bytes queued and in flight for each
// client: a member who subscribes with QoS 1, never takes her messages and publishes messages of nearly the
// largest size gets the rest of them dropped, her own, while another member who reads gets every one and the
// broker's memory stays bounded. The same holds for an MQTT 5 member who announces the largest Receive Maximum,
// and one who hangs megabytes of properties on small messages is thrown off.
#include "tests/support/MosquittoBroker.h"
#include "tests/support/Mqtt5RawClient.h"
#include "tests/support/MqttTestPeer.h"
#include "tests/support/TestMain.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

using pelto::test::MosquittoBroker;
using pelto::test::Mqtt5RawClient;
using pelto::test::MqttTestPeer;

namespace {

const QString kTopic = QStringLiteral("tp/pelto/signal/channel/50001/message");
const int kWait = 20000;

// A field of /proc/<pid>/status in KiB ("VmRSS", "VmHWM"); -1 when it cannot be read.
qint64 statusKib(qint64 pid, const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

class TestBrokerQueue : public QObject
{
    Q_OBJECT
private slots:
    void neverReadingMemberBounded();
    void mqtt5MemberBounded_data();
    void mqtt5MemberBounded();
};

void TestBrokerQueue::neverReadingMemberBounded()
{
    PELTO_REQUIRE_MOSQUITTO();
    const QString subscriber = QStandardPaths::findExecutable(QStringLiteral("mosquitto_sub"));
    if (subscriber.isEmpty())
        QSKIP("mosquitto_sub is not installed");
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));

    // The member who never reads: her connection is only read once the test lets its event loop run again.
    MqttTestPeer stuck(QStringLiteral("client_stuck"));
    QVERIFY(stuck.connectTo(broker.uri()));
    QVERIFY(stuck.subscribe(kTopic, 1));
    // A member who reads everything, in a process of its own: one line per message.
    QProcess reader;
    reader.start(subscriber,
        {QStringLiteral("-p"), QString::number(broker.port()), QStringLiteral("-i"), QStringLiteral("client_reader"),
            QStringLiteral("-q"), QStringLiteral("1"), QStringLiteral("-t"), kTopic, QStringLiteral("-F"),
            QStringLiteral("%t")});
    QVERIFY(reader.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(broker.log().contains(QStringLiteral("Received SUBSCRIBE from client_reader")), kWait);
    MqttTestPeer flooder(QStringLiteral("client_flooder"));
    QVERIFY(flooder.connectTo(broker.uri()));

    const qint64 rssBefore = statusKib(broker.processId(), "VmRSS");
    QVERIFY(rssBefore > 0);
    // 600 messages of 250 KB (150 MB in all), never more than a few ahead of the reader.
    const int count = 600;
    const QByteArray payload = R"({"type":1,"sender":"20001","pad":")" + QByteArray(250 * 1000, 'a') + "\"}";
    int read = 0;
    const auto readerHas = [&](int wanted) {
        const QDeadlineTimer deadline(kWait);
        while (read < wanted && !deadline.hasExpired() && reader.state() == QProcess::Running) {
            if (!reader.canReadLine())
                reader.waitForReadyRead(100);
            while (reader.canReadLine()) {
                reader.readLine();
                ++read;
            }
            broker.log(); // keeps the broker's pipe from filling while the event loop does not run
        }
        return read >= wanted;
    };
    for (int i = 0; i < count; ++i) {
        QVERIFY2(flooder.publish(kTopic, payload, 1), qPrintable(flooder.errorString()));
        if (i % 10 == 9)
            QVERIFY2(readerHas(i + 1), qPrintable(QStringLiteral("the reader has %1 of %2").arg(read).arg(i + 1)));
    }
    // The reader got every one: the bound is per client.
    QVERIFY(readerHas(count));
    const qint64 peak = statusKib(broker.processId(), "VmHWM");

    // The stuck member reads again: what the broker kept for her arrives, then a marker; the rest is gone.
    const QByteArray marker = R"({"type":1,"sender":"20001","data":{"marker":1}})";
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (!stuck.messages().isEmpty() && stuck.messages().constLast().payload == marker)
                return true;
            (void)flooder.publish(kTopic, marker, 1);
            return QTest::qWaitFor(
                [&] { return !stuck.messages().isEmpty() && stuck.messages().constLast().payload == marker; }, 2000);
        },
        60000));
    int kept = 0;
    for (const MqttTestPeer::Message &m : stuck.messages())
        kept += m.payload == payload ? 1 : 0;
    qInfo("kept for the stuck member: %d of %d; broker memory %lld KiB before, peak %lld KiB", kept, count, rssBefore,
        peak);
    // The queue bound, the messages in flight and the sockets' buffers: far fewer than were sent.
    QVERIFY2(kept > 0 && kept <= count / 2, qPrintable(QString::number(kept)));
    QVERIFY(!stuck.connectionLost());
    // Without the bound the broker would have held nearly all 150 MB for her.
    QVERIFY2(peak - rssBefore < 80 * 1024, qPrintable(QString::number(peak - rssBefore)));
    reader.kill();
    reader.waitForFinished(5000);
}

void TestBrokerQueue::mqtt5MemberBounded_data()
{
    QTest::addColumn<int>("receiveMaximum");
    QTest::addColumn<int>("subscriptionQos");
    QTest::addColumn<int>("granted"); // the SUBACK's reason code
    QTest::addColumn<int>("payloadBytes");
    QTest::addColumn<int>("propertyBytes");
    QTest::addColumn<int>("count");
    // Whether the broker throws the member off (his messages are too large for it).
    QTest::addColumn<bool>("thrownOff");
    QTest::newRow("Receive Maximum 65535, 250 KB messages of his own")
        << 65535 << 1 << 1 << 250 * 1000 << 0 << 800 << false;
    QTest::newRow("a QoS 0 subscription, 250 KB messages of his own")
        << 65535 << 0 << 0x87 << 250 * 1000 << 0 << 800 << false;
    QTest::newRow("Receive Maximum 20, 300-byte messages with 1 MB of user properties")
        << 20 << 1 << 1 << 300 << 1024 * 1024 << 750 << true;
}

void TestBrokerQueue::mqtt5MemberBounded()
{
    QFETCH(int, receiveMaximum);
    QFETCH(int, subscriptionQos);
    QFETCH(int, granted);
    QFETCH(int, payloadBytes);
    QFETCH(int, propertyBytes);
    QFETCH(int, count);
    QFETCH(bool, thrownOff);
    PELTO_REQUIRE_MOSQUITTO();
    const QString flooderUser = QStringLiteral("username_student_20001");
    const QString honestUser = QStringLiteral("username_student_20002");
    MosquittoBroker broker;
    broker.addUser(flooderUser, QStringLiteral("flood"));
    broker.addUser(honestUser, QStringLiteral("honest"));
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));

    // An honest member in the class, who reads.
    MqttTestPeer honest(QStringLiteral("client_student_20002"));
    QVERIFY2(honest.connectTo(broker.uri(), honestUser, QStringLiteral("honest")), qPrintable(honest.errorString()));
    QVERIFY(honest.subscribe(kTopic, 1));
    // The member who subscribes to his class and never reads.
    auto flooder = std::make_unique<Mqtt5RawClient>(QStringLiteral("client_student_20001"));
    QCOMPARE(flooder->connectTo(broker.port(), flooderUser, QStringLiteral("flood"), receiveMaximum), 0);
    // QoS 0 is refused: the broker bounds the QoS 0 messages it holds for a client only by their number.
    QCOMPARE(flooder->subscribe(kTopic, subscriptionQos), granted);
    flooder->stopReading();

    const qint64 pid = broker.processId();
    const qint64 rssBefore = statusKib(pid, "VmRSS");
    QVERIFY(rssBefore > 0);
    QByteArray payload = R"({"type":1,"sender":"20001","pad":")";
    payload += QByteArray(qMax(0, payloadBytes - payload.size() - 2), 'a') + "\"}";
    const QByteArray properties = propertyBytes > 0 ? Mqtt5RawClient::userProperties(propertyBytes) : QByteArray();
    // The honest member takes every message of the flood, never more than a few behind: what the broker keeps
    // for him stays small, and his own queue never drops the message after the flood.
    int sent = 0;
    int received = 0;
    const auto honestHas = [&](int wanted) {
        return QTest::qWaitFor(
            [&] {
                received += honest.messages().size();
                honest.clear();
                broker.log(); // keeps the broker's pipe from filling
                return received >= wanted;
            },
            kWait);
    };
    for (; sent < count; ++sent) {
        if (!flooder->publish(kTopic, payload, 1, properties))
            break;
        broker.log();
        if (sent % 10 == 9)
            QVERIFY2(honestHas(sent + 1),
                qPrintable(QStringLiteral("the honest member has %1 of %2").arg(received).arg(sent + 1)));
    }
    QVERIFY(honestHas(thrownOff ? 0 : sent));

    // An honest message after the flood still reaches the honest member.
    const QByteArray marker = R"({"type":1,"sender":"20002","data":{"marker":1}})";
    QVERIFY2(honest.publish(kTopic, marker, 1), qPrintable(honest.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(!honest.messages().isEmpty() && honest.messages().constLast().payload == marker, kWait);
    QVERIFY(!honest.connectionLost());
    const qint64 rssAfter = statusKib(pid, "VmRSS");
    const qint64 peak = qMax(statusKib(pid, "VmHWM"), rssAfter);
    // Thrown off: the broker closed his connection at a message it would not take.
    const bool closed = sent < count && flooder->waitForClose() >= 0;
    const bool stillIn = flooder->isConnected();
    // Once he is gone, what the broker kept for him goes too.
    flooder.reset();
    QTRY_VERIFY_WITH_TIMEOUT(broker.log().contains(QStringLiteral("client_student_20001 closed its connection"))
            || broker.log().contains(QStringLiteral("client_student_20001 disconnected")),
        kWait);
    const qint64 rssClosed = statusKib(pid, "VmRSS");
    qInfo("sent %d of %d; broker VmRSS %lld KiB before, %lld KiB after the flood, %lld KiB after he closed; peak "
          "%lld KiB",
        sent, count, rssBefore, rssAfter, rssClosed, peak);
    QCOMPARE(closed, thrownOff);
    QCOMPARE(stillIn, !thrownOff);
    QCOMPARE(sent == count, !thrownOff);
    QVERIFY2(peak - rssBefore < 64 * 1024, qPrintable(QStringLiteral("grew %1 KiB").arg(peak - rssBefore)));
}

PELTO_QTEST_GUILESS_MAIN(TestBrokerQueue)
#include "tst_brokerqueue.moc"
