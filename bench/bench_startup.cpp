// Start-up and memory at the login window: the time from process start until the program has shown
// its login window, against an empty Qt widgets program that shows one window; and the resident
// memory of both at that moment.
//
// The program's marker is the main-log line it writes right after the login window is shown and
// styled, before its event loop starts; the line carries its time in epoch milliseconds, so how
// often the log is read does not change the figure.

#include "bench/BenchHarness.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <vector>

#include <unistd.h>

namespace {

const QByteArray kMarker("AsyncMicphoneVolumnKeeper Init");

struct Launch
{
    qint64 startupMs = -1;
    qint64 residentKib = -1;
};

QProcessEnvironment environmentIn(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// The marker's time in the newest main log below home, or -1.
qint64 markerTime(const QString &home, qint64 notBefore)
{
    QDirIterator it(
        home + QStringLiteral("/.local"), {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray &line : lines) {
            if (!line.contains(kMarker))
                continue;
            bool ok = false;
            const qint64 at = line.left(line.indexOf(' ')).toLongLong(&ok);
            if (ok && at >= notBefore)
                return at;
        }
    }
    return -1;
}

// Starts the program, waits for its marker (the log, or a "shown <ms>" line on stdout), reads its
// resident memory and ends it.
Launch launch(const QString &program, const QString &home, bool markerInLog)
{
    Launch result;
    QProcess process;
    process.setProcessEnvironment(environmentIn(home));
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    process.start(program, QStringList());
    if (!process.waitForStarted(10000))
        return result;
    QElapsedTimer timeout;
    timeout.start();
    qint64 shownAt = -1;
    QByteArray out;
    while (shownAt < 0 && timeout.elapsed() < 30000 && process.state() == QProcess::Running) {
        if (markerInLog) {
            process.waitForReadyRead(5);
            process.readAllStandardOutput();
            shownAt = markerTime(home, started);
        } else {
            process.waitForReadyRead(50);
            out += process.readAllStandardOutput();
            const int at = out.indexOf("shown ");
            if (at >= 0 && out.indexOf('\n', at) > at)
                shownAt = out.mid(at + 6, out.indexOf('\n', at) - at - 6).toLongLong();
        }
    }
    if (shownAt >= 0) {
        result.startupMs = shownAt - started;
        result.residentKib = bench::residentKib(process.processId());
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return result;
}

qint64 median(std::vector<qint64> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bench::Options options = bench::parseOptions(argc, argv);
    const QString dir = QCoreApplication::applicationDirPath();
    const QString pelto = options.rest.value(0, dir + QStringLiteral("/pelto"));
    const QString empty = options.rest.value(1, dir + QStringLiteral("/bench_empty_window"));
    if (!QFile::exists(pelto) || !QFile::exists(empty)) {
        std::fprintf(stderr, "usage: bench_startup [--smoke] [pelto] [bench_empty_window]\n");
        return 1;
    }
    const int runs = options.smoke ? 1 : 11;

    // The program keeps one instance per user and quits when it finds another process of its own
    // executable name: started under a name of this run's own (a hard link beside it, so that the
    // files it reads from its folder are there), it does not meet a pelto someone else runs.
    const QString ownName = QStringLiteral("%1/pelto-bench-%2")
                                .arg(QFileInfo(pelto).absolutePath())
                                .arg(QCoreApplication::applicationPid());
    QString program = pelto;
    if (::link(QFile::encodeName(pelto).constData(), QFile::encodeName(ownName).constData()) == 0)
        program = ownName;
    const auto removeLink = qScopeGuard([&] {
        if (program == ownName)
            QFile::remove(ownName);
    });

    // One home for all runs, so that only the first finds it empty; that run is the warm-up.
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(home.path() + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    launch(program, home.path(), true);
    launch(empty, home.path(), false);

    std::vector<qint64> oursMs, bareMs, oursKib, bareKib;
    for (int i = 0; i < runs; ++i) {
        const Launch a = launch(program, home.path(), true);
        const Launch b = launch(empty, home.path(), false);
        if (a.startupMs < 0 || b.startupMs < 0) {
            std::fprintf(stderr, "a program did not show its window (%lld, %lld)\n", a.startupMs, b.startupMs);
            return 1;
        }
        oursMs.push_back(a.startupMs);
        bareMs.push_back(b.startupMs);
        oursKib.push_back(a.residentKib);
        bareKib.push_back(b.residentKib);
    }
    const qint64 ours = median(oursMs);
    const qint64 bare = std::max<qint64>(1, median(bareMs));
    const double ratio = double(ours) / double(bare);
    bench::printRow(QStringLiteral("6 Start-up to login window shown (median)"), QStringLiteral("%1 ms").arg(ours),
        QStringLiteral("%1 ms").arg(bare), QString::number(ratio, 'f', 2), QStringLiteral("<= 1.50"),
        ratio <= 1.5 ? QStringLiteral("yes") : QStringLiteral("no"));
    const qint64 oursMem = median(oursKib);
    const qint64 bareMem = std::max<qint64>(1, median(bareKib));
    bench::printRow(QStringLiteral("7 Resident memory at login window"),
        QStringLiteral("%1 MiB").arg(oursMem / 1024.0, 0, 'f', 1),
        QStringLiteral("%1 MiB").arg(bareMem / 1024.0, 0, 'f', 1), QString::number(double(oursMem) / bareMem, 'f', 2),
        QStringLiteral("figure"), QStringLiteral("-"));
    QStringList all;
    for (size_t i = 0; i < oursMs.size(); ++i)
        all << QStringLiteral("%1/%2").arg(oursMs[i]).arg(bareMs[i]);
    bench::printDetail(QStringLiteral("start-up runs, ms (program/empty window): %1").arg(all.join(QLatin1Char(' '))));
    return 0;
}
