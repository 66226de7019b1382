/*
 * Exercises start-up, command line handling, exit codes and shutdown of the program inside one
 * test process, with real child processes where something must be killed or must crash. The
 * smaller tests feed rows of inputs to single decision functions; the larger ones call
 * createApplication with a hand-made argv and then read back what it left behind: log lines,
 * services, the login window, the cookie jar. Qt Test runs the slots in declaration order in one
 * process, so singletons, settings and environment variables outlive a test unless it or init()
 * puts them back. Log contents are read from disk through the helpers at the top, after a flush or
 * once the logger is destroyed.
 */
#include "app/AppMain.h"
#include "app/AppRestart.h"
#include "app/BaseApplication.h"
#include "app/StartOrder.h"
#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/ConfigFile.h"
#include "core/LanguageInternationalization.h"
#include "core/LogMgr.h"
#include "core/Paths.h"
#include "core/Singleton.h"
#include "net/ApiHost.h"
#include "net/HttpMgr.h"
#include "rtc/AVSDK.h"
#include "rtc/SDKProxy.h"
#include "session/Supervision.h"
#include "signal/AgoraIMRtmMgr.h"
#include "signal/TencentIMSdk.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"
#include "upgrade/InstallerDeployMgr.h"
#include "upgrade/InstallerDownloadMgr.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>

#include <atomic>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A type whose construction is counted, to see the factory run once.
std::atomic<int> s_constructed {0};
class Counted
{
    // The constructor below is private, so the macro is what lets the singleton template build the
    // type.
    PELTO_SINGLETON(Counted)
private:
    Counted()
    {
        // Counted before the sleep, so a second construction that overlaps the first is still
        // seen.
        ++s_constructed;
        QThread::msleep(20); // widen the window in which a second caller could slip in
    }
};

// Changes the zone of the whole process. tzset() makes the C library read TZ again; with the
// variable alone, its local time functions could go on using the old offset. A caller has to set
// the zone back for the tests that follow.
void setTimeZone(const QByteArray &tz)
{
    qputenv("TZ", tz);
    tzset();
}

// Gives an empty list for a file that cannot be opened, just as for an empty one, so callers check
// the number of lines or search for a text they expect. Dropping empty lines also removes the
// empty piece that split() yields after the last newline.
QStringList nonEmptyLines(const QString &path)
{
    QFile f(path);
    QStringList lines;
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return lines;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

// The messages of the main log that the last start-up opened, in order.
QStringList mainLogMessages()
{
    // The file is read by path, so lines the logger may still hold have to reach the disk first.
    LogMgr::instance()->flush();
    QStringList messages;
    // Keeps what follows the fourth " - " and leaves later separators in the message alone: "a - b
    // - c - d - x - y" gives "x - y". A line with fewer fields gives an empty string but keeps its
    // place in the list.
    for (const QString &line : nonEmptyLines(joinPath(logDir(), LogMgr::instance()->mainLogFileName())))
        messages << line.section(QStringLiteral(" - "), 4);
    return messages;
}

// Index of the first message at or after from that matches, or -1.
int indexOfMatch(const QStringList &messages, const QRegularExpression &pattern, int from)
{
    // A negative start counts as 0, so a search can begin before the first message.
    for (int i = qMax(from, 0); i < messages.size(); ++i) {
        if (pattern.match(messages.at(i)).hasMatch())
            return i;
    }
    return -1;
}

// The services used before anything created them, while a test watches.
QStringList s_missed;
// A plain function, because its address is handed to setMissObserver; it therefore collects into a
// list at file level, which the test clears before it starts watching.
void recordMiss(const char *typeName)
{
    s_missed << QString::fromLatin1(typeName);
}

} // namespace

// Slots ending in _data fill the table for the slot of the same name, which then runs once per
// row. QTEST looks up the expected value by column name, so a renamed column has to be renamed in
// both places.
class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again before each data row.
    void init();
    void callOnceUnderRacingThreads();
    void exitDecision_data();
    void exitDecision();
    void rerunsAreCapped();
    void launcherReceivesItsArgument_data();
    void launcherReceivesItsArgument();
    void scaleFactors_data();
    void scaleFactors();
    void dpiRate_data();
    void dpiRate();
    void styleSheetByHour();
    void carryMigration();
    void sdkLogNames_data();
    void sdkLogNames();
    void startOrderRunsEveryRowInOrder();
    void startOrderCreatesEveryServiceBeforeFirstUse();
    void everySingletonOfTheProgramIsOwned();
    void serviceUsedBeforeCreationEndsTheProgram_data();
    void serviceUsedBeforeCreationEndsTheProgram();
    void loginArguments_data();
    void loginArguments();
    void launchArgumentsAreLoggedWithoutTheirToken();
    void storedSessionIsBackBeforeTheLogin_data();
    void storedSessionIsBackBeforeTheLogin();
    void terminatePreviousInstance();
    void quitServerConnectionEndsTheLoop();
    void quitServerRefusesAnotherUser();
    void shutdownRecords_data();
    void shutdownRecords();

private:
    // Returns the path of the script, or an empty string if it cannot be written.
    QString writeLauncher();
};

