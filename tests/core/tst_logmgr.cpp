/*
 * Drives the log manager from Qt messages and log calls to the files on disk, then reads those
 * files back and checks names, text and permissions. A clock frozen at a known instant and a
 * replaceable built-in settings file make the expected names and time stamps exact. File names are
 * settled when the files are opened, so a test puts settings, possible id and time offset in place
 * before it calls LogMgr's init(). The manager, the action and event logs, the clock and the
 * settings override are shared by the whole process, so init() and cleanup() reset them around
 * each test.
 */
#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/ConfigFile.h"
#include "core/DottingLog.h"
#include "core/FindFiles.h"
#include "core/LogMgr.h"
#include "core/Paths.h"
#include "core/TimeUtil.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// 2020-05-01 11:00:00.123 in UTC+8; the test runs with TZ=UTC, so 03:00:00 local (10800 s).
constexpr qint64 kInstant = 1588302000123;
const QString kDate = QStringLiteral("2020-05-01");

// A file that cannot be opened gives the same empty result as an empty file. A check that some
// text is absent therefore passes for a missing file too, and needs a positive check beside it.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Splits at line feeds and keeps empty parts, so n line breaks give n + 1 entries: "\na\nb"
// becomes "", "a", "b". Tests count on that leading empty entry. A carriage return before the line
// feed is dropped, so both kinds of line ending compare alike.
QStringList linesOf(const QString &path)
{
    QStringList lines = QString::fromLocal8Bit(readAll(path)).split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

// Rebuilds the thread field of a log line for the calling thread. The handle is read as a signed
// number, so a large address would print with a minus sign.
QString threadNumber()
{
    return QString::number(static_cast<qint64>(reinterpret_cast<qintptr>(QThread::currentThreadId())));
}

// Asks the manager for the name on each call, so the path changes after a reopen. A test that
// still needs the earlier file must keep its path before reopening or destroying the manager.
QString mainLogPath()
{
    return joinPath(logDir(), LogMgr::instance()->mainLogFileName());
}

// A failed QVERIFY returns from this helper only: the test is marked as failed, but the caller
// carries on. The file is closed when f goes out of scope, so the text is written out before the
// caller points the settings at it.
void writeBuiltin(const QString &path, const QString &role, const QString &oneFile)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QStringLiteral("[EnvConfig]\nenv = master\nrole = %1\n[App]\nversion = 2.3.1.0\n[Log]\none_file = %2\n")
                .arg(role, oneFile)
                .toUtf8());
}

// Reads the handler by swapping: installing one returns the one before it, which is then put back.
// Between the two calls Qt's default handler is active, so messages from other threads would miss
// the log.
QtMessageHandler currentHandler()
{
    const QtMessageHandler handler = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(handler);
    return handler;
}

// Sends this process's stderr into a file while it lives.
class StderrCapture
{
public:
    explicit StderrCapture(const QString &path)
    {
        // Text still buffered belongs to the old target and has to leave before descriptor 2 is
        // redirected.
        std::fflush(stderr);
        // Keeps a second descriptor on the original stderr, because dup2 below closes the original
        // number 2.
        m_saved = ::dup(STDERR_FILENO);
        m_file = std::fopen(QFile::encodeName(path).constData(), "w");
        ::dup2(::fileno(m_file), STDERR_FILENO);
    }
    ~StderrCapture()
    {
        // Flushed while descriptor 2 still leads to the file; after the switch back, buffered text
        // would land on the real stderr. The captured file is complete only once this destructor
        // has run, hence the inner blocks in the tests.
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        std::fclose(m_file);
    }

private:
    int m_saved = -1;
    FILE *m_file = nullptr;
};

} // namespace

// Qt Test runs the private slots in the order declared and calls init() and cleanup() around each
// one, and around each row of a slot that has a matching _data table.
class TestLogMgr : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void lineFormat_data();
    void lineFormat();
    void lineTimeFollowsEveryInstant();
    void qtMessagesBecomeWholeLines();
    void nothingWrittenWhileClosed();

    void fileNames_data();
    void fileNames();
    void reopeningNeverAppendsToAnEarlierFile();
    void oneFileModeAppends();
    void filesAreTheUsersAlone();
    void eventLogNameCarriesServerTime();
    void possibleIdCannotLeaveTheLogFolder();
    void findFilesMatchesWildcards();

    void concurrentLinesStayWhole();
    void messageInsideTheHandlerDoesNotDeadlock();
    void handlerGoesWithTheManager();

