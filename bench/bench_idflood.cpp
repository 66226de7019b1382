// A client outside the class sends a member 100,000 presence messages in 10 s (QoS 0), first with message ids chosen
// so that an unkeyed mix of their two halves (high * C ^ low) is one value for all of them, then as many with random
// ids. The
// member is its MQTT transport and its dispatcher on a private mosquitto. Measured on it: the longest stall of its
// event loop and the time until it has taken the last message.

#include "bench/BarePahoClient.h"
#include "bench/BenchHarness.h"
#include "bench/BenchHost.h"
#include "protocol/ProtocolMetaTypes.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "signal/MqttImSdk.h"
#include "tests/support/MosquittoBroker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

const QString kClassId = QStringLiteral("50001");
const QString kOwnUid = QStringLiteral("42");
const QString kTeacherUid = QStringLiteral("9");
const int kTickMs = 20;

QString uuidText(quint64 high, quint64 low)
{
    return QStringLiteral("%1-%2-%3-%4-%5")
        .arg(high >> 32, 8, 16, QLatin1Char('0'))
        .arg((high >> 16) & 0xffff, 4, 16, QLatin1Char('0'))
        .arg(high & 0xffff, 4, 16, QLatin1Char('0'))
        .arg(low >> 48, 4, 16, QLatin1Char('0'))
        .arg(low & 0xffffffffffffull, 12, 16, QLatin1Char('0'));
}

QByteArray presence(const QString &uuid)
{
    return QStringLiteral(R"({"data":{"classid":"%1"},"sender":"99999","sequence":1,"src":1,"type":111,"uuid":"%2",)"
                          R"("version":3,"video_local_play_capability":1})")
        .arg(kClassId, uuid)
        .toUtf8();
}

struct FloodResult
{
    qint64 stallMs = 0;
    qint64 handledMs = 0;
    int handled = 0;
};

// Publishes the messages evenly over floodMs and runs the event loop until all are taken or 30 s after the last.
FloodResult flood(BarePahoClient &flooder, const QByteArray &topic, const QList<QByteArray> &messages, int floodMs)
{
    FloodResult result;
    int taken = 0;
    const QMetaObject::Connection counter = QObject::connect(SendAndReceiveMsg::instance(),
        &SendAndReceiveMsg::signal_protocolVersion, qApp, [&taken](const ImMsgInfo &, int) { ++taken; });
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer tick;
    tick.setInterval(kTickMs);
    QObject::connect(
        &tick, &QTimer::timeout, qApp, [&] { result.stallMs = qMax(result.stallMs, sinceTick.restart() - kTickMs); });
    tick.start();

    QElapsedTimer clock;
    clock.start();
    std::atomic<bool> sent {false};
    std::thread publisher([&] {
        const auto start = std::chrono::steady_clock::now();
        const qint64 count = messages.size();
        for (qint64 i = 0; i < count; ++i) {
            flooder.publish(topic, messages.at(int(i)), 0);
            std::this_thread::sleep_until(start + std::chrono::microseconds(qint64(floodMs) * 1000 * (i + 1) / count));
        }
        sent = true;
    });
    bench::waitFor([&] { return sent.load() && taken >= messages.size(); }, floodMs + 30000);
    result.handledMs = clock.elapsed();
    result.handled = taken;
    publisher.join();
    tick.stop();
    QObject::disconnect(counter);
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    bench::Host host(argc, argv);
    const bench::Options &options = host.options();
    bench::useRole(host.homePath(), true, kOwnUid);
    registerProtocolMetaTypes();

    pelto::test::MosquittoBroker broker;
    if (!bench::startBroker(broker))
        return 1;
    SendAndReceiveMsg::instance()->setClassMembers(kClassId, kTeacherUid, {kTeacherUid, kOwnUid});
    if (!bench::joinClassTransport(broker.uri(), kClassId, kOwnUid))
        return 1;
    BarePahoClient flooder(QStringLiteral("client_student_99999"));
    if (!flooder.connectTo(broker.uri())) {
        std::fprintf(stderr, "the flooding client could not connect\n");
        return 1;
    }
    const QByteArray topic = MqttImSdk::instance()->channelTopic().toUtf8();

    const int count = options.smoke ? 2000 : 100000;
    const int floodMs = options.smoke ? 500 : 10000;
    QList<QByteArray> chosen;
    QList<QByteArray> random;
    for (quint64 n = 1; n <= quint64(count); ++n) {
        chosen.append(presence(uuidText(n, n * 0x9E3779B97F4A7C15ull)));
        random.append(
            presence(uuidText(QRandomGenerator::global()->generate64(), QRandomGenerator::global()->generate64())));
    }
    // The chosen ids meet the table of seen ids empty, as at the start of a class, so it grows under them; the random
    // ids then replace them one by one.
    bench::waitFor([] { return false; }, 300);
    const FloodResult ours = flood(flooder, topic, chosen, floodMs);
    bench::waitFor([] { return false; }, 1000);
    const FloodResult baseline = flood(flooder, topic, random, floodMs);

    // Taken as they come: the last one no later than 1 s after it was sent.
    const bool met = ours.stallMs < 1000 && ours.handled == count && ours.handledMs < floodMs + 1000;
    const auto figure = [count](const FloodResult &r) {
        return QStringLiteral("stall %1 ms, %2 of %3 taken in %4 s")
            .arg(r.stallMs)
            .arg(r.handled)
            .arg(count)
            .arg(double(r.handledMs) / 1000.0, 0, 'f', 1);
    };
    bench::printRow(QStringLiteral("flood of %1 chosen message ids (sent in %2 s)").arg(count).arg(floodMs / 1000.0),
        figure(ours), QStringLiteral("random ids: ") + figure(baseline), QStringLiteral("-"),
        QStringLiteral("stall < 1 s, all taken < 1 s after the last"),
        options.smoke ? QStringLiteral("-") : (met ? QStringLiteral("yes") : QStringLiteral("no")));
    bench::printDetail(
        QStringLiteral("id flood: %1 presence messages a flood from outside the class, QoS 0; the chosen "
                       "ids first, on an empty table of seen ids, then the random ids")
            .arg(count));

    MqttImSdk *sdk = MqttImSdk::instance();
    sdk->leaveChannel();
    sdk->logout();
    sdk->destroyClient();
    return 0;
}
