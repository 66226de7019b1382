// The broker of a local run and of the tests keeps a bounded number of bytes queued and in flight for each
// client: a member who subscribes with QoS 1, never takes her messages and publishes messages of nearly the
// largest size gets the rest of them dropped, her own, while another member who reads gets every one and the
// broker's memory stays bounded. The same holds for an MQTT 5 member who announces the largest Receive Maximum,
// and one who hangs megabytes of properties on small messages is thrown off. A member who connects with a will
// and drops the connection again and again, while a classmate never reads, leaves the broker's memory bounded too
// (the broker sends her plugin-made leave, never her will), and one member's flood of the largest messages leaves
// a classmate on a slow line every message another member sends her.
#include "tests/support/MosquittoBroker.h"
#include "tests/support/Mqtt5RawClient.h"
#include "tests/support/MqttTestPeer.h"
#include "tests/support/TestMain.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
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
    void willCyclingBounded_data();
    void willCyclingBounded();
    void slowReaderServed();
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
    // The flood comes at the pace the honest member reads, faster than a member may send (see slowReaderServed()):
    // from an account of the service's form, whose bytes the broker does not count.
    const QString flooderUser = QStringLiteral("pelto_service_20001");
    const QString honestUser = QStringLiteral("username_student_20002");
    MosquittoBroker broker;
    broker.addUser(flooderUser, QStringLiteral("flood"));
    broker.addUser(honestUser, QStringLiteral("honest"));
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));

    // An honest member in the class, who reads.
    MqttTestPeer honest(QStringLiteral("client_student_20002"));
    QVERIFY2(honest.connectTo(broker.uri(), honestUser, QStringLiteral("honest")), qPrintable(honest.errorString()));
    QVERIFY(honest.subscribe(kTopic, 1));
    // The client who subscribes to the class and never reads.
    auto flooder = std::make_unique<Mqtt5RawClient>(flooderUser);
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
    QTRY_VERIFY_WITH_TIMEOUT(broker.log().contains(QStringLiteral("pelto_service_20001 closed its connection"))
            || broker.log().contains(QStringLiteral("pelto_service_20001 disconnected")),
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

void TestBrokerQueue::willCyclingBounded_data()
{
    QTest::addColumn<int>("willQos");
    QTest::addColumn<int>("payloadBytes");
    QTest::addColumn<int>("propertyBytes");
    QTest::addColumn<int>("cycles");
    // Were the wills sent, the broker would hold some 65 MB for the classmate who does not read in the first row and
    // 100 MB in the others. A will's payload holds at most 65,535 bytes.
    QTest::newRow("QoS 0 wills of 64 KB") << 0 << 64 * 1000 << 0 << 1000;
    QTest::newRow("QoS 0 wills of 62 bytes with 250 KB of user properties") << 0 << 62 << 250 * 1000 << 400;
    QTest::newRow("QoS 1 wills of 200 bytes with 250 KB of user properties") << 1 << 200 << 250 * 1000 << 400;
}

void TestBrokerQueue::willCyclingBounded()
{
    QFETCH(int, willQos);
    QFETCH(int, payloadBytes);
    QFETCH(int, propertyBytes);
    QFETCH(int, cycles);
    PELTO_REQUIRE_MOSQUITTO();
    const QString cyclerUser = QStringLiteral("username_student_20001");
    const QString stalledUser = QStringLiteral("username_student_20002");
    const QString honestUser = QStringLiteral("username_student_20003");
    MosquittoBroker broker;
    broker.addUser(cyclerUser, QStringLiteral("cycle"));
    broker.addUser(stalledUser, QStringLiteral("stalled"));
    broker.addUser(honestUser, QStringLiteral("honest"));
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));

    // A classmate whose connection stalls: subscribed at QoS 1 as the programs are, reading nothing.
    Mqtt5RawClient stalled(QStringLiteral("client_student_20002"));
    QCOMPARE(stalled.connectTo(broker.port(), stalledUser, QStringLiteral("stalled"), 65535), 0);
    QCOMPARE(stalled.subscribe(kTopic, 1), 1);
    stalled.stopReading();
    // A classmate who reads.
    MqttTestPeer honest(QStringLiteral("client_student_20003"));
    QVERIFY2(honest.connectTo(broker.uri(), honestUser, QStringLiteral("honest")), qPrintable(honest.errorString()));
    QVERIFY(honest.subscribe(kTopic, 1));

    const qint64 pid = broker.processId();
    const qint64 rssBefore = statusKib(pid, "VmRSS");
    QVERIFY(rssBefore > 0);
    QByteArray will = R"({"type":112,"sender":"20001","data":{"classid":"50001"},"w":")";
    will += QByteArray(qMax(0, payloadBytes - will.size() - 2), 'w') + "\"}";
    const QByteArray properties = propertyBytes > 0 ? Mqtt5RawClient::userProperties(propertyBytes) : QByteArray();
    const QByteArray join = R"({"type":111,"sender":"20001","data":{"classid":"50001"}})";
    const auto closed = [&broker] {
        const QString log = broker.log();
        return log.count(QStringLiteral(" closed its connection"))
            + log.count(QStringLiteral("Socket error on client"));
    };
    int leaves = 0;
    int wills = 0;
    const auto count = [&] {
        for (const MqttTestPeer::Message &m : honest.messages()) {
            leaves += m.payload.contains(R"("type":112)") && m.payload != will ? 1 : 0;
            wills += m.payload == will ? 1 : 0;
        }
        honest.clear();
    };
    // One account: connects with the will, joins the class and drops the connection without a word, over and over.
    for (int i = 0; i < cycles; ++i) {
        Mqtt5RawClient cycler(QStringLiteral("client_student_20001"));
        cycler.setWill({kTopic, will, willQos, properties});
        const int answer = cycler.connectTo(broker.port(), cyclerUser, QStringLiteral("cycle"), 100);
        QVERIFY2(answer == 0, qPrintable(QStringLiteral("cycle %1: %2").arg(i).arg(cycler.errorString())));
        QVERIFY(cycler.publish(kTopic, join, 1));
        QCOMPARE(cycler.pubAckReason(), 0);
        const int closedBefore = closed();
        cycler.abort();
        QVERIFY(QTest::qWaitFor([&] { return closed() > closedBefore; }, kWait));
        count();
    }

    // The honest classmate is still served: a message of his own after the cycles comes back to him.
    const QByteArray marker = R"({"type":1,"sender":"20003","data":{"marker":1}})";
    QVERIFY2(honest.publish(kTopic, marker, 1), qPrintable(honest.errorString()));
    const auto markerBack = [&] {
        const bool back = !honest.messages().isEmpty() && honest.messages().constLast().payload == marker;
        count();
        return back;
    };
    const bool back = QTest::qWaitFor(markerBack, kWait);
    if (!back)
        qInfo("%s", qPrintable(broker.log().right(4000)));
    QVERIFY(back);
    QVERIFY(!honest.connectionLost());
    QVERIFY(stalled.isConnected());
    const qint64 peak = qMax(statusKib(pid, "VmHWM"), statusKib(pid, "VmRSS"));
    qInfo("%d cycles: %d leaves and %d wills reached the reading classmate; broker VmRSS %lld KiB before, peak %lld "
          "KiB",
        cycles, leaves, wills, rssBefore, peak);
    QCOMPARE(wills, 0);
    QCOMPARE(leaves, cycles);
    QVERIFY2(peak - rssBefore < 64 * 1024, qPrintable(QStringLiteral("grew %1 KiB").arg(peak - rssBefore)));
}

