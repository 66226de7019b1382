#include "app/StartOrder.h"
#include "core/ActionLog.h"
#include "core/DottingLog.h"
#include "core/FrozenDetectorMgr.h"
#include "core/Paths.h"
#include "core/Singleton.h"
#include "session/AppContext.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>

#include <functional>
#include <optional>

namespace {

// Collects the log lines of every thread.
class LogCapture
{
public:
    static void install() { s_previous = qInstallMessageHandler(&LogCapture::handle); }
    static void clear()
    {
        QMutexLocker lock(&s_mutex);
        s_lines.clear();
    }
    static int count(QtMsgType type, const QString &text)
    {
        QMutexLocker lock(&s_mutex);
        return int(std::count(s_lines.cbegin(), s_lines.cend(), qMakePair(type, text)));
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        {
            QMutexLocker lock(&s_mutex);
            s_lines.append(qMakePair(type, text));
        }
        if (s_previous)
            s_previous(type, context, text);
    }

    static inline QMutex s_mutex;
    static inline QVector<QPair<QtMsgType, QString>> s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

QStringList frozenRecords()
{
    return QDir(logDir()).entryList({QStringLiteral("pelto_frozen_*.dmp")}, QDir::Files);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps the GUI thread busy, without its event loop, until the watchdog has acted or 10 s pass.
bool blockGuiThreadUntil(const std::function<bool()> &done)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.hasExpired(10000))
            return false;
        QThread::msleep(5);
    }
    return true;
}

const QString kTimeout = QStringLiteral("frozen:OnWaitTimeout, the main thread is frozen");
const QString kStartDump = QStringLiteral("frozen:start DumpMiniDump");

} // namespace

class TestFrozenDetector : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void freezes_data();
    void freezes();
    void knownWork_data();
    void knownWork();
    void stopWhileWaitingForHeartbeat();
    void secondInitOnlyLogs();

private:
    FrozenDetectorMgr *startedManager(const QString &frozenDetect, int knownWorkMs = 30000);
    QStringList actionLines() const;
    QStringList eventLines() const;
    QTemporaryDir m_logs;
};

void TestFrozenDetector::initTestCase()
{
    LogCapture::install();
}

void TestFrozenDetector::init()
{
    LogCapture::clear();
    const QString actionPath = m_logs.filePath(QStringLiteral("action.log"));
    const QString eventPath = m_logs.filePath(QStringLiteral("event.log"));
    ActionLog::instance()->close();
    DottingLog::instance()->close();
    QFile::remove(actionPath);
    QFile::remove(eventPath);
    QVERIFY(ActionLog::instance()->open(actionPath));
    QVERIFY(DottingLog::instance()->open(eventPath));
    QDir(logDir()).removeRecursively();
}

void TestFrozenDetector::cleanup()
{
    pelto::test::TestServices::reset<FrozenDetectorMgr, AppContext>();
}

FrozenDetectorMgr *TestFrozenDetector::startedManager(const QString &frozenDetect, int knownWorkMs)
{
    // The switch as the server's app configuration sets it; a null text: no configuration yet.
    if (!frozenDetect.isNull()) {
        AppConfigData config;
        config.frozen_detect = frozenDetect;
        AppContext::instance()->setAppConfig(config);
    }
    // Made by the owner, as start-up makes it: the switch is the class context's.
    FrozenDetectorMgr *manager = FrozenDetectorMgr::instance();
    // Short limits; a freeze still needs the GUI thread to miss many heartbeats in a row. Dump names
    // count whole seconds, so two freezes must lie at least a second apart to get two files.
    manager->setTimings({10, 1000, knownWorkMs});
    manager->init();
    return manager;
}

