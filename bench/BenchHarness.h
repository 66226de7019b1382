// The small timing harness the benchmark programs share: warm-up, repetitions, median and spread,
// and the one-line result rows that bench/run.sh gathers into its table.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QProcess;

namespace pelto::test {
class MosquittoBroker;
}
#include <vector>

namespace bench {

struct Sample
{
    double median = 0; // nanoseconds per call
    double spread = 0; // (p90 - p10) / median
    int runs = 0;
};

struct Options
{
    bool smoke = false; // a few repetitions only: shows that the program runs, measures nothing
    QStringList rest; // arguments the harness did not read
};

// Reads "--smoke"; the other arguments are left in rest.
Options parseOptions(int argc, char *argv[]);

// Times fn: warmup calls first, then runs calls, each timed on its own.
Sample measure(const std::function<void()> &fn, int warmup, int runs);

// Times two functions alternately, so that a change of machine load touches both alike.
void measurePair(const std::function<void()> &ours, const std::function<void()> &baseline, int warmup, int runs,
    Sample *oursOut, Sample *baselineOut);

// The median of whole-number figures, leaving out those that are -1 (not measured); -1 when none is left.
qint64 medianOf(std::vector<qint64> values);

// CPU time of the whole process so far, in nanoseconds.
qint64 processCpuNs();
// Resident memory of a process (this one when pid is 0), in KiB; -1 when it cannot be read.
qint64 residentKib(qint64 pid = 0);
// The highest resident memory of a process so far (this one when pid is 0), in KiB; -1 when unknown.
qint64 peakResidentKib(qint64 pid = 0);
// Starts bench_empty_window beside this program, waits until it shows its window and returns its peak
// resident memory then, in KiB; -1 when it did not show.
qint64 emptyWindowPeakKib();

// "12.3 ms", "456 us", "789 ns".
QString formatNs(double ns);
// One line describing a sample, for the detail part of the output.
QString describe(const QString &what, const Sample &s);

// The built-in role and the logged-in user, as the program has them after login.
void useRole(const QString &folder, bool student, const QString &uid);
// Log lines are still formatted by their callers but go nowhere: the terminal would be the bottleneck.
void quietLogs();

// Runs the event loop until done() is true or limitMs passed; the last answer of done().
bool waitFor(const std::function<bool()> &done, int limitMs = 10000);

// Starts the benchmark's own broker; false, with a line on stderr, when mosquitto is missing or does not start.
bool startBroker(pelto::test::MosquittoBroker &broker);

// Logs the program's MQTT transport into the broker as uid and joins the class's topics, as a member
// entering the class does; false, with a line on stderr, when either does not happen in time.
bool joinClassTransport(const QString &brokerUri, const QString &classId, const QString &uid);

// One row of the table: path, our figure, the baseline figure, ratio, goal, met ("yes", "no" or "-").
void printRow(const QString &path, const QString &ours, const QString &baseline, const QString &ratio,
    const QString &goal, const QString &met);
// A detail line, printed under the table by run.sh.
void printDetail(const QString &text);
// A figure in milliseconds for a row, "-" when it is missing (negative).
QString ms(qint64 value);
// ours / baseline for a row, "-" when either is missing.
QString ratio(qint64 ours, qint64 baseline);

// Starts the prepared process and runs this event loop (servers of the benchmark serve meanwhile) until it ends
// or limitMs passed, when it is killed; its standard output's words.
QList<QByteArray> runChildWords(QProcess &process, const QString &program, const QStringList &arguments, int limitMs);

} // namespace bench
