#include "core/LogMgr.h"

#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/ConfigFile.h"
#include "core/DottingLog.h"
#include "core/FindFiles.h"
#include "core/LogClock.h"
#include "core/Paths.h"
#include "core/PrivateFile.h"
#include "core/TimeUtil.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringBuilder>
#include <QTextCodec>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iterator>

namespace {

// Where the installed handler sends lines; null once the manager is going away.
std::atomic<LogMgr *> s_target {nullptr};
// Handler calls between reading s_target and finishing their line.
std::atomic<int> s_inFlight {0};
// The handler that was installed before ours; touched only by init and uninstall.
QtMessageHandler s_previousHandler = nullptr;
bool s_installed = false;

// Set while this thread holds the write lock: a Qt message raised then (by the file, the text
// stream or the codec) must not wait for the lock this very thread holds.
thread_local bool t_writing = false;

std::atomic<bool> s_hasWriteHook {false};
std::function<void()> s_writeHook;

const QString kMessagePattern
    = QStringLiteral("[%{time yyyyMMdd h:mm:ss.zzz} - %{type} - %{function}:%{line} - %{threadid}  - %{message}");

class WriteLock
{
public:
    explicit WriteLock(QMutex &mutex)
        : m_locker(&mutex)
    {
        t_writing = true;
    }
    ~WriteLock() { t_writing = false; }
    WriteLock(const WriteLock &) = delete;
    WriteLock &operator=(const WriteLock &) = delete;

private:
    QMutexLocker m_locker;
};

qint64 currentThreadNumber()
{
    return static_cast<qint64>(reinterpret_cast<qintptr>(QThread::currentThreadId()));
}

void writeToStderr(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString line
        = LogMgr::formatLine(type, context, message, QDateTime::currentMSecsSinceEpoch(), currentThreadNumber());
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

// The possible id comes from a server answer: keep it from adding folders to the file name.
QString fileNamePart(const QString &text)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_.-]"));
    QString part = text;
    part.replace(unsafe, QStringLiteral("_"));
    return part;
}

// The date and time field of a line. Formatting a date costs more than the rest of a line, and lines come many a
// second: the text down to the second is kept per thread and only the milliseconds are added to it.
QString lineTime(qint64 ms)
{
    // Below one second the formatter reads the clock instead.
    if (ms < 1000)
        return formatBeijingMillis(QStringLiteral("yyyyMMdd hh:mm:ss.zzz"), ms);
    // Plain storage, never destroyed: lines are still written while the program's statics go.
    struct KeptSecond
    {
        qint64 second = -1;
        QChar text[24];
        int length = 0;
    };
    thread_local KeptSecond kept;
    const qint64 second = ms / 1000;
    if (second != kept.second) {
        const QString text = formatBeijingMillis(QStringLiteral("yyyyMMdd hh:mm:ss"), second * 1000);
        if (text.size() > int(std::size(kept.text)))
            return formatBeijingMillis(QStringLiteral("yyyyMMdd hh:mm:ss.zzz"), ms);
        std::copy(text.cbegin(), text.cend(), kept.text);
        kept.length = text.size();
        kept.second = second;
    }
    return QString(kept.text, kept.length) + QLatin1Char('.')
        + QString::number(ms % 1000).rightJustified(3, QLatin1Char('0'));
}

bool logFileExists(const QString &name)
{
    return QFileInfo::exists(joinPath(logDir(), name));
}

} // namespace

LogMgr::LogMgr() = default;

LogMgr::~LogMgr()
{
    uninstallMessageHandler();
    closeLogFile();
}

void LogMgr::init()
{
    QMutexLocker lock(&m_initMutex);
    openLogFiles();
    qSetMessagePattern(kMessagePattern);
    s_target.store(this);
    const QtMessageHandler previous = qInstallMessageHandler(&LogMgr::messageHandler);
    // A second init (start-up runs again after a restart) must keep the handler found first.
    if (previous != &LogMgr::messageHandler)
        s_previousHandler = previous;
    s_installed = true;
}

void LogMgr::uninstallMessageHandler()
{
    if (s_installed) {
        const QtMessageHandler current = qInstallMessageHandler(s_previousHandler);
        // Someone installed a handler over ours: leave theirs in place.
        if (current != &LogMgr::messageHandler)
            qInstallMessageHandler(current);
        s_installed = false;
        s_previousHandler = nullptr;
    }
    LogMgr *self = this;
    s_target.compare_exchange_strong(self, nullptr);
    // Lines that already found this object finish before it goes.
    while (s_inFlight.load() > 0)
        QThread::yieldCurrentThread();
}

void LogMgr::messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (t_writing) {
        writeToStderr(type, context, message);
        return;
    }
    ++s_inFlight;
    LogMgr *target = s_target.load();
    if (target)
        target->writeLogLine(type, context, message);
    else
        writeToStderr(type, context, message);
    --s_inFlight;
}

QString LogMgr::levelText(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("D");
    case QtWarningMsg:
        return QStringLiteral("W");
    case QtCriticalMsg:
        return QStringLiteral("E");
    case QtFatalMsg:
        return QStringLiteral("FATAL");
    case QtInfoMsg:
        return QStringLiteral("I");
    }
    return QStringLiteral("unknown");
}