void TestStartup::init()
{
    // Launch arguments leave a class id, a token and a launch kind in this service. With a fresh
    // one per row, the class 321 set by the launcher test cannot show up where loginArguments
    // expects an empty id.
    pelto::test::TestServices::reset<AppRestart>();
    resetSupervisionForTesting();
}

// Starts eight threads, holds them at a flag and lets them all ask for the singleton at about the
// same moment. One construction may happen, and each thread must get that same object, including
// those that came while it was still being built.
void TestStartup::callOnceUnderRacingThreads()
{
    std::vector<std::thread> threads;
    // Sized before the threads start, so each one writes to its own element and the vector never
    // reallocates under them.
    std::vector<Counted *> seen(8, nullptr);
    std::atomic<bool> go {false};
    for (int i = 0; i < 8; ++i) {
        // The index is captured by value, since the loop variable moves on while the thread runs.
        threads.emplace_back([&, i] {
            // Spins instead of sleeping, so that the threads leave the gate as close together as
            // possible.
            while (!go) { }
            seen[i] = Singleton<Counted>::create();
        });
    }
    go = true;
    for (auto &t : threads)
        t.join();
    // Read after the joins, when no thread can still be constructing.
    QCOMPARE(s_constructed.load(), 1);
    for (Counted *p : seen)
        QCOMPARE(p, seen.front());
    QVERIFY(seen.front() != nullptr);
}

// With finish false, the program is to run again instead of ending. The launcher column holds the
// arguments for the launcher, and an empty list means that it is not started.
void TestStartup::exitDecision_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("classId");
    QTest::addColumn<bool>("finish");
    QTest::addColumn<int>("returnCode");
    QTest::addColumn<QStringList>("launcher");

    QTest::newRow("124 installer") << 124 << "9" << true << 0 << QStringList();
    QTest::newRow("125 upgrade") << 125 << "9" << true << 0 << QStringList {"UpgradeRestart"};
    // The class id is appended to the prefix: 4711 gives "AppRestart:4711". The next row shows
    // that an empty id still restarts, with the bare prefix.
    QTest::newRow("773 restart") << 773 << "4711" << true << -1 << QStringList {"AppRestart:4711"};
    QTest::newRow("773 no class") << 773 << "" << true << -1 << QStringList {"AppRestart:"};
    // A return code of -1 reaches the parent process as 255, because an exit status keeps the low
    // eight bits.
    QTest::newRow("774 newer instance") << 774 << "9" << true << -1 << QStringList();
    QTest::newRow("0 normal") << 0 << "9" << true << 0 << QStringList();
    // A code without a meaning of its own is passed through unchanged, here 3, and does not finish
    // the program.
    QTest::newRow("other reruns") << 3 << "9" << false << 3 << QStringList();
}

void TestStartup::exitDecision()
{
    QFETCH(int, code);
    QFETCH(QString, classId);
    const AppMain::ExitDecision d = AppMain::decideExit(code, classId);
    QTEST(d.finish, "finish");
    QTEST(d.returnCode, "returnCode");
    QTEST(d.launcherArguments, "launcher");
}

void TestStartup::rerunsAreCapped()
{
    // The first pass, then three reruns.
    QVERIFY(AppMain::rerunAllowed(0));
    QVERIFY(AppMain::rerunAllowed(2));
    // The argument counts the reruns already made: after 0 or 2 another is allowed, after 3 it is
    // refused, which makes four passes at most.
    QVERIFY(!AppMain::rerunAllowed(3));
}

QString TestStartup::writeLauncher()
{
    // A fake launcher at the install root that records its arguments.
    const QString launcher = launcherPath();
    // Starts from a new file, so that neither the contents nor the permissions of an earlier
    // script remain.
    QFile::remove(launcher);
    QFile f(launcher);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    // The script writes one argument per line to a file beside itself, named after it with ".args"
    // added. A start without arguments would still create that file, so the rows that expect no
    // launch would notice it.
    f.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n");
    f.close();
    // Without the execute permission the script could not be started as a program.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The record of an earlier row would otherwise look like a launch in this one.
    QFile::remove(launcher + QStringLiteral(".args"));
    return launcher;
}

void TestStartup::launcherReceivesItsArgument_data()
{
    QTest::addColumn<int>("code");
    // An empty value means that the launcher must not be started for that code.
    QTest::addColumn<QByteArray>("recorded");
    QTest::newRow("125") << 125 << QByteArray("UpgradeRestart\n");
    QTest::newRow("773") << 773 << QByteArray("AppRestart:321\n");
    QTest::newRow("774") << 774 << QByteArray();
    QTest::newRow("0") << 0 << QByteArray();
}

void TestStartup::launcherReceivesItsArgument()
{
    QFETCH(int, code);
    QFETCH(QByteArray, recorded);
    const QString launcher = writeLauncher();
    QVERIFY(!launcher.isEmpty());
    // The id goes the same way as in the program: from AppRestart into decideExit, and from there
    // into the launcher's argument.
    AppRestart::instance()->setCurClassId(QStringLiteral("321"));
    AppMain::startLauncherFor(code, AppMain::decideExit(code, AppRestart::instance()->curClassId()));
    const QString args = launcher + QStringLiteral(".args");
    if (recorded.isEmpty()) {
        // That nothing starts can only be seen by waiting; a script started by mistake gets 200 ms
        // to leave its file.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(args));
        return;
    }
    // The shell creates the file when it sets up the redirection, before printf has written to it,
    // so the file's existence alone does not mean that its content is there.
    QTRY_VERIFY(QFile::exists(args) && QFileInfo(args).size() > 0);
    QFile f(args);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), recorded);
}

