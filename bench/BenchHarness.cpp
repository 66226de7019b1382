/*
 * Times functions, reads processes' memory and CPU time, prepares role, user, broker and MQTT
 * transport, and prints tab-separated result lines. Single timings are gathered in a vector, which
 * summarise() sorts into a Sample for formatNs() and describe() to turn into text. A whole-number
 * figure that could not be taken travels as -1: medianOf() drops it, ms() and ratio() show a dash.
 * waitFor() and runChildWords() run the caller's event loop, so other handlers can run inside
 * them.
 */
#include "bench/BenchHarness.h"

#include "core/BuiltinSettings.h"
#include "core/GlobalDataMgr.h"
#include "session/StudentCurrentUser.h"
#include "session/TeacherCurrentUser.h"
#include "signal/MqttImSdk.h"
#include "tests/support/MosquittoBroker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <time.h>

namespace bench {

namespace {

Sample summarise(std::vector<double> times)
{
    Sample s;
    s.runs = int(times.size());
    if (times.empty())
        return s;
    std::sort(times.begin(), times.end());
    // Adding 0.5 before the cast rounds to the nearest index. With 10 sorted times the median is
    // index 5 (4.5 + 0.5), p10 is index 1 and p90 is index 8.
    const auto at = [&times](double q) { return times[size_t(q * double(times.size() - 1) + 0.5)]; };
    s.median = at(0.5);
    // A median of 0 cannot be divided by, so the spread is then 0.
    s.spread = s.median > 0 ? (at(0.9) - at(0.1)) / s.median : 0;
    return s;
}

double timeOnce(const std::function<void()> &fn)
{
    QElapsedTimer timer;
    timer.start();
    fn();
    return double(timer.nsecsElapsed());
}

} // namespace

Options parseOptions(int argc, char *argv[])
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--smoke"))
            options.smoke = true;
        else
            options.rest << arg;
    }
    return options;
}

Sample measure(const std::function<void()> &fn, int warmup, int runs)
{
    for (int i = 0; i < warmup; ++i)
        fn();
    std::vector<double> times;
    // runs must not be negative, since the cast would make it a huge size. With 0 runs the sample
    // stays all zero.
    times.reserve(size_t(runs));
    for (int i = 0; i < runs; ++i)
        times.push_back(timeOnce(fn));
    return summarise(std::move(times));
}

void measurePair(const std::function<void()> &ours, const std::function<void()> &baseline, int warmup, int runs,
    Sample *oursOut, Sample *baselineOut)
{
    for (int i = 0; i < warmup; ++i) {
        ours();
        baseline();
    }
    std::vector<double> a;
    std::vector<double> b;
    a.reserve(size_t(runs));
    b.reserve(size_t(runs));
    for (int i = 0; i < runs; ++i) {
        // Alternating which goes first keeps cache warmth from favouring one side.
        if (i % 2 == 0) {
            a.push_back(timeOnce(ours));
            b.push_back(timeOnce(baseline));
        } else {
            b.push_back(timeOnce(baseline));
            a.push_back(timeOnce(ours));
        }
    }
    *oursOut = summarise(std::move(a));
    *baselineOut = summarise(std::move(b));
}

// The clock adds up all threads, so the difference of two readings can exceed the wall time
// between them.
qint64 processCpuNs()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