QString LogMgr::formatLine(
    QtMsgType type, const QMessageLogContext &context, const QString &message, qint64 ms, qint64 threadId)
{
    QString function = context.function ? QString::fromUtf8(context.function) : QString();
    const int paren = function.indexOf(QLatin1Char('('));
    if (paren >= 0)
        function.truncate(paren);
    // Built in one allocation: a line is formatted for every message the program logs.
    QString line = QString::number(ms) % QLatin1Char(' ') % lineTime(ms) % QLatin1String(" - ") % levelText(type)
        % QLatin1String(" - ") % QString::number(threadId) % QLatin1String(" - ") % function % QLatin1Char(':')
        % QString::number(context.line) % QLatin1String(" - ") % message;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

void LogMgr::writeLogLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    WriteLock lock(m_writeMutex);
    const QString line = formatLine(type, context, message, logClockMs(), currentThreadNumber());
    if (s_hasWriteHook.load())
        s_writeHook();
    // Writing to an unopened device raises a Qt warning, so a closed log drops the line.
    if (m_file && m_file->isOpen()) {
        // The line break goes before the line, in the locale's encoding as a text stream would write it; one write and
        // one flush per line, so that a line is in the file as soon as it is logged.
        m_file->write(QTextCodec::codecForLocale()->fromUnicode(QLatin1Char('\n') + line));
        m_file->flush();
    }
}

QString LogMgr::datedBaseName(const QString &date, qint64 nowMs, const QString &possibleId)
{
    QFileInfoList sameDay;
    findFiles(joinPath(logDir(), QStringLiteral("pelto_*%1*.log").arg(date)), sameDay);
    qint64 suffix = 0;
    if (!sameDay.isEmpty())
        suffix = QDateTime::fromMSecsSinceEpoch(nowMs).time().msecsSinceStartOfDay() / 1000;
    const QString version = fileNamePart(appVersion());
    QString base;
    // Two opens within one second would get the same suffix: never append to an earlier run's file.
    for (;; ++suffix) {
        base
            = QStringLiteral("pelto_%1_%2_%3.%4").arg(version, fileNamePart(possibleId), date, QString::number(suffix));
        if (!logFileExists(base + QStringLiteral(".log")) && !logFileExists(base + QStringLiteral(".action.log")))
            break;
    }
    return base;
}

void LogMgr::openLogFiles()
{
    // Start-up and the command server's thread may both reopen: names and files must match.
    QMutexLocker reopening(&m_openMutex);
    const qint64 now = logClockMs();
    const QString date = formatBeijingMillis(QStringLiteral("yyyy-MM-dd"), now);
    const QString possibleId = ConfigFile::possibleId();
    QString base = QStringLiteral("pelto");
    if (!isOneFileLog())
        base = datedBaseName(date, now, possibleId);

    const QString eventPrefix = QStringLiteral("pelto_eventlog_%1_%2_").arg(roleCode(), fileNamePart(possibleId));
    qint64 serverMs = DottingLog::instance()->timeOffset() + now;
    while (logFileExists(eventPrefix + QString::number(serverMs) + QStringLiteral(".log")))
        ++serverMs;

    {
        QMutexLocker names(&m_namesMutex);
        m_mainLogFileName = base + QStringLiteral(".log");
        m_actionLogFileName = base + QStringLiteral(".action.log");
        m_eventLogFileName = eventPrefix + QString::number(serverMs) + QStringLiteral(".log");
    }

    closeLogFile();
    const QString mainPath = joinPath(logDir(), mainLogFileName());
    {
        WriteLock lock(m_writeMutex);
        m_file = std::make_unique<QFile>(mainPath);
        PrivateFile::open(*m_file, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    }
    ActionLog::instance()->close();
    ActionLog::instance()->open(joinPath(logDir(), actionLogFileName()));
    DottingLog::instance()->close();
    DottingLog::instance()->open(joinPath(logDir(), eventLogFileName()));
}

void LogMgr::closeLogFile()
{
    WriteLock lock(m_writeMutex);
    if (s_hasWriteHook.load())
        s_writeHook();
    if (m_file && m_file->isOpen()) {
        m_file->flush();
        m_file->close();
    }
    m_file.reset();
}

void LogMgr::flush()
{
    WriteLock lock(m_writeMutex);
    if (s_hasWriteHook.load())
        s_writeHook();
    if (m_file && m_file->isOpen())
        m_file->flush();
}

QString LogMgr::mainLogFileName() const
{
    QMutexLocker names(&m_namesMutex);
    return m_mainLogFileName;
}

QString LogMgr::actionLogFileName() const
{
    QMutexLocker names(&m_namesMutex);
    return m_actionLogFileName;
}

QString LogMgr::eventLogFileName() const
{
    QMutexLocker names(&m_namesMutex);
    return m_eventLogFileName;
}

void LogMgr::setWriteHookForTesting(std::function<void()> hook)
{
    s_hasWriteHook.store(false);
    s_writeHook = std::move(hook);
    s_hasWriteHook.store(bool(s_writeHook));
}