void TestStartup::scaleFactors_data()
{
    QTest::addColumn<QList<QSize>>("screens");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("variable");

    QTest::newRow("1920x1080") << QList<QSize> {{1920, 1080}} << 1.0 << QString();
    QTest::newRow("1920x1080 high dpi") << QList<QSize> {{1920, 1080}} << 2.0 << QString();
    QTest::newRow("2560x1440 takes the dpi branch") << QList<QSize> {{2560, 1440}} << 1.25 << "1.25;";
    QTest::newRow("2560x1440 at 96 dpi") << QList<QSize> {{2560, 1440}} << 1.0 << "1;";
    // The rate picks the factor within one size: 3840x2160 gives 2 at rate 1.5 and 1.5 at rate
    // 1.0.
    QTest::newRow("3840x2160 dpi 144") << QList<QSize> {{3840, 2160}} << 1.5 << "2;";
    QTest::newRow("3840x2160 dpi 96") << QList<QSize> {{3840, 2160}} << 1.0 << "1.5;";
    QTest::newRow("5120x2880 dpi 96") << QList<QSize> {{5120, 2880}} << 1.0 << "2;";
    QTest::newRow("larger than every limit") << QList<QSize> {{7680, 4320}} << 1.0 << "2;";
    // The order of the screens matters. With the small screen last the whole result is empty,
    // although the first screen alone would give a factor; with the large one last, as in the next
    // row, both screens are listed.
    QTest::newRow("last screen small decides") << QList<QSize> {{3840, 2160}, {1920, 1080}} << 1.5 << QString();
    QTest::newRow("last screen large decides") << QList<QSize> {{1920, 1080}, {3840, 2160}} << 1.0 << "1;1.5;";
    QTest::newRow("no screens") << QList<QSize> {} << 1.0 << QString();
    // The offscreen and minimal platforms' one screen: why start-up skips the probe for them.
    QTest::newRow("virtual 800x600 at any dpi") << QList<QSize> {{800, 600}} << 2.0 << QString();
}

void TestStartup::scaleFactors()
{
    QFETCH(QList<QSize>, screens);
    QFETCH(double, rate);
    QTEST(AppMain::computeScreenScaleFactors(screens, rate), "variable");
}

// The rate is the dpi divided by 96, so 120 gives 1.25 and 168 gives 1.75. It stops at 2.0,
// although 288 / 96 would be 3, and a dpi of 0 counts as 1.0.
void TestStartup::dpiRate_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<double>("rate");
    QTest::newRow("missing") << 0.0 << 1.0;
    QTest::newRow("96") << 96.0 << 1.0;
    QTest::newRow("120") << 120.0 << 1.25;
    QTest::newRow("144") << 144.0 << 1.5;
    QTest::newRow("168") << 168.0 << 1.75;
    QTest::newRow("192") << 192.0 << 2.0;
    QTest::newRow("288") << 288.0 << 2.0;
}

void TestStartup::dpiRate()
{
    QFETCH(double, dpi);
    QTEST(AppMain::appliedDpiRate(dpi), "rate");
}

