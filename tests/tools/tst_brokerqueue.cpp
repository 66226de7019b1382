// The broker of a local run and of the tests keeps a bounded number of bytes queued for each client: a member
// who subscribes with QoS 1, never takes her messages and publishes messages of nearly the largest size gets
// the rest of them dropped, her own, while another member who reads gets every one and the broker's memory
// stays bounded.
#include "tests/support/MosquittoBroker.h"
#include "tests/support/MqttTestPeer.h"
#include "tests/support/TestMain.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

using pelto::test::MosquittoBroker;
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

PELTO_QTEST_GUILESS_MAIN(TestBrokerQueue)
#include "tst_brokerqueue.moc"