QStringList TestFrozenDetector::actionLines() const
{
    return QString::fromUtf8(readFile(m_logs.filePath(QStringLiteral("action.log"))))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList TestFrozenDetector::eventLines() const
{
    return QString::fromUtf8(readFile(m_logs.filePath(QStringLiteral("event.log"))))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestFrozenDetector::freezes_data()
{
    QTest::addColumn<QString>("frozenDetect");
    QTest::addColumn<bool>("dumpSwitch");
    QTest::newRow("frozen_detect on") << QStringLiteral("1") << true;
    QTest::newRow("frozen_detect off") << QStringLiteral("0") << false;
    QTest::newRow("no configuration yet") << QString() << false;
}

void TestFrozenDetector::freezes()
{
    QFETCH(QString, frozenDetect);
    QFETCH(bool, dumpSwitch);
    FrozenDetectorMgr *manager = startedManager(frozenDetect);
    QTRY_VERIFY(manager->detector().isWatching());

    for (int freeze = 1; freeze <= 2; ++freeze) {
        QVERIFY(blockGuiThreadUntil([&] {
            // Reported, and the dump (when one is due) noted as the last step.
            return LogCapture::count(QtCriticalMsg, kStartDump) == freeze
                && (!dumpSwitch || eventLines().size() == freeze);
        }));
        // The next heartbeat restores the watch.
        QTRY_VERIFY(manager->detector().isWatching());

        QCOMPARE(LogCapture::count(QtCriticalMsg, kTimeout), freeze);
        QCOMPARE(LogCapture::count(QtCriticalMsg, kStartDump), freeze);
        const QStringList records = frozenRecords();
        QCOMPARE(records.size(), dumpSwitch ? freeze : 0);
        const QStringList actions = actionLines();
        const QStringList events = eventLines();
        QCOMPARE(actions.size(), records.size());
        QCOMPARE(events.size(), records.size());
        for (const QString &record : records) {
            QVERIFY(std::any_of(actions.cbegin(), actions.cend(), [&](const QString &line) {
                return line.startsWith(QLatin1String("error,"))
                    && line.endsWith(QStringLiteral(",app_frozen,{dumpFileName:%1}").arg(record));
            }));
            const QByteArray content = readFile(joinPath(logDir(), record));
            QVERIFY(content.startsWith("pelto freeze record\n"));
            // The GUI thread answered with its call stack.
            QVERIFY2(content.contains("\ngui thread backtrace:\n") && !content.contains("backtrace:\n(not available)"),
                content.constData());
        }
        for (const QString &event : events)
            QVERIFY2(event.contains(QLatin1String("\"event_id\":203,\"event_name\":\"app_slow\"")), qPrintable(event));
    }

    manager->stop();
    QVERIFY(manager->detector().isFinished());
    QVERIFY(!manager->isStarted());
    QCOMPARE(LogCapture::count(QtInfoMsg, QStringLiteral("frozen thread ends")), 1);
    QCOMPARE(LogCapture::count(QtInfoMsg, QStringLiteral("end gone")), 1);
}

// The program's own long work on the GUI thread (the web engine's start) is no freeze while it keeps
// within its allowance; past it, or outside it, a blocked GUI thread is recorded as ever.
void TestFrozenDetector::knownWork_data()
{
    QTest::addColumn<int>("allowanceMs");
    QTest::addColumn<bool>("insideKnownWork");
    QTest::addColumn<bool>("nested");
    QTest::addColumn<bool>("recorded");
    QTest::newRow("within its allowance") << 60000 << true << false << false;
    QTest::newRow("nested, within its allowance") << 60000 << true << true << false;
    QTest::newRow("outlasting its allowance") << 1000 << true << false << true;
    QTest::newRow("after the known work ended") << 60000 << false << false << true;
}

void TestFrozenDetector::knownWork()
{
    QFETCH(int, allowanceMs);
    QFETCH(bool, insideKnownWork);
    QFETCH(bool, nested);
    QFETCH(bool, recorded);
    FrozenDetectorMgr *manager = startedManager(QStringLiteral("1"), allowanceMs);
    QTRY_VERIFY(manager->detector().isWatching());
    const QString allowed
        = QStringLiteral("frozen: the main thread runs the test's work, allowed %1 ms more").arg(allowanceMs);

    {
        std::optional<FrozenDetectorMgr::KnownWork> work;
        std::optional<FrozenDetectorMgr::KnownWork> inner;
        if (!insideKnownWork) {
            // A known work that ended: the watch goes on as before it.
            const FrozenDetectorMgr::KnownWork ended("the test's work");
        } else {
            work.emplace("the test's work");
            if (nested)
                inner.emplace("the test's inner work");
        }
        QVERIFY(blockGuiThreadUntil([&] {
            // Recorded: the dump noted as the last step. Not recorded: the watchdog has passed its wait and
            // given the work its allowance.
            return recorded ? eventLines().size() == 1 : LogCapture::count(QtInfoMsg, allowed) == 1;
        }));
    }
    // The end of the work, or the next heartbeat, restores the watch.
    QTRY_VERIFY(manager->detector().isWatching());
    manager->stop();

    QCOMPARE(LogCapture::count(QtInfoMsg, allowed), insideKnownWork ? 1 : 0);
    QCOMPARE(LogCapture::count(QtCriticalMsg, kTimeout), recorded ? 1 : 0);
    QCOMPARE(LogCapture::count(QtCriticalMsg, kStartDump), recorded ? 1 : 0);
    QCOMPARE(frozenRecords().size(), recorded ? 1 : 0);
    QCOMPARE(actionLines().size(), recorded ? 1 : 0);
    // The work is named in the main log with how long it took.
    QCOMPARE(LogCapture::count(QtInfoMsg, QStringLiteral("known long work on the main thread: the test's work")), 1);
}

void TestFrozenDetector::stopWhileWaitingForHeartbeat()
{
    FrozenDetectorMgr *manager = startedManager(QStringLiteral("0"));
    QTRY_VERIFY(manager->detector().isWatching());
    QVERIFY(blockGuiThreadUntil([] { return LogCapture::count(QtCriticalMsg, kStartDump) == 1; }));

    // The watchdog now waits without a limit (or is just about to); stopping wakes it at once,
    // well within the second that stop() waits.
    manager->stop();
    QVERIFY(manager->detector().isFinished());
    QVERIFY(LogCapture::count(QtWarningMsg, QStringLiteral("should exited after wait")) <= 1);
    QCOMPARE(LogCapture::count(QtInfoMsg, QStringLiteral("frozen thread ends")), 1);
}

void TestFrozenDetector::secondInitOnlyLogs()
{
    FrozenDetectorMgr *manager = startedManager(QStringLiteral("0"));
    manager->init();
    QCOMPARE(LogCapture::count(QtCriticalMsg, QStringLiteral("already started")), 1);
    QCOMPARE(LogCapture::count(QtInfoMsg, QStringLiteral("start")), 2);
    QTRY_COMPARE(LogCapture::count(QtInfoMsg, QStringLiteral("frozen thread starts")), 1);
    manager->stop();
    QVERIFY(manager->detector().isFinished());

    // Started again after a stop, as a restart in the same process does.
    manager->init();
    QVERIFY(manager->isStarted());
    QTRY_COMPARE(LogCapture::count(QtInfoMsg, QStringLiteral("frozen thread starts")), 2);
    manager->stop();
    QVERIFY(manager->detector().isFinished());
}

PELTO_QTEST_GUILESS_MAIN(TestFrozenDetector)
#include "tst_frozendetector.moc"