// Tries the hours on both sides of each switch: 5 is night and 6 is day, 17 is day and 18 is
// night. With the first argument false the hour has no effect and the main sheet is used.
void TestStartup::styleSheetByHour()
{
    auto read = [](const char *path) {
        // A resource that cannot be opened reads as an empty string.
        QFile f(QString::fromLatin1(path));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    const QString main = read(":/qss/main.qss");
    const QString day = read(":/qss/dayTime.qss");
    const QString night = read(":/qss/nightTime.qss");
    // Guards the comparisons below: if the sheets were missing or alike, a wrong choice of sheet
    // would still compare equal.
    QVERIFY(!main.isEmpty() && day != night && day != main);
    QCOMPARE(AppMain::styleSheetFor(true, 5), night);
    QCOMPARE(AppMain::styleSheetFor(true, 6), day);
    QCOMPARE(AppMain::styleSheetFor(true, 17), day);
    QCOMPARE(AppMain::styleSheetFor(true, 18), night);
    QCOMPARE(AppMain::styleSheetFor(false, 12), main);
    QCOMPARE(AppMain::styleSheetFor(false, 22), main);
}

// Moves settings from an old install root to the current one in three rounds: with a carry file,
// without one, and with one that names the current root itself.
void TestStartup::carryMigration()
{
    const QString oldRoot = QStringLiteral("/old/install/root");
    {
        // The braces end the use of the old store before the migration opens it.
        auto old = ConfigFile::openStore(oldRoot);
        old->setValue(QStringLiteral("user/possible_id"), QStringLiteral("555"));
        old->setValue(QStringLiteral("key9_mqtt_addr"), QStringLiteral("tcp://127.0.0.1:1883"));
    }
    const QString carry = joinPath(dataRootDir(), QStringLiteral("peltocarry.ini"));
    {
        // QSettings writes pending changes at the latest in its destructor, so the scope has to
        // close before the migration reads the file.
        QSettings ini(carry, QSettings::IniFormat);
        // The path is carried with a trailing slash, while the store above was opened without one;
        // both must lead to the same settings.
        ini.setValue(QStringLiteral("data/oldPath"), oldRoot + QLatin1Char('/'));
    }
    BaseApplication app;
    app.migrateCarriedSettings();
    // The carry file is used up by the migration, so the next start does not repeat it.
    QVERIFY(!QFile::exists(carry));
    QCOMPARE(ConfigFile::possibleId(), QStringLiteral("555"));
    QCOMPARE(ConfigFile::getValue(QStringLiteral("key9_mqtt_addr")).toString(), QStringLiteral("tcp://127.0.0.1:1883"));
    // The settings are moved, not copied: the old store is empty afterwards.
    QVERIFY(ConfigFile::openStore(oldRoot)->allKeys().isEmpty());

    // Without a carry file nothing changes.
    ConfigFile::setPossibleId(QStringLiteral("777"));
    // 777 differs from the carried 555, so a second copy of the old value would show.
    app.migrateCarriedSettings();
    QCOMPARE(ConfigFile::possibleId(), QStringLiteral("777"));

    // A carry file naming this very install root must not clear the settings it would copy.
    {
        QSettings ini(carry, QSettings::IniFormat);
        ini.setValue(QStringLiteral("data/oldPath"), installRootDir() + QLatin1Char('/'));
    }
    app.migrateCarriedSettings();
    // A carry file that names the current root is removed as well, even though nothing is moved.
    QVERIFY(!QFile::exists(carry));
    QCOMPARE(ConfigFile::possibleId(), QStringLiteral("777"));
}

// The suffix has whole hours only, so Kolkata at 5:30 gives +5. It does not follow the season
// either: New York is expected as -5 on any date, also while daylight saving time puts its clocks
// at UTC-4.
void TestStartup::sdkLogNames_data()
{
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("UTC") << QByteArray("UTC") << "_utc+0.log";
    QTest::newRow("UTC-5") << QByteArray("America/New_York") << "_utc-5.log";
    QTest::newRow("UTC+5:30") << QByteArray("Asia/Kolkata") << "_utc+5.log";
    QTest::newRow("UTC+8") << QByteArray("Asia/Shanghai") << "_utc+8.log";
}

void TestStartup::sdkLogNames()
{
    QFETCH(QByteArray, tz);
    QFETCH(QString, suffix);
    setTimeZone(tz);
    const QString agora = BaseApplication::agoraLogFilePath();
    QVERIFY2(agora.endsWith(suffix), qPrintable(agora));
    // The date is taken after the zone has been set, since the same instant can fall on different
    // days in two zones.
    QVERIFY(agora.startsWith(logDir() + QStringLiteral("/agora_")
        + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('_')));
    QVERIFY(BaseApplication::agoraRtmLogFilePath().contains(QStringLiteral("/agora_rtm_")));
    QVERIFY(BaseApplication::agoraRtmLogFilePath().endsWith(suffix));
    // The checks below and the later tests run in this same process and should not inherit the
    // row's zone.
    setTimeZone("UTC");

    const QJsonObject dirs = QJsonDocument::fromJson(BaseApplication::sdkLogDirJson().toUtf8()).object();
    QCOMPARE(dirs.size(), 3);
    QCOMPARE(dirs.value(QStringLiteral("tencentLogDir")).toString(), logDir());
    const QString im = dirs.value(QStringLiteral("tencentImLogDir")).toString();
    const QDate today = QDate::currentDate();
    // Year, month and day are put in as plain numbers without leading zeros, such as 2024-3-7,
    // unlike the padded yyyy-MM-dd in the agora names.
    QVERIFY2(im.startsWith(
                 tencentLogsDir() + QStringLiteral("/%1-%2-%3-").arg(today.year()).arg(today.month()).arg(today.day())),
        qPrintable(im));
    QVERIFY(dirs.value(QStringLiteral("agoraLogDir")).toString().contains(QStringLiteral("/agora_")));
}

// Runs a whole start-up without arguments and proves the order from the main log: each expected
// message has to come after the one before it. Services that log nothing of their own are checked
// directly afterwards, then the event and action logs.
void TestStartup::startOrderRunsEveryRowInOrder()
{
    // argv needs writable characters, which a string literal does not offer, and a null pointer
    // after the last argument.
    QByteArray arg0("pelto");
    char *argv[] = {arg0.data(), nullptr};
    std::unique_ptr<BaseApplication> app(createApplication(1, argv));

    // The rows that log, in the order of the start order, then the login window.
    QStringList rows = {
        QRegularExpression::escape(QStringLiteral("App start: source:%1, client_version:%2, system_version:%3")
                                       .arg(roleCode(), appVersion(), QSysInfo::prettyProductName()))
            + '$',
        "^start$", // FrozenDetectorMgr
        "^MiniDumpMgr::init$", // MiniDumpMgr
        "^<DebugConfig> debugConfigFile:", // HttpMgr
        "^speakerList\\.size:", // DeviceDetectingUtil
        "^Agora rtm init\\.$", // AgoraIMRtmMgr with its log file
        "^Create rtm sevice failed\\.$", // no RTM service on this platform
        "^Start initialization tencent SDK\\.$", // TencentIMSdk with its folder
        "^Init tencent SDK failed, result: 6000$", // no IM service either
        "^UpgradeMgr::init$", // UpgradeMgr
        "^deploy init$", // InstallerDeployMgr
    };
    if (!isStudentRole())
        rows << "^resourcedownload:init$"; // DownloadResourceMgr, after the facade
    rows << "^<supervision> argc count:1$";
    const QStringList messages = mainLogMessages();
    // Each missing service is reported once.
    QCOMPARE(messages.filter(QStringLiteral("Create rtm sevice failed.")).size(), 1);
    QCOMPARE(messages.filter(QStringLiteral("Init tencent SDK failed, result: ")).size(), 1);
    // Starts before the first message, so the first search begins at index 0. Each later search
    // begins one past the last hit; other messages may lie between two rows, but one that comes
    // too early is not found again.
    int at = -1;
    for (const QString &row : rows) {
        const int next = indexOfMatch(messages, QRegularExpression(row), at + 1);
        QVERIFY2(next > at,
            qPrintable(QStringLiteral("%1 not found after line %2 of\n%3")
                           .arg(row)
                           .arg(at)
                           .arg(messages.join(QLatin1Char('\n')))));
        at = next;
    }

    // What the rows receive.
    const QString zone = QStringLiteral("_utc[+-]\\d+\\.log$");
    // Leaves the number after the date open and checks only its form, because it changes from run
    // to run.
    const QString date = QStringLiteral("\\d{4}-\\d\\d-\\d\\d_\\d+");
    const QJsonObject dirs = QJsonDocument::fromJson(SDKProxy::instance()->group()->configText().toUtf8()).object();
    QVERIFY(QRegularExpression('^' + QRegularExpression::escape(logDir() + "/agora_") + date + zone)
                .match(dirs.value(QStringLiteral("agoraLogDir")).toString())
                .hasMatch());
    QCOMPARE(dirs.value(QStringLiteral("tencentLogDir")).toString(), logDir());
    QVERIFY(dirs.value(QStringLiteral("tencentImLogDir")).toString().startsWith(tencentLogsDir() + '/'));
    QVERIFY2(QRegularExpression('^' + QRegularExpression::escape(logDir() + "/agora_rtm_") + date + zone)
                 .match(AgoraIMRtmMgr::instance()->logFilePath())
                 .hasMatch(),
        qPrintable(AgoraIMRtmMgr::instance()->logFilePath()));
    QVERIFY(QRegularExpression('^' + QRegularExpression::escape(tencentLogsDir() + '/') + "\\d+-\\d+-\\d+-\\d+$")
                .match(TencentIMSdk::instance()->folder())
                .hasMatch());
    // existing() looks the service up without creating it, so the check cannot bring about what it
    // tests.
    QVERIFY(Singleton<InstallerDownloadMgr>::existing());
    QVERIFY(InstallerDeployMgr::instance()->isDeployThreadRunning());
    QCOMPARE(LanguageInternationalization::instance()->translator() != nullptr, isStudentRole());

    // The client description follows the rows; the launch records close start-up.
    const QStringList events = nonEmptyLines(joinPath(logDir(), LogMgr::instance()->eventLogFileName()));
    QCOMPARE(events.size(), 2);
    // Only the end of the line is compared, which leaves out whatever differs between runs at its
    // start.
    QVERIFY2(events.at(0).endsWith(
                 QStringLiteral("\"event_id\":101,\"event_name\":\"client_info\",\"attribute\":{\"source\":%1,"
                                "\"system_version\":0,\"client_version\":\"%2\",\"agora_rtc_version\":\"unknown\","
                                "\"agora_sig_version\":\"%3\"}}")
                     .arg(roleCode(), appVersion(), AgoraIMRtmMgr::instance()->sdkVersion())),
        qPrintable(events.at(0)));
    QVERIFY2(events.at(1).endsWith(QStringLiteral(",\"event_id\":201,\"event_name\":\"app_launched\"}")),
        qPrintable(events.at(1)));
    const QStringList actions = nonEmptyLines(joinPath(logDir(), LogMgr::instance()->actionLogFileName()));
    QCOMPARE(actions.size(), 1);
    QVERIFY(actions.at(0).startsWith(QStringLiteral("normal,1,%1,").arg(appVersion())));
    QVERIFY(actions.at(0).endsWith(isStudentRole() ? QStringLiteral(",app_start,{StudentApplication}")
                                                   : QStringLiteral(",app_start,{TeacherApplication}")));
    app->loginWidget()->close();
}

void TestStartup::startOrderCreatesEveryServiceBeforeFirstUse()
{
    // From nothing, as in a fresh process: the owner, then start-up to the login window.
    ServiceOwner::destroyAll();
    // Misses noted while the old services were being destroyed do not belong to this start-up.
    s_missed.clear();
    singleton::setMissObserver(&recordMiss);
    QStringList created;
    {
        // The callback receives the type name of each service as the owner makes it, which records
        // the real order of creation.
        ServiceOwner owner([&created](const char *typeName) { created << QString::fromLatin1(typeName); });
        QByteArray arg0("pelto");
        char *argv[] = {arg0.data(), nullptr};
        std::unique_ptr<BaseApplication> app(createApplication(1, argv));
        app->loginWidget()->close();
        QCoreApplication::processEvents();
        // processEvents() does not carry out deleteLater(), so objects waiting for deletion are
        // deleted here, while the services they may use still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The application goes before the owner leaves its scope, so that its destructor still
        // finds the services and any miss in it is covered by the check below.
        app.reset();
        QVERIFY2(s_missed.isEmpty(), qPrintable(s_missed.join(QStringLiteral(", "))));

        // Every service, once, in the owner's order; the canned responses only when switched on.
        QStringList expected = ServiceOwner::serviceNames();
        expected.removeAll(QStringLiteral("MockHttpResponseMgr"));
        // Comparing the lists in full also catches a service that was created twice or out of
        // order.
        QCOMPARE(created, expected);
        QVERIFY(Singleton<HttpMgr>::existing());
    }
    // The owner deletes what it made, and no service reaches one already deleted on the way.
    singleton::setMissObserver(nullptr);
    QVERIFY2(s_missed.isEmpty(), qPrintable(s_missed.join(QStringLiteral(", "))));
    QVERIFY(!Singleton<HttpMgr>::existing());
    QVERIFY(!Singleton<LogMgr>::existing());
}

void TestStartup::everySingletonOfTheProgramIsOwned()
{
    // Every holder the client's folders declare is in the owner's list, so none is left to be made
    // on first use. The helper daemon, a program of its own, makes its one holder in its main.
    const QRegularExpression declared(
        QStringLiteral("PELTO_SINGLETON\\((\\w+)\\)|return \\*?Singleton<(\\w+)>::instance\\(\\)"));
    // The list is kept by hand, so singletons in a new source folder are checked only once that
    // folder is added here.
    const QStringList folders = {"platform", "core", "net", "session", "protocol", "signal", "rtc", "widgets", "login",
        "home", "classroom", "whiteboard", "media", "chat", "device", "upgrade", "app"};
    QSet<QString> found;
    for (const QString &folder : folders) {
        QDirIterator it(
            QStringLiteral(PELTO_SOURCE_DIR "/") + folder, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The header of the template itself is left out, so that its own wording is not
            // counted as a service.
            if (path.endsWith(QLatin1String("core/Singleton.h")))
                continue;
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            auto matches = declared.globalMatch(QString::fromUtf8(file.readAll()));
            while (matches.hasNext()) {
                const auto match = matches.next();
                // The capture of the alternative that did not match is empty, so the other one
                // holds the name.
                found << (match.captured(1).isEmpty() ? match.captured(2) : match.captured(1));
            }
        }
    }
    // A wrong source path or a pattern that no longer fits would find nothing, and the loop below
    // would then pass without checking a single type.
    QVERIFY(found.size() > 30);
    const QStringList owned = ServiceOwner::serviceNames();
    for (const QString &type : qAsConst(found))
        QVERIFY2(owned.contains(type), qPrintable(type + QStringLiteral(" is not created by the service owner")));
}

void TestStartup::serviceUsedBeforeCreationEndsTheProgram_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("aborts");
    QTest::newRow("created first") << "create" << false;
    QTest::newRow("never created") << "use" << true;
}