private:
    // Lives as long as the test object, so files from earlier tests are still there. Settings
    // files with different contents need different names.
    QTemporaryDir m_tmp;
};

// The log folder is emptied because one-file mode appends to an existing pelto.log, and a leftover
// would add lines to the next test's count. Without a stored possible id the names carry
// "unknown".
void TestLogMgr::init()
{
    QDir(logDir()).removeRecursively();
    ConfigFile::removeValue(ConfigKeys::kPossibleId, ConfigKeys::kGroupUser);
    pelto::test::TestServices::clock().set(kInstant);
}

// Also runs after a failed check, so a test that returned early leaves no override behind for the
// next one.
void TestLogMgr::cleanup()
{
    // Cleared before the manager goes: closing the log runs the hook, and the hook may refer to a
    // local variable of a test that has already returned.
    LogMgr::setWriteHookForTesting(nullptr);
    Singleton<LogMgr>::destroy();
    // The action and event logs are singletons of their own, so they are closed here as well as
    // the manager.
    ActionLog::instance()->close();
    DottingLog::instance()->close();
    DottingLog::instance()->setTimeOffset(0);
    pelto::test::TestServices::clock().followSystem();
    setBuiltinSettingsFileForTesting(QString());
}

void TestLogMgr::lineFormat_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("function");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");

    // The time is printed in UTC+8 whatever the zone of the process: 11:00 here, though the test
    // runs in UTC.
    const QString head = QStringLiteral("1588302000123 20200501 11:00:00.123 - ");
    QTest::newRow("info without context") << int(QtInfoMsg) << QByteArray() << 0 << QStringLiteral("open file:C:/x")
                                          << head + QStringLiteral("I - 4312 - :0 - open file:C:/x");
    QTest::newRow("debug") << int(QtDebugMsg) << QByteArray() << 0 << QStringLiteral("d")
                           << head + QStringLiteral("D - 4312 - :0 - d");
    QTest::newRow("warning") << int(QtWarningMsg) << QByteArray() << 0 << QStringLiteral("w")
                             << head + QStringLiteral("W - 4312 - :0 - w");
    QTest::newRow("critical") << int(QtCriticalMsg) << QByteArray() << 0 << QStringLiteral("c")
                              << head + QStringLiteral("E - 4312 - :0 - c");
    QTest::newRow("fatal") << int(QtFatalMsg) << QByteArray() << 0 << QStringLiteral("f")
                           << head + QStringLiteral("FATAL - 4312 - :0 - f");
    // Qt numbers debug 0, warning 1, critical 2, fatal 3 and info 4, so 7 is no message type and
    // gets a word in place of a letter.
    QTest::newRow("outside 0 to 4") << 7 << QByteArray() << 0 << QStringLiteral("u")
                                    << head + QStringLiteral("unknown - 4312 - :0 - u");
    QTest::newRow("function cut at the parenthesis")
        << int(QtInfoMsg) << QByteArray("void Foo::bar(int)") << 42 << QStringLiteral("m")
        << head + QStringLiteral("I - 4312 - void Foo::bar:42 - m");
    QTest::newRow("function without parenthesis") << int(QtInfoMsg) << QByteArray("lambda") << 7 << QStringLiteral("m")
                                                  << head + QStringLiteral("I - 4312 - lambda:7 - m");
    // Each line feed turns into one blank and neighbours are not merged, so "b\n\nc" keeps two
    // blanks. This is what holds an entry to a single line.
    QTest::newRow("line feeds become blanks") << int(QtInfoMsg) << QByteArray() << 0 << QStringLiteral("a\nb\n\nc")
                                              << head + QStringLiteral("I - 4312 - :0 - a b  c");
    // Guards against building the line with chained arg() calls, where a "%1" inside the message
    // would be taken for a placeholder and replaced.
    QTest::newRow("percent signs stay") << int(QtInfoMsg) << QByteArray() << 0 << QStringLiteral("%1 100%")
                                        << head + QStringLiteral("I - 4312 - :0 - %1 100%");
}

