// Live media on the media server: one publisher and three viewers in processes of their own, in a
// private network namespace, once behind each engine kind (the Agora kind, then the Tencent kind).
// Reports the end-to-end video latency (the capture time stamped into the test picture to the
// decoded frame at each viewer) and the CPU share per stream of the publisher, a viewer and the
// media server. Needs root for the namespace.

#include "bench/BenchHarness.h"
#include "tests/support/MediaServer.h"
#include "tests/support/TempDataRoot.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <memory>
#include <unistd.h>
#include <vector>

using pelto::test::MediaServer;

namespace {

// Each kind gets a room of its own, numbered kFirstRoom + (kind - 4): kind 4 uses 60001 and kind 5
// uses 60002. main creates both rooms before any peer starts.
constexpr quint64 kFirstRoom = 60001;
constexpr int kPublisher = 1;
constexpr int kViewers = 3;

// CPU seconds (user + system) a process has used, from /proc.
double cpuSeconds(qint64 pid)
{
    // A stat file that cannot be opened or is too short gives 0. Callers use only the difference
    // between two readings of the same process.
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = file.readAll();
    // The command name stands in parentheses and may itself hold spaces or a closing parenthesis,
    // so the fields are counted from the last one. Skipping ") " makes fields[0] the process
    // state, the third field of the line, which puts user time at index 11 and system time at
    // index 12.
    const int close = text.lastIndexOf(')');
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    // Both times are in clock ticks: at 100 ticks a second, 200 user and 50 system ticks give 2.5
    // s.
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// One peer process and what it has reported. The constructor starts it and the destructor ends it.
// The output handler holds this object's address, so a Member must stay where it was built; the
// viewers are therefore kept through unique_ptr.
class Member
{
public:
    Member(int kind, quint64 room, const QString &url, const QString &key, int uid, bool receiveOnly)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PELTO_RTC_BACKEND"), QStringLiteral("webrtc"));
        env.insert(QStringLiteral("PELTO_MEDIA_SERVER"), url);
        env.insert(QStringLiteral("PELTO_MEDIA_SOURCE"), QStringLiteral("testpattern"));
        env.insert(QStringLiteral("PELTO_MEDIA_ICE_ADDRESS"), QLatin1String(MediaServer::kAddress));
        env.insert(QStringLiteral("PELTO_MEDIA_PLAYOUT"), QStringLiteral("0"));
        process.setProcessEnvironment(env);
        QStringList args {
            QStringLiteral("--kind"), QString::number(kind), QString::number(room), key, QString::number(uid)};
        if (receiveOnly)
            args << QStringLiteral("receive");
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] {
            // Only whole lines are taken; a partial one stays buffered until its end arrives.
            while (process.canReadLine()) {
                const QList<QByteArray> parts = process.readLine().trimmed().split(' ');
                // "frame <uid> <pattern> <latency> <count>"
                if (parts.size() == 5 && parts[0] == "frame" && parts[1].toInt() == kPublisher) {
                    // The peer's own count replaces the old value, so it keeps up even while
                    // latencies are not being collected.
                    frames = parts[4].toULongLong();
                    // Samples from outside the measured window and negative latencies are dropped.
                    if (measuring && parts[3].toInt() >= 0)
                        latencies.push_back(parts[3].toDouble());
                }
            }
        });
        // Standard output is left for the frame lines, while the peer's errors go straight to this
        // program's standard error.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(PELTO_LIVE_PEER_PATH), args);
    }
    ~Member()
    {
        // The peer has 5 s to leave by itself before it is killed; the last wait collects a killed
        // process and returns at once if it has already ended.
        process.write("quit\n");
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(5000);
    }
    QProcess process;
    std::vector<double> latencies;
    quint64 frames = 0;
    bool measuring = false;
};

// Takes the values by copy, so sorting leaves the caller's order alone. The index is rounded down
// without interpolation: for 10 values and p = 0.9, 0.9 * 9 = 8.1 picks index 8, the ninth
// smallest. No values give -1.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[size_t(p * double(values.size() - 1))];
}

QString kindName(int kind)
{
    return kind == 5 ? QStringLiteral("Tencent kind") : QStringLiteral("Agora kind");
}

void skip(int kind, const QString &why)
{
    bench::printRow(QStringLiteral("8 Live video latency, 1 publisher to 3 viewers, %1").arg(kindName(kind)),
        QStringLiteral("skipped"), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("figure"),
        QStringLiteral("-"));
    bench::printDetail(QStringLiteral("live media (%1): %2").arg(kindName(kind), why));
}