// The failing case ends its process, so it runs in a small program of its own and is judged by its
// exit status and its error output.
void TestStartup::serviceUsedBeforeCreationEndsTheProgram()
{
    QFETCH(QString, argument);
    QFETCH(bool, aborts);
    QProcess child;
    child.start(QStringLiteral(PELTO_MISSING_SERVICE_CHILD), {argument});
    QVERIFY(child.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(child.readAllStandardError());
    // QProcess reports CrashExit when a signal ended the child, as abort() does, and NormalExit
    // for any exit code it returned itself.
    QCOMPARE(child.exitStatus() == QProcess::CrashExit, aborts);
    if (aborts)
        QVERIFY2(err.contains(QStringLiteral("ProbeService::instance() used before the start order created it")),
            qPrintable(err));
    else
        QCOMPARE(child.exitCode(), 0);
}

void TestStartup::loginArguments_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("autoLogin");
    QTest::addColumn<bool>("restart");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("classId");
    QTest::addColumn<bool>("supervision");

    // A plain start keeps the window's own default: automatic login allowed.
    QTest::newRow("none") << QString() << true << false << 0 << "" << false;
    QTest::newRow("restart") << "AppRestart:42" << true << true << 3 << "42" << false;
    QTest::newRow("web launch") << "pelto://webLauncher/token=abc&classId=77" << true << true << 1 << "77" << false;
    // With both parts in one argument the web launch decides the kind and the class, so 77
    // replaces 42, while the restart flag is set as well.
    QTest::newRow("restart and web") << "AppRestart:42 webLauncher/token=abc&classId=77" << true << true << 1 << "77"
                                     << false;
    // A supervision start turns automatic login off and leaves the class id of AppRestart empty.
    QTest::newRow("supervision") << "supervisionClass/token=t&classId=5" << false << false << 0 << "" << true;
}