void TestLogMgr::lineFormat()
{
    QFETCH(int, type);
    QFETCH(QByteArray, function);
    QFETCH(int, line);
    QFETCH(QString, message);
    QFETCH(QString, expected);

    // The context stores the pointer without copying the text, so function has to outlive it. An
    // empty array becomes null, which is how Qt passes a message without source information.
    const QMessageLogContext context(nullptr, line, function.isEmpty() ? nullptr : function.constData(), nullptr);
    // Instant and thread number are passed in, so this check needs neither the clock nor an open
    // file.
    QCOMPARE(LogMgr::formatLine(QtMsgType(type), context, message, kInstant, 4312), expected);
}

void TestLogMgr::lineTimeFollowsEveryInstant()
{
    // Lines in one second, across a second and a day, and going back in time (a clock set back): each carries
    // its own instant, however the lines before it were written.
    const qint64 offsets[] = {0, 1, 876, 877, 1877, 1000, -123, -124, 86400000, 42, -1588302000123 + 999};
    const QMessageLogContext context;
    // kInstant is 123 ms into its second: +876 gives 11:00:00.999 and +877 gives 11:00:01.000,
    // while -123 gives 11:00:00.000 and -124 gives 10:59:59.999. The last offset leaves 999 ms
    // after the epoch, which is 1970-01-01 08:00:00.999 in UTC+8. A time text kept from the
    // previous line would show up as a mismatch.
    for (const qint64 offset : offsets) {
        const qint64 ms = kInstant + offset;
        const QString line = LogMgr::formatLine(QtInfoMsg, context, QStringLiteral("x"), ms, 1);
        const QString expected = QString::number(ms) + QLatin1Char(' ')
            + formatBeijingMillis(QStringLiteral("yyyyMMdd hh:mm:ss.zzz"), ms) + QStringLiteral(" - I - 1 - :0 - x");
        QCOMPARE(line, expected);
    }
}

// The file is read back with no flush or close, so each message has to be in the file by the time
// its logging statement ends.
void TestLogMgr::qtMessagesBecomeWholeLines()
{
    LogMgr::instance()->init();
    QVERIFY(currentHandler() == &LogMgr::messageHandler);

    // A logger built with null source data gives the ":0" field in debug and release builds alike,
    // so the whole line can be compared.
    QMessageLogger(nullptr, 0, nullptr).info("open file:C:/x");
    // The stream puts a blank between its parts and sends the message when the temporary is
    // destroyed at the end of the statement.
    QMessageLogger(nullptr, 0, nullptr).warning() << "two"
                                                  << "words\nand a feed";
    qCritical("printf %d form", 5);
    QMessageLogger(nullptr, 0, nullptr).info().noquote() << QStringLiteral("\u8001\u5e08 \u00e9t\u00e9");

    const QString tid = threadNumber();
    const QString head = QStringLiteral("1588302000123 20200501 11:00:00.123 - ");
    const QStringList lines = linesOf(mainLogPath());
    // Each entry starts with a line break: the file begins with an empty line and ends without one.
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines.at(0), QString());
    QCOMPARE(lines.at(1), head + QStringLiteral("I - %1 - :0 - open file:C:/x").arg(tid));
    QCOMPARE(lines.at(2), head + QStringLiteral("W - %1 - :0 - two words and a feed").arg(tid));
    // qCritical may fill in function and line depending on the build, so only the text before and
    // after that field is compared.
    QVERIFY2(lines.at(3).startsWith(head + QStringLiteral("E - %1 - ").arg(tid)), qPrintable(lines.at(3)));
    QVERIFY(lines.at(3).endsWith(QLatin1String(" - printf 5 form")));
    QCOMPARE(lines.at(4), head + QStringLiteral("I - %1 - :0 - \u8001\u5e08 \u00e9t\u00e9").arg(tid));
    QVERIFY(!readAll(mainLogPath()).endsWith('\n'));
}

