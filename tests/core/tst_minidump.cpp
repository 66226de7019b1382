/*
 * Checks the records that MiniDumpMgr and the fatal signal handler leave after a crash or a
 * freeze. Real crashes happen in a child process started by runCrashingChild(), as they would end
 * the test itself; the test then looks for the record in logDir() and plays the next start with
 * reportLeftCrashRecords() or init(). Other tests call writeDump() in this process or lay out
 * record files by hand. Results are read back from the action and event logs, which init() reopens
 * empty before every run. The user id 4711 set at the start is part of the expected file names, so
 * tests that change it put it back.
 */
#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/ConfigFile.h"
#include "core/DottingLog.h"
#include "core/MiniDumpMgr.h"
#include "core/Paths.h"
#include "core/TimeUtil.h"
#include "platform/crash/FatalSignalHandler.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char **environ;

namespace {

// The error value expected in the event for SIGSEGV and SIGBUS; the other signals report their own
// number. It does not fit a 32-bit int, hence the qint64 column.
constexpr qint64 kAccessViolation = 3221225477LL;

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Looks at the path itself without following a link. The mask drops the file type bits, so the
// result compares directly with 0600 or 0700; -1 on failure equals neither.
int fileMode(const QString &path)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
}

// Freeze records start with "pelto_frozen_" and are not found by this pattern.
QStringList crashRecords()
{
    return QDir(logDir()).entryList({QStringLiteral("pelto_crash_*.dmp")}, QDir::Files);
}

struct ChildResult
{
    pid_t pid = 0;
    // The raw value from waitpid(), to be read with WIFSIGNALED and WTERMSIG. If the child could
    // not be started it stays 0, which reads as a normal exit and fails the tests that expect a
    // signal.
    int status = 0;
    QByteArray errorOutput;
};

