// MQTT round trip on a local mosquitto: a message published on the class channel through MqttImSdk,
// answered by an echo client, received back through MqttImSdk; against two bare Paho clients doing
// the same through the same echo client. The echo stands for another member's program, so its
// connection sends without Nagle's delay as the program's does; the bare clients get the same, so the
// baseline is the library and the broker at their best. The goal is a trip well under a frame.
//
// Then a burst: a long stroke's parts, or a newcomer's catch-up, sent to one member in one go, until the broker
// has answered every publish. The transport hands the library ten at a time and keeps the rest in order itself;
// the baseline is a bare client handed the whole burst at once with the same ten in flight, as the transport
// did before (the library then picks up what waits beyond its window only about once a second).

#include "bench/BarePahoClient.h"
#include "bench/BenchHarness.h"
#include "bench/BenchHost.h"
#include "core/GlobalDataMgr.h"
#include "platform/os/TcpNoDelay.h"
#include "protocol/ChatMessage.h"
#include "protocol/MsgPacker.h"
#include "signal/MqttImSdk.h"
#include "tests/support/MosquittoBroker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const QString kClassId = QStringLiteral("900");
const QString kOwnUid = QStringLiteral("42");
const QByteArray kBareChannel("bench/bare/channel");
const QByteArray kBareReply("bench/bare/p2p");
const int kQos = 1; // what the transport publishes and subscribes with
const int kMaxWaitMs = 5000;

} // namespace