// A message sent while the log is closed is dropped from the files; it is not held back for the
// next open.
void TestLogMgr::nothingWrittenWhileClosed()
{
    LogMgr::instance()->init();
    // Kept now, because mainLogPath() names the new file after the reopen.
    const QString first = mainLogPath();
    qInfo("before close");
    LogMgr::instance()->closeLogFile();
    qInfo("while closed");
    LogMgr::instance()->flush(); // harmless without a file
    LogMgr::instance()->openLogFiles();
    qInfo("after reopen");

    const QByteArray firstText = readAll(first);
    QVERIFY(firstText.contains("before close"));
    QVERIFY(!firstText.contains("while closed"));
    QVERIFY(!firstText.contains("after reopen"));
    QVERIFY(mainLogPath() != first);
    const QByteArray secondText = readAll(mainLogPath());
    QVERIFY(!secondText.contains("while closed"));
    QVERIFY(secondText.contains("after reopen"));
}

// The rows show which setting reaches which name. The role appears only in the event log, as 12
// for student and 13 for teacher. The one_file value "0" gives dated names, while "1" and "yes"
// both give the fixed ones. The event log keeps its millisecond stamp in either mode.
void TestLogMgr::fileNames_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("oneFile");
    QTest::addColumn<QString>("possibleId");
    QTest::addColumn<QString>("main");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("event");

    QTest::newRow("dated, student, no possible id") << "student"
                                                    << "0" << QString() << "pelto_2.3.1.0_unknown_2020-05-01.0.log"
                                                    << "pelto_2.3.1.0_unknown_2020-05-01.0.action.log"
                                                    << "pelto_eventlog_12_unknown_1588302000123.log";
    QTest::newRow("dated, teacher, possible id") << "teacher"
                                                 << "0"
                                                 << "777"
                                                 << "pelto_2.3.1.0_777_2020-05-01.0.log"
                                                 << "pelto_2.3.1.0_777_2020-05-01.0.action.log"
                                                 << "pelto_eventlog_13_777_1588302000123.log";
    QTest::newRow("one file") << "student"
                              << "1"
                              << "777"
                              << "pelto.log"
                              << "pelto.action.log"
                              << "pelto_eventlog_12_777_1588302000123.log";
    QTest::newRow("one file, any other value") << "teacher"
                                               << "yes" << QString() << "pelto.log"
                                               << "pelto.action.log"
                                               << "pelto_eventlog_13_unknown_1588302000123.log";
}

void TestLogMgr::fileNames()
{
    QFETCH(QString, role);
    QFETCH(QString, oneFile);
    QFETCH(QString, possibleId);
    QFETCH(QString, main);
    QFETCH(QString, action);
    QFETCH(QString, event);

    // One file per row: QSettings caches a file whose size and time look unchanged.
    const QString builtin = m_tmp.filePath(QStringLiteral("builtin-%1-%2.ini").arg(role, oneFile));
    writeBuiltin(builtin, role, oneFile);
    setBuiltinSettingsFileForTesting(builtin);
    if (!possibleId.isEmpty())
        ConfigFile::setPossibleId(possibleId);

    LogMgr *mgr = LogMgr::instance();
    // Creating the manager opens nothing; the name stays empty until init(), so the settings
    // written above are in time.
    QVERIFY(mgr->mainLogFileName().isEmpty());
    mgr->init();
    QCOMPARE(mgr->mainLogFileName(), main);
    QCOMPARE(mgr->actionLogFileName(), action);
    QCOMPARE(mgr->eventLogFileName(), event);

    // All three are open: each takes a line.
    qInfo("main line");
    // The action and event logs are written through their own singletons, yet it was the manager's
    // init() that opened them under the names checked above.
    ActionLog::instance()->actionNormal(QStringLiteral("app_start"), QStringLiteral("{}"));
    DottingLog::instance()->write(QStringLiteral("\"event_id\":201,\"event_name\":\"app_launched\""));
    // No source context in any build type: an empty function and line 0.
    QVERIFY(readAll(joinPath(logDir(), main)).contains(" - :0 - main line"));
    QVERIFY(readAll(joinPath(logDir(), action)).contains("app_start"));
    QVERIFY(readAll(joinPath(logDir(), event)).contains("app_launched"));
}