// Starts the helper that installs the crash handler and crashes, and waits for it to end.
ChildResult runCrashingChild(const QByteArray &how, const QString &stderrPath, const QByteArray &idAtLogin = {})
{
    // posix_spawn() takes pointers to non-const characters, so each argument is held in an array
    // of its own that lives until the call is done.
    QByteArray program(PELTO_CRASH_CHILD);
    QByteArray appName = QCoreApplication::applicationName().toLocal8Bit();
    QByteArray mode = how;
    QByteArray id = idAtLogin;
    // Without an id the first null ends the list and the child gets no third argument. The
    // application name is passed along because the tests look for the child's record in their own
    // logDir().
    char *arguments[] = {program.data(), appName.data(), mode.data(), id.isEmpty() ? nullptr : id.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray errorFile = QFile::encodeName(stderrPath);
    // Opens the file as the child's standard error and truncates it, so no text from an earlier
    // row remains. Unlike a pipe, a file cannot fill up and block the child while the parent
    // merely waits.
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ChildResult result;
    const int spawned = posix_spawn(&result.pid, program.constData(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return result;
    // A signal arriving in this process can interrupt the wait, which is then repeated. The output
    // is read after the child has ended, so it is complete.
    while (::waitpid(result.pid, &result.status, 0) < 0 && errno == EINTR) { }
    result.errorOutput = readFile(stderrPath);
    return result;
}

} // namespace

class TestMiniDump : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void crashLeavesRecordReportedAtNextStart_data();
    void crashLeavesRecordReportedAtNextStart();
    void unwritableLogFolder();
    void nextStartReportsEachRecordOnce();
    void writeDumpNotesDump_data();
    void writeDumpNotesDump();
    void dumpFileName();

private:
    QStringList actionLines() const;
    QStringList eventLines() const;
    // A folder apart from logDir(), so the logs opened in init() are still there when it clears
    // the record folder right afterwards.
    QTemporaryDir m_logs;
    QString m_actionPath;
    QString m_eventPath;
};

void TestMiniDump::initTestCase()
{
    // Records hold the program's memory: they must be the user's alone whatever the umask, which
    // the crashing child inherits.
    ::umask(0);
    ConfigFile::setPossibleId(QStringLiteral("4711"));
    m_actionPath = m_logs.filePath(QStringLiteral("action.log"));
    m_eventPath = m_logs.filePath(QStringLiteral("event.log"));
}

// Both logs are closed before their files are deleted, so open() starts new ones and the line
// counts of a test begin at zero.
void TestMiniDump::init()
{
    ActionLog::instance()->close();
    DottingLog::instance()->close();
    QFile::remove(m_actionPath);
    QFile::remove(m_eventPath);
    QVERIFY(ActionLog::instance()->open(m_actionPath));
    QVERIFY(DottingLog::instance()->open(m_eventPath));
    const QString folder = logDir();
    // If unwritableLogFolder() stopped halfway, a plain file stands where the folder should be and
    // mkpath() would fail on it.
    QFile::remove(folder);
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
}

// Reads the file from disk, so a line counts once it has been written out. Skipping empty parts
// keeps the line break at the end from adding an entry.
QStringList TestMiniDump::actionLines() const
{
    return QString::fromUtf8(readFile(m_actionPath)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList TestMiniDump::eventLines() const
{
    return QString::fromUtf8(readFile(m_eventPath)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The mode in "how" tells the child which crash to cause. The expected error follows the signal:
// SIGSEGV and SIGBUS give kAccessViolation, SIGILL, SIGFPE and SIGABRT their own number.
void TestMiniDump::crashLeavesRecordReportedAtNextStart_data()
{
    QTest::addColumn<QByteArray>("how");
    QTest::addColumn<int>("signal");
    QTest::addColumn<qint64>("error");
    QTest::addColumn<bool>("onMainThread");
    QTest::addColumn<QByteArray>("idAtLogin");

    QTest::newRow("null pointer write") << QByteArray("segv") << SIGSEGV << kAccessViolation << true << QByteArray();
    QTest::newRow("bus error") << QByteArray("bus") << SIGBUS << kAccessViolation << true << QByteArray();
    QTest::newRow("illegal instruction") << QByteArray("ill") << SIGILL << qint64(SIGILL) << true << QByteArray();
    QTest::newRow("division by zero") << QByteArray("fpe") << SIGFPE << qint64(SIGFPE) << true << QByteArray();
    QTest::newRow("abort") << QByteArray("abort") << SIGABRT << qint64(SIGABRT) << true << QByteArray();
    QTest::newRow("crash on another thread")
        << QByteArray("thread") << SIGSEGV << kAccessViolation << false << QByteArray();
    // The crashing thread has no stack left here. A handler running on that same stack would fault
    // again and leave no record, so this row passes only if it has a separate one.
    QTest::newRow("stack overflow") << QByteArray("overflow") << SIGSEGV << kAccessViolation << true << QByteArray();
    // The id changes in the child before it crashes, and the file name must show 5150 and not the
    // earlier id.
    QTest::newRow("crash after a login with a new id")
        << QByteArray("segv") << SIGSEGV << kAccessViolation << true << QByteArray("5150");
}

void TestMiniDump::crashLeavesRecordReportedAtNextStart()
{
    QFETCH(QByteArray, how);
    QFETCH(int, signal);
    QFETCH(qint64, error);
    QFETCH(bool, onMainThread);
    QFETCH(QByteArray, idAtLogin);

    const ChildResult child = runCrashingChild(how, m_logs.filePath(QStringLiteral("stderr.txt")), idAtLogin);
    // Sets the id again in case the child's login has stored its own where this process reads it;
    // later rows expect 4711.
    ConfigFile::setPossibleId(QStringLiteral("4711"));
    QVERIFY(child.pid > 0);
    // The child must end by the signal itself and not by an exit from the handler, so that whoever
    // started the program still sees a crash.
    QVERIFY2(WIFSIGNALED(child.status), qPrintable(QStringLiteral("status %1").arg(child.status)));
    QCOMPARE(WTERMSIG(child.status), signal);
    QVERIFY(child.errorOutput.contains("program crashes!!qimbo7UnhandledExceptionFilter"));

    const QStringList records = crashRecords();
    QCOMPARE(records.size(), 1);
    const QString name = records.first();
    // The name holds version, id, seconds, local time, process id and a last number for the
    // thread. The captures are the seconds (1), the time text (2) and the thread (3); version and
    // id are escaped or plain digits, so they match literally.
    const QRegularExpression pattern(
        QStringLiteral("^pelto_crash_%1_%2_(\\d+)_(\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d)_%3_(\\d+)\\.dmp$")
            .arg(QRegularExpression::escape(appVersion()))
            .arg(idAtLogin.isEmpty() ? QStringLiteral("4711") : QString::fromLatin1(idAtLogin))
            .arg(child.pid));
    const QRegularExpressionMatch match = pattern.match(name);
    QVERIFY2(match.hasMatch(), qPrintable(name));
    // Both spellings of the time must describe the same second, so the text is computed again from
    // the captured number.
    QCOMPARE(match.captured(2),
        formatDateTime(
            QDateTime::fromSecsSinceEpoch(match.captured(1).toLongLong()), QStringLiteral("yyyy-MM-dd-hh-mm-ss")));
    // The main thread's number equals the process id on Linux, while another thread has a
    // different one. This shows that the crashing thread is recorded.
    QCOMPARE(match.captured(3).toLongLong() == child.pid, onMainThread);
    QVERIFY(child.errorOutput.contains("dumpFilePath:" + QFile::encodeName(joinPath(logDir(), name))));

    const QByteArray record = readFile(joinPath(logDir(), name));
    // With the umask at 0 nothing narrows the modes from outside, so the record must have been
    // created with exactly these permissions. The folder came from mkpath() in init(), which alone
    // would have left it open to others.
    QCOMPARE(fileMode(joinPath(logDir(), name)), 0600);
    QCOMPARE(fileMode(logDir()), 0700);
    // The three lines must stand at the very start and in this order, as the next start finds the
    // status and the signal there.
    const QByteArray head = "pelto crash record\nstatus: unreported\nsignal: " + QByteArray::number(signal) + ' '
        + platform::crash::FatalSignalHandler::signalName(signal) + '\n';
    QVERIFY2(record.startsWith(head), record.left(200).constData());
    QVERIFY(record.contains("\naddress: 0x"));
    const int frames = record.indexOf("\nbacktrace:\n");
    QVERIFY(frames > 0);
    // The heading with its two line breaks takes 12 bytes, so at least 9 bytes of backtrace must
    // follow it.
    QVERIFY(record.size() > frames + 20);
    // This mode writes through a null pointer, so the faulting address is known: zero, padded to
    // 16 digits.
    if (how == "segv")
        QVERIFY(record.contains("\naddress: 0x0000000000000000\n"));

    // The next start notes the crash once.
    QVERIFY(actionLines().isEmpty());
    QCOMPARE(MiniDumpMgr::reportLeftCrashRecords(), 1);
    const QStringList actions = actionLines();
    QCOMPARE(actions.size(), 1);
    QVERIFY2(actions.first().startsWith(QLatin1String("error,")), qPrintable(actions.first()));
    QVERIFY2(actions.first().endsWith(QStringLiteral(",app_crash,{dumpFileName:%1}").arg(name)),
        qPrintable(actions.first()));
    const QStringList events = eventLines();
    QCOMPARE(events.size(), 1);
    const QString body
        = QStringLiteral("\"event_id\":202,\"event_name\":\"app_crashed\",\"attribute\":{\"error\":%1}").arg(error);
    QVERIFY2(events.first().contains(body), qPrintable(events.first()));

    // The first report has changed the status inside the record, so the file stays in the folder
    // but is passed over from now on.
    QCOMPARE(MiniDumpMgr::reportLeftCrashRecords(), 0);
    QCOMPARE(actionLines().size(), 1);
    QCOMPARE(eventLines().size(), 1);
}

void TestMiniDump::unwritableLogFolder()
{
    // A file where the folder should be: nothing can be created in it, whoever runs the test.
    const QString folder = logDir();
    QVERIFY(QDir(folder).removeRecursively());
    writeFile(folder, "not a folder");

    // The handler cannot create its file, yet the child must still end by the original signal and
    // print the reason.
    const ChildResult child = runCrashingChild("segv", m_logs.filePath(QStringLiteral("stderr.txt")));
    QVERIFY(WIFSIGNALED(child.status));
    QCOMPARE(WTERMSIG(child.status), SIGSEGV);
    QVERIFY2(child.errorOutput.contains("CreateFile failed.err:20\n"), child.errorOutput.constData());

    // Has to be announced before the call. It also demands the message: the test fails if
    // writeDump() does not write it.
    QTest::ignoreMessage(QtCriticalMsg, "CreateFile failed.err:20");
    QCOMPARE(MiniDumpMgr::writeDump(nullptr, true), QString());

    QVERIFY(QFile::remove(folder));
    // Gives the report a real but empty folder to search, so the 0 means that neither failed
    // attempt left or noted anything.
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(MiniDumpMgr::reportLeftCrashRecords(), 0);
    QVERIFY(actionLines().isEmpty());
    QVERIFY(eventLines().isEmpty());
}

void TestMiniDump::nextStartReportsEachRecordOnce()
{
    // Six files of which two count. Records a and b are unreported; c has been reported, d has
    // another heading, e breaks off within the status word, and f holds a valid status but has the
    // name of a freeze record.
    const QString folder = logDir();
    writeFile(
        folder + QStringLiteral("/pelto_crash_a.dmp"), "pelto crash record\nstatus: unreported\nsignal: 6 SIGABRT\n");
    writeFile(folder + QStringLiteral("/pelto_crash_b.dmp"), "pelto crash record\nstatus: unreported\n");
    writeFile(
        folder + QStringLiteral("/pelto_crash_c.dmp"), "pelto crash record\nstatus: reported  \nsignal: 11 SIGSEGV\n");
    writeFile(folder + QStringLiteral("/pelto_crash_d.dmp"), "MDMP binary junk");
    writeFile(folder + QStringLiteral("/pelto_crash_e.dmp"), "pelto crash record\nstat");
    writeFile(folder + QStringLiteral("/pelto_frozen_f.dmp"), "pelto crash record\nstatus: unreported\n");

    // The start order's call: installs the handler, then reports what an earlier run left.
    MiniDumpMgr::instance()->init();
    QVERIFY(platform::crash::FatalSignalHandler::isInstalled());
    QStringList actions = actionLines();
    QCOMPARE(actions.size(), 2);
    actions.sort();
    QVERIFY(actions.at(0).endsWith(QLatin1String(",app_crash,{dumpFileName:pelto_crash_a.dmp}")));
    QVERIFY(actions.at(1).endsWith(QLatin1String(",app_crash,{dumpFileName:pelto_crash_b.dmp}")));
    // Without a signal there is nothing to put into the event's error.
    const QStringList events = eventLines();
    // Two action lines but one event, because record b names no signal. The error 6 is the number
    // from the signal line of record a.
    QCOMPARE(events.size(), 1);
    QVERIFY(events.first().contains(
        QLatin1String("\"event_id\":202,\"event_name\":\"app_crashed\",\"attribute\":{\"error\":6}")));
    // The mark is overwritten in place: "unreported" has 10 letters, and "reported" with two
    // blanks fills the same 10 bytes, so the signal line behind it does not move.
    QVERIFY(readFile(folder + QStringLiteral("/pelto_crash_a.dmp"))
                .startsWith("pelto crash record\nstatus: reported  \nsignal: 6"));

    // A second start finds both records marked and adds nothing to either log.
    MiniDumpMgr::instance()->init();
    QCOMPARE(actionLines().size(), 2);
    QCOMPARE(eventLines().size(), 1);
}

// The freeze row carries signal 0, which the test does not hand on, as a freeze has no crash
// information.
void TestMiniDump::writeDumpNotesDump_data()
{
    QTest::addColumn<bool>("frozen");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("event");

    QTest::newRow("freeze") << true << 0 << QStringLiteral("app_frozen")
                            << QStringLiteral("\"event_id\":203,\"event_name\":\"app_slow\"");
    QTest::newRow("bus error")
        << false << SIGBUS << QStringLiteral("app_crash")
        << QStringLiteral("\"event_id\":202,\"event_name\":\"app_crashed\",\"attribute\":{\"error\":3221225477}");
    QTest::newRow("illegal instruction")
        << false << SIGILL << QStringLiteral("app_crash")
        << QStringLiteral("\"event_id\":202,\"event_name\":\"app_crashed\",\"attribute\":{\"error\":4}");
}

void TestMiniDump::writeDumpNotesDump()
{
    QFETCH(bool, frozen);
    QFETCH(int, signal);
    QFETCH(QString, action);
    QFETCH(QString, event);

    platform::crash::CrashInfo crash;
    crash.signal = signal;
    // A freeze is written with a null pointer, a crash with the signal filled in. Unlike a record
    // from the signal handler, this one is noted in both logs during the call, without waiting for
    // the next start.
    const QString path = MiniDumpMgr::writeDump(frozen ? nullptr : &crash, frozen);
    QVERIFY(QFileInfo(path).isFile());
    QCOMPARE(QFileInfo(path).absolutePath(), logDir());
    QCOMPARE(fileMode(path), 0600);
    const QString name = QFileInfo(path).fileName();
    QVERIFY(name.startsWith(frozen ? QLatin1String("pelto_frozen_") : QLatin1String("pelto_crash_")));
    QVERIFY(readFile(path).startsWith(frozen ? "pelto freeze record\n" : "pelto crash record\n"));

    const QStringList actions = actionLines();
    QCOMPARE(actions.size(), 1);
    QVERIFY2(actions.first().startsWith(QLatin1String("error,")), qPrintable(actions.first()));
    QVERIFY2(actions.first().endsWith(QStringLiteral(",%1,{dumpFileName:%2}").arg(action, name)),
        qPrintable(actions.first()));
    const QStringList events = eventLines();
    QCOMPARE(events.size(), 1);
    QVERIFY2(events.first().contains(event), qPrintable(events.first()));
    // For a crash this holds in any case; for a freeze it demands an event without attributes,
    // since there is no error value to give.
    QVERIFY(!events.first().contains(QLatin1String("attribute")) || !frozen);
}

void TestMiniDump::dumpFileName()
{
    const qint64 secs = 1588302000;
    // Computed in the zone of the machine, so the expected name fits wherever the test runs.
    const QString local = QDateTime::fromSecsSinceEpoch(secs).toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss"));
    QCOMPARE(MiniDumpMgr::dumpFileName(true, secs, 4120, 4312),
        QStringLiteral("pelto_frozen_%1_4711_1588302000_%2_4120_4312.dmp").arg(appVersion(), local));

    // The id is part of a file name: it cannot lead out of the log folder.
    ConfigFile::setPossibleId(QStringLiteral("../../x\\y"));
    QCOMPARE(MiniDumpMgr::dumpFileName(false, secs, 1, 2),
        QStringLiteral("pelto_crash_%1_.._.._x_y_1588302000_%2_1_2.dmp").arg(appVersion(), local));
    // With no stored id the name says "unknown", so the number of fields between the underscores
    // stays the same.
    ConfigFile::removeValue(ConfigKeys::kPossibleId, ConfigKeys::kGroupUser);
    QCOMPARE(MiniDumpMgr::dumpFileName(false, secs, 1, 2),
        QStringLiteral("pelto_crash_%1_unknown_1588302000_%2_1_2.dmp").arg(appVersion(), local));
    // initTestCase() sets the id once for the whole run, so it is restored here for anything that
    // runs afterwards.
    ConfigFile::setPossibleId(QStringLiteral("4711"));
}

PELTO_QTEST_GUILESS_MAIN(TestMiniDump)
#include "tst_minidump.moc"