namespace {

qint64 statusKib(qint64 pid, const QString &field)
{
    QFile status(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The multiline option lets the caret match at each line's start. The line "VmRSS:   5120 kB"
    // gives 5120; a missing line gives -1, as an unreadable file does.
    const QRegularExpression line(
        QStringLiteral(R"(^%1:\s+(\d+)\s+kB)").arg(field), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

} // namespace

qint64 residentKib(qint64 pid)
{
    return statusKib(pid, QStringLiteral("VmRSS"));
}

qint64 peakResidentKib(qint64 pid)
{
    return statusKib(pid, QStringLiteral("VmHWM"));
}

qint64 emptyWindowPeakKib()
{
    QProcess process;
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_empty_window"), QStringList());
    if (!process.waitForStarted(10000))
        return -1;
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    // Ends on the child's first full line, on its exit or after 30 s; each turn blocks for at most
    // 50 ms.
    while (!out.contains('\n') && timer.elapsed() < 30000 && process.state() == QProcess::Running) {
        process.waitForReadyRead(50);
        out += process.readAllStandardOutput();
    }
    // Read before terminate(), because the figures in /proc go away with the process.
    const qint64 peak = out.startsWith("shown ") ? peakResidentKib(process.processId()) : -1;
    process.terminate();
    // terminate() only asks, so a child still there after 10 s is killed.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return peak;
}

void useRole(const QString &folder, bool student, const QString &uid)
{
    const QString path = folder + (student ? QStringLiteral("/student.ini") : QStringLiteral("/teacher.ini"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(QStringLiteral("[EnvConfig]\nrole=%1\nenv=master\n")
                       .arg(student ? QStringLiteral("student") : QStringLiteral("teacher"))
                       .toUtf8());
        // Closed before the path is handed on, so that a reader finds the whole text.
        file.close();
    }
    setBuiltinSettingsFileForTesting(path);
    if (student) {
        StudentUserInfo info;
        info.id = uid;
        StudentCurrentUser::instance()->setUserInfo(info);
    } else {
        TeacherUserInfo info;
        info.id = uid;
        TeacherCurrentUser::instance()->setUserInfo(info);
    }
}

void quietLogs()
{
    // The handler is process-wide and drops warnings too. Result rows and the harness's own error
    // lines go through stdio and still appear.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}

qint64 medianOf(std::vector<qint64> values)
{
    values.erase(std::remove(values.begin(), values.end(), qint64(-1)), values.end());
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    // An even count gives the upper of the two middle values: 10, 20, 30, 40 gives 30.
    return values[values.size() / 2];
}

QString formatNs(double ns)
{
    if (ns >= 1e9)
        return QStringLiteral("%1 s").arg(ns / 1e9, 0, 'f', 2);
    // Two decimals below 10 of the unit, one from there on: 1234567 gives 1.23 ms, 12345678 gives
    // 12.3 ms.
    if (ns >= 1e6)
        return QStringLiteral("%1 ms").arg(ns / 1e6, 0, 'f', ns >= 1e7 ? 1 : 2);
    if (ns >= 1e3)
        return QStringLiteral("%1 us").arg(ns / 1e3, 0, 'f', ns >= 1e4 ? 1 : 2);
    return QStringLiteral("%1 ns").arg(ns, 0, 'f', 0);
}

QString describe(const QString &what, const Sample &s)
{
    // The later arg() calls search the text again, so what must not contain a percent sign
    // followed by a digit.
    return QStringLiteral("%1: median %2, spread p10-p90 %3% of the median, %4 runs")
        .arg(what, formatNs(s.median))
        .arg(s.spread * 100, 0, 'f', 1)
        .arg(s.runs);
}

void printRow(const QString &path, const QString &ours, const QString &baseline, const QString &ratio,
    const QString &goal, const QString &met)
{
    // The cells must hold no tab or line break, which would shift the columns or split the row.
    const QString row
        = QStringList {QStringLiteral("ROW"), path, ours, baseline, ratio, goal, met}.join(QLatin1Char('\t'));
    std::printf("%s\n", row.toUtf8().constData());
    std::fflush(stdout);
}

void printDetail(const QString &text)
{
    std::printf("DETAIL\t%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

bool waitFor(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    // The time is checked only between turns, so a slow handler can overrun limitMs. If done() is
    // true at once, no events are processed.
    while (!done() && timer.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Asked once more so that a condition met in the last turn counts; done() must therefore bear
    // repeated calls.
    return done();
}

QString ms(qint64 value)
{
    return value < 0 ? QStringLiteral("-") : QStringLiteral("%1 ms").arg(value);
}

QString ratio(qint64 ours, qint64 baseline)
{
    return ours < 0 || baseline <= 0 ? QStringLiteral("-") : QString::number(double(ours) / double(baseline), 'f', 2);
}

QList<QByteArray> runChildWords(QProcess &process, const QString &program, const QStringList &arguments, int limitMs)
{
    QEventLoop loop;
    QObject::connect(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop, &QEventLoop::quit);
    // A program that cannot start emits no finished(), so this signal is what ends the wait early.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    process.start(program, arguments);
    loop.exec();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
    // Any run of white space separates words: "shown 412 stall 35" gives four. No output gives one
    // empty word, not an empty list.
    return process.readAllStandardOutput().simplified().split(' ');
}

bool startBroker(pelto::test::MosquittoBroker &broker)
{
    if (pelto::test::MosquittoBroker::binaryPath().isEmpty()) {
        std::fprintf(stderr, "mosquitto is not installed (scripts/install-deps.sh)\n");
        return false;
    }
    if (!broker.start()) {
        std::fprintf(stderr, "mosquitto: %s\n", qPrintable(broker.errorString()));
        return false;
    }
    return true;
}

bool joinClassTransport(const QString &brokerUri, const QString &classId, const QString &uid)
{
    MqttImSdk *sdk = MqttImSdk::instance();
    GlobalDataMgr::instance()->setMqttAddrList({brokerUri});
    GlobalDataMgr::instance()->initMqttAddr();
    sdk->init(uid);
    int logins = 0;
    int joins = 0;
    // Declared after the counters and so destroyed before them: that cuts the connections, whose
    // lambdas refer to these locals, from the transport that lives on. They are made before
    // login() so that no signal is missed.
    QObject context;
    QObject::connect(sdk, &MqttImSdk::signal_loginSuccess, &context, [&logins] { ++logins; });
    QObject::connect(sdk, &MqttImSdk::signal_joinChannelSuccess, &context, [&joins] { ++joins; });
    sdk->login(classId, uid, QStringLiteral("bench-cookie"));
    if (!waitFor([&] { return logins > 0; })) {
        std::fprintf(stderr, "the transport did not log in\n");
        return false;
    }
    sdk->joinChannel(classId, uid);
    // One success signal is not enough; the second must come too. Login and join each have their
    // own 10 s.
    if (!waitFor([&] { return joins >= 2; })) {
        std::fprintf(stderr, "the transport did not join the class topics\n");
        return false;
    }
    return true;
}

} // namespace bench