void TestBrokerQueue::slowReaderServed()
{
    PELTO_REQUIRE_MOSQUITTO();
    const QString flooderUser = QStringLiteral("username_student_20001");
    const QString honestUser = QStringLiteral("username_student_20002");
    const QString readerUser = QStringLiteral("username_student_20003");
    const QString peerTopic = QStringLiteral("tp/pelto/signal/p2p/20003/channel/50001");
    MosquittoBroker broker;
    broker.addUser(flooderUser, QStringLiteral("flood"));
    broker.addUser(honestUser, QStringLiteral("honest"));
    broker.addUser(readerUser, QStringLiteral("reader"));
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));

    // The classmate on a 1 MB/s line, in class and on her peer topic.
    Mqtt5RawClient reader(QStringLiteral("client_student_20003"));
    QCOMPARE(reader.connectTo(broker.port(), readerUser, QStringLiteral("reader"), 65535), 0);
    QCOMPARE(reader.subscribe(kTopic, 1), 1);
    QCOMPARE(reader.subscribe(peerTopic, 1), 1);
    Mqtt5RawClient flooder(QStringLiteral("client_student_20001"));
    QCOMPARE(flooder.connectTo(broker.port(), flooderUser, QStringLiteral("flood"), 65535), 0);
    MqttTestPeer honest(QStringLiteral("client_student_20002"));
    QVERIFY2(honest.connectTo(broker.uri(), honestUser, QStringLiteral("honest")), qPrintable(honest.errorString()));

    // For 30 seconds the flooder sends legal messages of 250 KB at 2 MB/s to the class, while the honest member
    // sends her 150 small ones; she reads 1 MB a second.
    const qint64 readPerSecond = 1000 * 1000;
    const qint64 floodPerSecond = 2 * 1000 * 1000;
    const int honestCount = 150;
    const qint64 floodMs = 30000;
    QByteArray flood = R"({"type":1,"sender":"20001","pad":")";
    flood += QByteArray(250 * 1000 - flood.size() - 2, 'a') + "\"}";
    QElapsedTimer clock;
    clock.start();
    qint64 taken = 0;
    int floods = 0;
    int honestSent = 0;
    QHash<int, qint64> sentAt;
    QList<qint64> delays;
    int floodsRead = 0;
    // A last message of the honest member's, sent once the flood is over: it comes behind all the others.
    const QByteArray marker = R"({"type":1,"sender":"20002","data":{"marker":1}})";
    bool markerRead = false;
    const auto takeMessages = [&] {
        for (const Mqtt5RawClient::Message &m : reader.messages()) {
            markerRead = markerRead || m.payload == marker;
            if (m.topic == peerTopic) {
                const int n = QJsonDocument::fromJson(m.payload)
                                  .object()
                                  .value(QStringLiteral("data"))
                                  .toObject()
                                  .value(QStringLiteral("n"))
                                  .toInt(-1);
                if (sentAt.contains(n))
                    delays.append(clock.elapsed() - sentAt.take(n));
            } else if (m.payload == flood) {
                ++floodsRead;
            }
        }
        reader.clearMessages();
    };
    const auto readAtPace = [&] {
        const qint64 budget = clock.elapsed() * readPerSecond / 1000 - taken;
        if (budget > 0)
            taken += reader.readAtMost(qMin<qint64>(budget, 64 * 1024));
        takeMessages();
        broker.log(); // keeps the broker's pipe from filling
    };
    while (clock.elapsed() < floodMs) {
        if (qint64(floods) * 250 * 1000 < clock.elapsed() * floodPerSecond / 1000) {
            QVERIFY2(flooder.publish(kTopic, flood, 1), qPrintable(flooder.errorString()));
            ++floods;
        }
        if (honestSent < honestCount && honestSent * floodMs / honestCount < clock.elapsed()) {
            sentAt.insert(honestSent, clock.elapsed());
            QVERIFY(honest.publish(peerTopic,
                QStringLiteral(R"({"type":1,"sender":"20002","data":{"n":%1}})").arg(honestSent).toUtf8(), 1));
            ++honestSent;
        }
        readAtPace();
        QTest::qWait(1); // the honest member's acknowledgements come in through the event loop
    }
    const qint64 floodEnd = clock.elapsed();
    // She reads on at her pace until the honest member's last message.
    QVERIFY(honest.publish(peerTopic, marker, 1));
    const QDeadlineTimer deadline(120000);
    while (!markerRead && !deadline.hasExpired() && reader.isConnected()) {
        readAtPace();
        QTest::qWait(1);
    }
    std::sort(delays.begin(), delays.end());
    const qint64 median = delays.isEmpty() ? -1 : delays.at(delays.size() / 2);
    const qint64 longest = delays.isEmpty() ? -1 : delays.constLast();
    qInfo("flood %d messages of 250 KB in %lld ms, %d of them read; honest messages read %lld of %d, delay median %lld "
          "ms, longest %lld ms",
        floods, floodEnd, floodsRead, qint64(delays.size()), honestCount, median, longest);
    QVERIFY(markerRead);
    QCOMPARE(delays.size(), honestCount);
    // What a member may send: 2 MiB at once and 256 KiB a second after that.
    const qint64 allowed = (2 * 1024 * 1024 + 256 * 1024 * (floodEnd / 1000 + 1)) / (250 * 1000) + 1;
    QVERIFY2(floodsRead <= allowed, qPrintable(QStringLiteral("%1 flood messages passed").arg(floodsRead)));
}

PELTO_QTEST_GUILESS_MAIN(TestBrokerQueue)
#include "tst_brokerqueue.moc"