int main(int argc, char *argv[])
{
    bench::Host host(argc, argv);
    const bench::Options &options = host.options();
    bench::useRole(host.homePath(), false, kOwnUid);

    pelto::test::MosquittoBroker broker;
    if (!bench::startBroker(broker))
        return 1;

    if (!bench::joinClassTransport(broker.uri(), kClassId, kOwnUid))
        return 1;
    MqttImSdk *sdk = MqttImSdk::instance();

    // The echo client: another member's program answering on the sender's own topic, with its own id
    // as the sender (the transport drops its own messages).
    const QByteArray ourChannel = sdk->channelTopic().toUtf8();
    const QByteArray ourReply = sdk->p2pTopic().toUtf8();
    const QByteArray ownSender = QByteArray("\"sender\":\"") + kOwnUid.toUtf8() + '"';
    const QByteArray peerSender("\"sender\":\"7\"");
    BarePahoClient echo(QStringLiteral("bench_echo"));
    echo.setHandler([&](const QByteArray &topic, const QByteArray &payload) {
        if (!payload.contains("bench-ping"))
            return;
        QByteArray answer = payload;
        answer.replace(ownSender, peerSender);
        echo.publish(topic == kBareChannel ? kBareReply : ourReply, answer, kQos);
    });
    BarePahoClient bare(QStringLiteral("bench_bare"));
    if (!echo.connectTo(broker.uri()) || !echo.subscribe(QString::fromUtf8(ourChannel), kQos)
        || !echo.subscribe(QString::fromUtf8(kBareChannel), kQos) || !bare.connectTo(broker.uri())
        || !bare.subscribe(QString::fromUtf8(kBareReply), kQos)) {
        std::fprintf(stderr, "the bare clients could not connect\n");
        return 1;
    }
    platform::setNoDelayOnConnectionsTo(quint16(QUrl(broker.uri()).port()));

    MsgPacker packer;
    int timeouts = 0;

    // Ours: the text is packed before the clock starts; the trip ends when the transport's arrival
    // signal carries the answer on the GUI thread.
    QString pending;
    QEventLoop loop;
    QObject::connect(sdk, &MqttImSdk::signal_messageArrived, &loop, [&](const QString &text) {
        if (!pending.isEmpty() && text.contains(pending))
            loop.quit();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, [&] {
        ++timeouts;
        loop.quit();
    });
    std::vector<QString> oursTexts;
    std::vector<QString> oursIds;
    const auto nextPing = [&](std::vector<QString> &texts, std::vector<QString> &ids) {
        ChatMessage chat;
        chat.class_id = kClassId;
        chat.content_cn = QStringLiteral("bench-ping");
        chat.content_en = chat.content_cn;
        chat.to_user = QStringLiteral("7");
        const QString text = packer.packMsg(chat, 3, kOwnUid);
        texts.push_back(text);
        ids.push_back(QJsonDocument::fromJson(text.toUtf8()).object().value(QStringLiteral("uuid")).toString());
    };
    size_t oursNext = 0;
    const auto ours = [&] {
        pending = oursIds[oursNext];
        guard.start(kMaxWaitMs);
        sdk->sendChannelMsg(oursTexts[oursNext]);
        loop.exec();
        guard.stop();
        pending.clear();
        ++oursNext;
    };

    // Bare: the library's arrival callback wakes the waiting thread.
    std::mutex mutex;
    std::condition_variable arrived;
    QByteArray barePending;
    bool bareDone = false;
    bare.setHandler([&](const QByteArray &, const QByteArray &payload) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!barePending.isEmpty() && payload.contains(barePending)) {
            bareDone = true;
            arrived.notify_one();
        }
    });
    std::vector<QString> bareTexts;
    std::vector<QString> bareIds;
    size_t bareNext = 0;
    const auto baseline = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        barePending = bareIds[bareNext].toUtf8();
        bareDone = false;
        bare.publish(kBareChannel, bareTexts[bareNext].toUtf8(), kQos);
        if (!arrived.wait_for(lock, std::chrono::milliseconds(kMaxWaitMs), [&] { return bareDone; }))
            ++timeouts;
        barePending.clear();
        ++bareNext;
    };

    const int runs = options.smoke ? 5 : 200;
    const int warmup = options.smoke ? 1 : 20;
    for (int i = 0; i < runs + warmup; ++i) {
        nextPing(oursTexts, oursIds);
        nextPing(bareTexts, bareIds);
    }
    bench::Sample oursSample;
    bench::Sample bareSample;
    bench::measurePair(ours, baseline, warmup, runs, &oursSample, &bareSample);

    BarePahoClient windowed(QStringLiteral("bench_windowed"));
    windowed.setWindow(MqttImSdk::kInFlightWindow);
    if (!windowed.connectTo(broker.uri())) {
        std::fprintf(stderr, "the windowed client could not connect\n");
        return 1;
    }
    ChatMessage long_;
    long_.class_id = kClassId;
    long_.content_cn = QString(600, QLatin1Char('x'));
    long_.content_en = long_.content_cn;
    long_.to_user = QStringLiteral("7");
    const QString part = packer.packMsg(long_, 3, kOwnUid);
    const QByteArray partBytes = part.toUtf8();
    const QByteArray burstTopic("bench/burst/p2p");
    const int burst = options.smoke ? 30 : 100;
    // Long enough for the baseline's slowest burst.
    const qint64 burstLimitMs = 120000;
    int oursAnswered = 0;
    // Only the burst's answers count: the leave at the end is answered as the connection closes.
    const auto answered = [&](bool ok) {
        if (pending != QLatin1String("burst"))
            return;
        timeouts += ok ? 0 : 1;
        if (++oursAnswered >= burst)
            loop.quit();
    };
    QObject::connect(sdk, &MqttImSdk::signal_sendMsgSuccess, &loop, [&] { answered(true); });
    QObject::connect(sdk, &MqttImSdk::signal_sendMsgFailure, &loop, [&] { answered(false); });
    const auto oursBurst = [&] {
        oursAnswered = 0;
        pending = QStringLiteral("burst");
        guard.start(int(burstLimitMs));
        for (int i = 0; i < burst; ++i)
            sdk->sendPeerMsg(QStringLiteral("7"), part);
        if (oursAnswered < burst)
            loop.exec();
        guard.stop();
        pending.clear();
    };
    const auto bareBurst = [&] {
        const int target = windowed.answered() + burst;
        for (int i = 0; i < burst; ++i)
            windowed.publishCounted(burstTopic, partBytes, kQos);
        QElapsedTimer waited;
        waited.start();
        while (windowed.answered() < target && waited.elapsed() < burstLimitMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (windowed.answered() < target)
            ++timeouts;
    };
    bench::Sample oursBurstSample;
    bench::Sample bareBurstSample;
    bench::measurePair(
        oursBurst, bareBurst, options.smoke ? 0 : 1, options.smoke ? 1 : 5, &oursBurstSample, &bareBurstSample);

    sdk->leaveChannel();
    sdk->logout();
    sdk->destroyClient();

    const double ratio = oursSample.median / bareSample.median;
    const double goalNs = 2e6;
    const auto inMs = [](double ns) { return QStringLiteral("%1 ms").arg(ns / 1e6, 0, 'f', 2); };
    bench::printRow(QStringLiteral("3 MQTT round trip (median)"), inMs(oursSample.median), inMs(bareSample.median),
        QString::number(ratio, 'f', 2), QStringLiteral("< 2 ms"),
        oursSample.median < goalNs ? QStringLiteral("yes") : QStringLiteral("no"));
    bench::printDetail(bench::describe(QStringLiteral("round trip through MqttImSdk"), oursSample));
    bench::printDetail(bench::describe(QStringLiteral("round trip between bare Paho clients"), bareSample));
    const double burstRatio = oursBurstSample.median / bareBurstSample.median;
    bench::printRow(QStringLiteral("3 MQTT burst of %1 publishes answered (median)").arg(burst),
        inMs(oursBurstSample.median), inMs(bareBurstSample.median), QString::number(burstRatio, 'f', 3),
        QStringLiteral("< 1 s"), oursBurstSample.median < 1e9 ? QStringLiteral("yes") : QStringLiteral("no"));
    bench::printDetail(bench::describe(QStringLiteral("burst through MqttImSdk"), oursBurstSample));
    bench::printDetail(
        bench::describe(QStringLiteral("burst handed whole to a bare client, ten in flight"), bareBurstSample));
    if (timeouts > 0)
        bench::printDetail(QStringLiteral("%1 round trips took longer than %2 ms").arg(timeouts).arg(kMaxWaitMs));
    return 0;
}