// The clock stands still, so three opens fall on the same instant and still have to give three
// different files.
void TestLogMgr::reopeningNeverAppendsToAnEarlierFile()
{
    LogMgr *mgr = LogMgr::instance();
    mgr->init();
    // No settings override is set here, so the version in the name comes from appVersion().
    QCOMPARE(mgr->mainLogFileName(), QStringLiteral("pelto_%1_unknown_2020-05-01.0.log").arg(appVersion()));

    // A later open that day is named after the seconds since local midnight...
    mgr->openLogFiles();
    const QString base = QStringLiteral("pelto_%1_unknown_2020-05-01.").arg(appVersion());
    QCOMPARE(mgr->mainLogFileName(), base + QStringLiteral("10800.log"));
    QCOMPARE(mgr->actionLogFileName(), base + QStringLiteral("10800.action.log"));

    // ...and one within the same second takes the next unused number.
    mgr->openLogFiles();
    QCOMPARE(mgr->mainLogFileName(), base + QStringLiteral("10801.log"));
    QCOMPARE(mgr->actionLogFileName(), base + QStringLiteral("10801.action.log"));
    qInfo("third run");

    QFileInfoList all;
    findFiles(joinPath(logDir(), QStringLiteral("pelto_*.log")), all);
    int mains = 0;
    for (const QFileInfo &info : all) {
        // The pattern pelto_*.log also matches the action and event logs of each open; they are
        // skipped so that only main logs are counted.
        if (info.fileName().endsWith(QLatin1String(".action.log"))
            || info.fileName().contains(QLatin1String("eventlog")))
            continue;
        ++mains;
        // Only the newest file got the line.
        QCOMPARE(readAll(info.filePath()).contains("third run"), info.fileName() == mgr->mainLogFileName());
    }
    // One main log for each open: numbers 0, 10800 and 10801.
    QCOMPARE(mains, 3);
}

void TestLogMgr::oneFileModeAppends()
{
    const QString builtin = m_tmp.filePath(QStringLiteral("builtin-one-file.ini"));
    writeBuiltin(builtin, QStringLiteral("student"), QStringLiteral("1"));
    setBuiltinSettingsFileForTesting(builtin);

    LogMgr::instance()->init();
    qInfo("first run");
    // Destroying and creating the manager again stands for a restart of the program with the same
    // settings.
    Singleton<LogMgr>::destroy();
    LogMgr::instance()->init();
    qInfo("second run");

    const QStringList lines = linesOf(joinPath(logDir(), QStringLiteral("pelto.log")));
    // Two entries, each starting with a line break, split into three parts. A second open that
    // truncated the file would leave two.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.at(1).endsWith(QLatin1String(" - first run")));
    QVERIFY(lines.at(2).endsWith(QLatin1String(" - second run")));
}