void TestStartup::loginArguments()
{
    QFETCH(QString, argument);
    QByteArray arg0("pelto");
    QByteArray arg1 = argument.toLocal8Bit();
    char *argv[] = {arg0.data(), arg1.data(), nullptr};
    // The null string of the plain row stands for no argument at all: argc is 1, and arg1 is not
    // counted although it is in the array.
    const int argc = argument.isNull() ? 1 : 2;

    std::unique_ptr<BaseApplication> app(createApplication(argc, argv));
    // QPointer turns null when the window is deleted, which is what the end of the test waits for.
    QPointer<LoginWindowBase> login = app->loginWidget();
    QVERIFY(login);
    QVERIFY(login->isVisible());
    QCOMPARE(login->objectName(),
        isStudentRole() ? QStringLiteral("studentloginwidget") : QStringLiteral("teacherloginwidget"));
    QTEST(login->shouldAutoLogin(), "autoLogin");
    QTEST(AppRestart::instance()->isAppRestart(), "restart");
    QTEST(AppRestart::instance()->launchKind(), "kind");
    QTEST(AppRestart::instance()->curClassId(), "classId");
    QTEST(isSupervision(), "supervision");
    login->close();
    // Closing the window must also delete it. The deletion may come later from the event loop,
    // which QTRY_VERIFY keeps running while it waits.
    QTRY_VERIFY(login.isNull());
}