// One publisher and three viewers behind engines of one kind; false when nothing was measured.
bool measureKind(int kind, quint64 room, MediaServer &server, const QString &key, int measureMs)
{
    Member publisher(kind, room, server.url(), key, kPublisher, false);
    std::vector<std::unique_ptr<Member>> viewers;
    for (int i = 0; i < kViewers; ++i)
        viewers.push_back(std::make_unique<Member>(kind, room, server.url(), key, 100 + i, true));
    // Settled once every viewer decodes the publisher's picture.
    QElapsedTimer waited;
    waited.start();
    const auto allSee
        = [&] { return std::all_of(viewers.begin(), viewers.end(), [](const auto &v) { return v->frames > 30; }); };
    // qWait runs the event loop, which delivers the peers' output; a plain sleep here would leave
    // every frame count at 0.
    while (!allSee() && waited.elapsed() < 30000)
        QTest::qWait(50);
    if (!allSee()) {
        skip(kind, QStringLiteral("the viewers received no video within 30 s"));
        return false;
    }

    // The first CPU readings come after all viewers have settled, so process start and connecting
    // do not count towards the shares.
    const double publisherBefore = cpuSeconds(publisher.process.processId());
    std::vector<double> viewersBefore;
    for (const auto &v : viewers) {
        viewersBefore.push_back(cpuSeconds(v->process.processId()));
        v->measuring = true;
    }
    const double serverBefore = cpuSeconds(server.processId());
    QElapsedTimer window;
    window.start();
    QTest::qWait(measureMs);
    // The wait can overrun measureMs, so the shares are divided by the time that really passed: 3
    // CPU seconds in 20 s is 15% of a core.
    const double seconds = double(window.elapsed()) / 1000.0;
    const double publisherShare = 100.0 * (cpuSeconds(publisher.process.processId()) - publisherBefore) / seconds;
    double viewerShare = 0;
    std::vector<double> all;
    QStringList perViewer;
    for (size_t i = 0; i < viewers.size(); ++i) {
        viewers[i]->measuring = false;
        viewerShare += 100.0 * (cpuSeconds(viewers[i]->process.processId()) - viewersBefore[i]) / seconds;
        all.insert(all.end(), viewers[i]->latencies.begin(), viewers[i]->latencies.end());
        perViewer << QStringLiteral("%1 ms").arg(percentile(viewers[i]->latencies, 0.5), 0, 'f', 0);
    }
    viewerShare /= double(viewers.size());
    // The server forwards one video and one audio stream to each viewer.
    const double serverShare = 100.0 * (cpuSeconds(server.processId()) - serverBefore) / seconds / kViewers;

    // Median and p90 are taken over the samples of all viewers pooled together, not averaged from
    // each viewer's figure.
    bench::printRow(QStringLiteral("8 Live video latency, 1 publisher to 3 viewers, %1 (median)").arg(kindName(kind)),
        QStringLiteral("%1 ms").arg(percentile(all, 0.5), 0, 'f', 0),
        QStringLiteral("p90 %1 ms").arg(percentile(all, 0.9), 0, 'f', 0), QStringLiteral("-"), QStringLiteral("figure"),
        QStringLiteral("-"));
    bench::printRow(QStringLiteral("8 Live CPU per stream, %1 (publisher / viewer / server)").arg(kindName(kind)),
        QStringLiteral("%1% / %2% / %3% of a core")
            .arg(publisherShare, 0, 'f', 1)
            .arg(viewerShare, 0, 'f', 1)
            .arg(serverShare, 0, 'f', 1),
        QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("figure"), QStringLiteral("-"));
    bench::printDetail(
        QStringLiteral("live media (%1): 320x240@15 VP8 + Opus test pattern and tone, %2 s measured, %3 latency "
                       "samples; median per viewer %4; the publisher also captures and encodes, a viewer decodes "
                       "one video and one audio stream, the server share is per forwarded viewer")
            .arg(kindName(kind))
            .arg(seconds, 0, 'f', 1)
            .arg(all.size())
            .arg(perViewer.join(QStringLiteral(", "))));
    // One viewer with samples is enough to count as measured.
    return !all.empty();
}

} // namespace

int main(int argc, char *argv[])
{
    pelto::test::TempDataRoot dataRoot;
    QCoreApplication app(argc, argv);
    const bench::Options options = bench::parseOptions(argc, argv);
    // The variable counts when set to any value, even an empty one. Under CI a failed set-up ends
    // the run with 1, elsewhere the kinds are reported as skipped and it ends with 0.
    const bool ci = qEnvironmentVariableIsSet("CI");
    const int kinds[] = {4, 5};
    QString why;
    // Comes before the server and the peers are started, since child processes inherit the network
    // namespace.
    if (!MediaServer::enterPrivateNetwork(&why)) {
        for (const int kind : kinds)
            skip(kind, why);
        return ci ? 1 : 0;
    }
    MediaServer server(10);
    const QString key = QString::number(QRandomGenerator::global()->generate64(), 36);
    bool ready = server.start();
    // After the first failure no further room is created, so server.error() is read with no later
    // call in between.
    for (const int kind : kinds)
        ready = ready && server.createRoom(kFirstRoom + quint64(kind - 4), key);
    if (!ready) {
        for (const int kind : kinds)
            skip(kind, server.error());
        return ci ? 1 : 0;
    }
    const int measureMs = options.smoke ? 2000 : 20000;
    bool measured = true;
    // measureKind stands on the left of && so that the second kind is still measured when the
    // first one failed.
    for (const int kind : kinds)
        measured = measureKind(kind, kFirstRoom + quint64(kind - 4), server, key, measureMs) && measured;
    return measured ? 0 : 1;
}