void TestLogMgr::filesAreTheUsersAlone()
{
    // lstat looks at the entry itself, so a symbolic link would not pass for the file it leads to.
    // The -1 for a failed call equals no valid mode, so a missing file fails the check. The mask
    // 07777 keeps the set-id and sticky bits in the comparison.
    const auto modeOf = [](const QString &path) {
        struct stat st = {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    const QString builtin = m_tmp.filePath(QStringLiteral("builtin-one-file.ini"));
    writeBuiltin(builtin, QStringLiteral("student"), QStringLiteral("1"));
    setBuiltinSettingsFileForTesting(builtin);
    // What an earlier version left: a folder and a log anyone could read.
    const QString folder = logDir();
    // Qt's permission flags hold one hex digit each for owner, user, group and others, so 0x7755
    // is mode 0755.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7755)));
    {
        QFile old(joinPath(folder, QStringLiteral("pelto.log")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Mode 0644, so init() has to tighten a log that already exists; the action and event logs
        // are created fresh.
        QVERIFY(old.setPermissions(QFileDevice::Permissions(0x6644)));
    }

    // A strict umask such as 077 would strip the group and other bits by itself and hide a file
    // created too open. With 0 the modes are those the code asks for. The mask belongs to the
    // whole process, so it is put back right after.
    const mode_t savedUmask = ::umask(0);
    LogMgr::instance()->init();
    ::umask(savedUmask);
    qInfo("a line");

    QCOMPARE(modeOf(logDir()), 0700);
    const QStringList names {LogMgr::instance()->mainLogFileName(), LogMgr::instance()->actionLogFileName(),
        LogMgr::instance()->eventLogFileName()};
    for (const QString &name : names)
        QVERIFY2(modeOf(joinPath(folder, name)) == 0600, qPrintable(name));
}

void TestLogMgr::eventLogNameCarriesServerTime()
{
    // The offset is in milliseconds and is added to the clock: 1588302000123 + 1500 =
    // 1588302001623. It has to be set before init(), which builds the name.
    DottingLog::instance()->setTimeOffset(1500);
    LogMgr *mgr = LogMgr::instance();
    mgr->init();
    QCOMPARE(mgr->eventLogFileName(), QStringLiteral("pelto_eventlog_12_unknown_1588302001623.log"));
    // Opening the event log starts it again on local time, so the next name is local time.
    QCOMPARE(DottingLog::instance()->timeOffset(), 0);
    mgr->openLogFiles();
    QCOMPARE(mgr->eventLogFileName(), QStringLiteral("pelto_eventlog_12_unknown_1588302000123.log"));
    // Within the same millisecond the name moves on rather than reuse a file.
    mgr->openLogFiles();
    QCOMPARE(mgr->eventLogFileName(), QStringLiteral("pelto_eventlog_12_unknown_1588302000124.log"));
}

void TestLogMgr::possibleIdCannotLeaveTheLogFolder()
{
    // Each slash becomes an underscore and the dots stay, so "../../etc/x" turns into
    // ".._.._etc_x". Without a separator the dots are plain characters in a file name.
    ConfigFile::setPossibleId(QStringLiteral("../../etc/x"));
    LogMgr *mgr = LogMgr::instance();
    mgr->init();
    QCOMPARE(mgr->mainLogFileName(), QStringLiteral("pelto_%1_.._.._etc_x_2020-05-01.0.log").arg(appVersion()));
    QCOMPARE(mgr->eventLogFileName(), QStringLiteral("pelto_eventlog_12_.._.._etc_x_1588302000123.log"));
    QVERIFY(QFileInfo::exists(mainLogPath()));
}

void TestLogMgr::findFilesMatchesWildcards()
{
    QTemporaryDir dir;
    // The first three names fit the pattern used below, the third only when case is ignored. The
    // other two differ in date or in prefix.
    for (const char *name : {"pelto_1_2_2020-05-01.0.log", "pelto_agora_2020-05-01.log", "PELTO_X_2020-05-01.LOG",
             "pelto_1_2_2020-05-02.0.log", "other_2020-05-01.log"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // A folder whose name fits is found like a file, so a caller that wants files only has to
    // check each entry.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("pelto_folder_2020-05-01.log")));

    // The list starts with an entry to show that findFiles adds to what the caller passes and does
    // not clear it.
    QFileInfoList found {QFileInfo(QStringLiteral("kept"))};
    findFiles(dir.filePath(QStringLiteral("pelto_*2020-05-01*.log")), found);
    QStringList names;
    for (const QFileInfo &info : found)
        names << info.fileName();
    // Sorted so the check does not depend on the order of the search. Ignoring case puts PELTO_X
    // after pelto_folder, as the expected list has it.
    names.sort(Qt::CaseInsensitive);
    QCOMPARE(names,
        (QStringList {"kept", "pelto_1_2_2020-05-01.0.log", "pelto_agora_2020-05-01.log", "pelto_folder_2020-05-01.log",
            "PELTO_X_2020-05-01.LOG"}));

    // A folder that does not exist adds nothing to the list.
    QFileInfoList none;
    findFiles(dir.filePath(QStringLiteral("missing/pelto_*.log")), none);
    QVERIFY(none.isEmpty());
}

void TestLogMgr::concurrentLinesStayWhole()
{
    // Real time instead of the frozen clock, so the time stamps move on while the threads write.
    pelto::test::TestServices::clock().followSystem();
    LogMgr::instance()->init();

    constexpr int kThreads = 8;
    constexpr int kLines = 10000;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value, because the loop variable has moved on by the time the thread
        // reads it.
        threads.emplace_back(QThread::create([t] {
            const QString filler(40, QLatin1Char('x'));
            for (int i = 0; i < kLines; ++i)
                qInfo().noquote() << QStringLiteral("worker %1 line %2 %3 end").arg(t).arg(i).arg(filler);
        }));
        threads.back()->start();
    }
    // The file may be read only after the last worker has finished, or lines would be missing from
    // the count.
    for (auto &thread : threads)
        QVERIFY(thread->wait(50000));

    // Anchored at both ends and with exactly 40 filler characters, so a torn line or two lines run
    // together cannot match. The thread number may carry a minus sign.
    const QRegularExpression whole(QStringLiteral(
        R"(^\d{13} \d{8} \d\d:\d\d:\d\d\.\d{3} - I - -?\d+ - [^ ]*:\d+ - worker (\d) line (\d+) x{40} end$)"));
    const QStringList lines = linesOf(mainLogPath());
    // 8 × 10000 entries plus the empty part before the first line break make 80001.
    QCOMPARE(lines.size(), kThreads * kLines + 1);
    QSet<int> seen;
    for (int n = 1; n < lines.size(); ++n) {
        const QRegularExpressionMatch m = whole.match(lines.at(n));
        QVERIFY2(m.hasMatch(), qPrintable(lines.at(n)));
        seen.insert(m.captured(1).toInt() * kLines + m.captured(2).toInt());
    }
    QCOMPARE(seen.size(), kThreads * kLines);
}

// The hook raises a warning at the moment the write lock is held. Waiting for that lock again in
// the same thread would hang, so such a warning has to go to stderr and not to the file.
void TestLogMgr::messageInsideTheHandlerDoesNotDeadlock()
{
    LogMgr::instance()->init();
    int nested = 0;
    LogMgr::setWriteHookForTesting([&nested] {
        ++nested;
        qWarning("raised while the write lock is held");
    });
    const QString errPath = m_tmp.filePath(QStringLiteral("stderr.txt"));
    {
        StderrCapture capture(errPath);
        // Raised inside the handler, while a line is written.
        qInfo("outer line");
        // Raised outside any handler call, while the file is flushed and closed.
        LogMgr::instance()->flush();
        // Closed inside the block, so the warning raised by the close is still captured.
        LogMgr::instance()->closeLogFile();
    }
    LogMgr::setWriteHookForTesting(nullptr);

    // The hook ran once each for the write, the flush and the close. The warnings it raised did
    // not set it off again.
    QCOMPARE(nested, 3);
    // The name outlives the close, so the path still leads to the file just written.
    const QByteArray text = readAll(mainLogPath());
    QVERIFY(text.contains("outer line"));
    QVERIFY(!text.contains("raised while"));
    const QByteArray err = readAll(errPath);
    QCOMPARE(err.count("raised while the write lock is held"), 3);
    // Qt prints a message raised inside a running handler by itself, without calling the handler
    // again, so that one lacks the log's line format. The two raised by the flush and the close
    // pass through messageHandler and carry the " - W - " field.
    QCOMPARE(err.count(" - W - "), 2);
}

void TestLogMgr::handlerGoesWithTheManager()
{
    const QtMessageHandler before = currentHandler();
    LogMgr::instance()->init();
    LogMgr::instance()->init(); // start-up running again keeps the first handler to give back
    QVERIFY(currentHandler() == &LogMgr::messageHandler);
    // Taken before the manager is destroyed, since mainLogPath() goes through instance().
    const QString path = mainLogPath();

    Singleton<LogMgr>::destroy();
    // Had the second init() saved the handler it found, it would have kept messageHandler itself,
    // and this would fail.
    QVERIFY(currentHandler() == before);

    // A message still routed to the old handler (during exit) goes to stderr and creates nothing.
    const QString errPath = m_tmp.filePath(QStringLiteral("stderr-exit.txt"));
    {
        StderrCapture capture(errPath);
        LogMgr::messageHandler(QtWarningMsg, QMessageLogContext(), QStringLiteral("late message"));
    }
    // existing() looks without creating, so this shows that the late message did not bring the
    // manager back.
    QVERIFY(Singleton<LogMgr>::existing() == nullptr);
    QVERIFY(readAll(errPath).contains("late message"));
    QVERIFY(!readAll(path).contains("late message"));
}

PELTO_QTEST_GUILESS_MAIN(TestLogMgr)
#include "tst_logmgr.moc"