void TestStartup::launchArgumentsAreLoggedWithoutTheirToken()
{
    QByteArray arg0("pelto");
    QByteArray arg1("AppRestart:42 webLauncher/token=s3cr3tT0k3n&classId=77");
    char *argv[] = {arg0.data(), arg1.data(), nullptr};
    std::unique_ptr<BaseApplication> app(createApplication(2, argv));
    // Shows first that the token was really parsed; otherwise its absence from the log would prove
    // nothing.
    QCOMPARE(AppRestart::instance()->token(), QStringLiteral("s3cr3tT0k3n"));
    const QString log = mainLogMessages().join(QLatin1Char('\n'));
    QVERIFY(log.contains(QStringLiteral("<AppRestart> restart application, parameter:")));
    QVERIFY(log.contains(QStringLiteral("<AppRestart> launch from web, parameter:")));
    QVERIFY2(!log.contains(QStringLiteral("s3cr3tT0k3n")), qPrintable(log));
    app->loginWidget()->close();
}

// A start that signs in with the stored session (a restart into a class, a web launch) must find it in the
// cookie jar before the login window's first request; a plain start leaves the jar alone.
void TestStartup::storedSessionIsBackBeforeTheLogin_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("restored");

    QTest::newRow("plain") << QString() << false;
    QTest::newRow("restart") << "AppRestart:42" << true;
    QTest::newRow("web launch") << "pelto://webLauncher/token=abc&classId=50131" << true;
    QTest::newRow("supervision") << "supervisionClass/token=t&classId=5" << false;
}

void TestStartup::storedSessionIsBackBeforeTheLogin()
{
    QFETCH(QString, argument);
    QFETCH(bool, restored);
    // Each row has a value of its own, so a cookie from an earlier row cannot pass for this one.
    // Spaces are removed: the row "web launch" gives "stored-session-weblaunch".
    const QString session = QStringLiteral("stored-session-%1").arg(QTest::currentDataTag()).remove(QLatin1Char(' '));
    ConfigFile::setValue(ConfigKeys::kPhpSessId, session, ConfigKeys::kGroupSessId);
    // A fresh service brings a fresh cookie jar, without cookies from earlier tests.
    pelto::test::TestServices::reset<HttpMgr>();

    QByteArray arg0("pelto");
    QByteArray arg1 = argument.toLocal8Bit();
    char *argv[] = {arg0.data(), arg1.data(), nullptr};
    std::unique_ptr<BaseApplication> app(createApplication(argument.isNull() ? 1 : 2, argv));

    QNetworkCookieJar *jar = HttpMgr::instance()->networkAccessManager()->cookieJar();
    QVERIFY(jar);
    QStringList sent;
    // Asks for the cookies that would go out with an API request, so a session stored for the
    // wrong domain or path counts as missing.
    for (const QNetworkCookie &cookie :
        jar->cookiesForUrl(QUrl(getUrl(QStringLiteral("/PTV1/PcStudents/info"), true)))) {
        if (cookie.name() == "PHPSESSID")
            sent << QString::fromLatin1(cookie.value());
    }
    // Only the student program keeps its session across starts.
    QCOMPARE(sent, restored && isStudentRole() ? QStringList {session} : QStringList {});
    app->loginWidget()->close();
    // The stored session would otherwise be there for the tests that follow.
    ConfigFile::removeValue(ConfigKeys::kPhpSessId, ConfigKeys::kGroupSessId);
}

void TestStartup::terminatePreviousInstance()
{
    QProcess old;
    // Sleeps far longer than the five seconds allowed below, so if it ends in time, it was
    // terminated.
    old.start(QStandardPaths::findExecutable(QStringLiteral("sleep")), {QStringLiteral("30")});
    QVERIFY(old.waitForStarted());
    const qint64 pid = old.processId();
    {
        pelto::test::MessageCapture capture;
        AppMain::terminatePreviousInstance(pid);
        QVERIFY2(capture.hasMessage(QtInfoMsg, QStringLiteral("terminatePreProcess, exitCode:259")),
            qPrintable(capture.text()));
        QVERIFY(capture.hasMessage(QtInfoMsg, QStringLiteral("terminaterProcess success.")));
    }
    // Also collects the child's exit status. Until then the kernel keeps an entry for the process,
    // and its id would not yet count as gone.
    QVERIFY(old.waitForFinished(5000));
    QCOMPARE(old.exitStatus(), QProcess::CrashExit);

    // A process that is gone cannot be opened: nothing is done or logged.
    pelto::test::MessageCapture capture;
    AppMain::terminatePreviousInstance(pid);
    QVERIFY2(!capture.contains(QStringLiteral("terminate")), qPrintable(capture.text()));
}

void TestStartup::quitServerConnectionEndsTheLoop()
{
    BaseApplication app;
    QVERIFY(app.isQuitServerListening());
    QSignalSpy quit(&app, &BaseApplication::signal_quit_app);
    QLocalSocket socket;
    // The connection alone is the request to quit: nothing is written to the socket.
    socket.connectToServer(BaseApplication::quitServerName(installRootDir()));
    QVERIFY(socket.waitForConnected(2000));
    QEventLoop loop;
    // Ends the loop with a code of its own if the quit never comes, so the test fails instead of
    // hanging.
    QTimer::singleShot(10000, &loop, [&] { loop.exit(-99); });
    // The quit message closes the windows and ends the running loop with 774.
    QCOMPARE(loop.exec(), 774);
    QCOMPARE(quit.count(), 1);
}

// Forks a child that gives up its user id and connects to the quit server. The server must log the
// refusal, emit no quit signal and go on listening.
void TestStartup::quitServerRefusesAnotherUser()
{
    if (::geteuid() != 0)
        QSKIP("needs root to connect as another user");
    BaseApplication app;
    QVERIFY(app.isQuitServerListening());
    QSignalSpy quit(&app, &BaseApplication::signal_quit_app);
    pelto::test::MessageCapture capture;
    // Worked out before the fork, so that the child has little more to do than a few system calls.
    const QByteArray path = QFile::encodeName(BaseApplication::quitServerName(installRootDir()));

    // The peer connects as user nobody; it keeps root's file access (the file-system id), as if
    // the socket folder let others in, so only the credential check stands in its way.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // The path must leave room for the zero byte that ends it; the structure starts out
        // zeroed, so no terminator has to be written. Each exit code names the step that failed.
        if (size_t(path.size()) >= sizeof(address.sun_path))
            ::_exit(2);
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        // The group is changed first, because without an effective user id of 0 the process may no
        // longer be allowed to change it. Both calls also move the file-system ids, which the next
        // two lines set back to 0.
        if (::setegid(65534) != 0 || ::seteuid(65534) != 0)
            ::_exit(3);
        ::setfsuid(0);
        ::setfsgid(0);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0)
            ::_exit(4);
        ::_exit(0);
    }
    int status = 0;
    // Blocks the event loop, so the server has not yet accepted anything. The child can finish all
    // the same, since connect() succeeds once the connection is queued; the server gets to it
    // during the wait below.
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);

    QTRY_VERIFY(capture.contains(QStringLiteral("quit server: refused a connection from another user")));
    // Checked after the refusal has been logged, when the server has dealt with the connection.
    QCOMPARE(quit.count(), 0);
    QVERIFY(app.isQuitServerListening());
}

// Of these codes only 0 is to leave an app_quit event; app_close is expected for each of them.
void TestStartup::shutdownRecords_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("quitEvent");
    QTest::newRow("0") << 0 << true;
    QTest::newRow("773") << 773 << false;
    QTest::newRow("125") << 125 << false;
    QTest::newRow("other") << 3 << false;
}

void TestStartup::shutdownRecords()
{
    QFETCH(int, code);
    QFETCH(bool, quitEvent);
    LogMgr::instance()->init();
    // Both paths are taken while the logger exists, because it is destroyed before the files are
    // read.
    const QString actionPath = joinPath(logDir(), LogMgr::instance()->actionLogFileName());
    const QString eventPath = joinPath(logDir(), LogMgr::instance()->eventLogFileName());
    AppMain::onApplicationQuit(code);
    // Destroying the logger closes its files, so what is read below is complete.
    Singleton<LogMgr>::destroy();

    auto readAll = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    const QString actions = readAll(actionPath);
    QVERIFY2(actions.contains(QStringLiteral(",app_close,{code:%1}").arg(code)), qPrintable(actions));
    // The leading newline makes sure that the record starts on a line of its own.
    QVERIFY(actions.contains(QStringLiteral("\nnormal,1,%1,").arg(appVersion())));
    const QString events = readAll(eventPath);
    QCOMPARE(events.contains(QStringLiteral("\"event_id\":200,\"event_name\":\"app_quit\"")), quitEvent);
    // The logs are closed: nothing more is written.
    ActionLog::instance()->actionNormal(QStringLiteral("after_close"), QStringLiteral("{}"));
    // The action log can still be called after the logger is gone, but the call must not write to
    // the file or open it again.
    QVERIFY(!readAll(actionPath).contains(QStringLiteral("after_close")));
}

// The moc file is included after the class because a Q_OBJECT class defined in a .cpp file needs
// its generated code in the same translation unit.
PELTO_QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
