#include "core/MiniDumpMgr.h"

#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/ConfigFile.h"
#include "core/DumpMiniDump.h"
#include "core/EventRecord.h"
#include "core/LogMgr.h"
#include "core/Paths.h"
#include "core/SignalQueueMgr.h"
#include "core/TimeUtil.h"
#include "platform/crash/CrashRecord.h"
#include "platform/crash/FatalSignalHandler.h"
#include "platform/crash/SignalSafeText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace platform::crash;

constexpr qint64 kAccessViolation = 3221225477LL; // 0xC0000005
constexpr std::size_t kMaxPrefix = 4096;

// Everything of the crash dump's path that does not change per crash, ready for the handler.
struct CrashTarget
{
    char prefix[kMaxPrefix] = {};
    // The local clock's offset from UTC when the prefix was made; the handler cannot ask for it.
    std::int64_t utcOffsetSecs = 0;
};

// Two slots, so that a crash during a re-init still reads a complete one.
CrashTarget s_targets[2];
std::atomic<const CrashTarget *> s_target {nullptr};
int s_nextTarget = 0;

QString possibleIdForName()
{
    // The id comes from a server answer: keep it from adding folders to the file name, as the logs do.
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_.-]"));
    QString id = ConfigFile::possibleId();
    id.replace(unsafe, QStringLiteral("_"));
    return id;
}

QString namePrefix(bool frozen)
{
    return QStringLiteral("pelto_%1_%2_%3_")
        .arg(frozen ? QStringLiteral("frozen") : QStringLiteral("crash"), appVersion(), possibleIdForName());
}

void prepareCrashTarget()
{
    const QByteArray prefix = QFile::encodeName(joinPath(logDir(), namePrefix(false)));
    if (std::size_t(prefix.size()) >= kMaxPrefix) {
        qCritical("crash dump path too long:%s", prefix.constData());
        return;
    }
    CrashTarget &target = s_targets[s_nextTarget];
    s_nextTarget = 1 - s_nextTarget;
    std::memcpy(target.prefix, prefix.constData(), std::size_t(prefix.size()) + 1);
    target.utcOffsetSecs = QDateTime::currentDateTime().offsetFromUtc();
    s_target.store(&target);
}

// Runs inside the fatal-signal handler: no allocation, no locks, no Qt.
void onCrash(const CrashInfo &crash)
{
    writeDebugOutput("program crashes!!qimbo7UnhandledExceptionFilter");
    const CrashTarget *target = s_target.load();
    if (!target)
        return;

    const CivilTime local = civilTime(crash.time, target->utcOffsetSecs);
    SignalSafeText path;
    path.append(target->prefix).appendDecimal(crash.time).append('_');
    path.appendUnsigned(std::uint64_t(local.year), 4).append('-').appendUnsigned(std::uint64_t(local.month), 2);
    path.append('-')
        .appendUnsigned(std::uint64_t(local.day), 2)
        .append('-')
        .appendUnsigned(std::uint64_t(local.hour), 2);
    path.append('-').appendUnsigned(std::uint64_t(local.minute), 2).append('-');
    path.appendUnsigned(std::uint64_t(local.second), 2);
    path.append('_').appendDecimal(crash.pid).append('_').appendDecimal(crash.tid).append(".dmp");
    if (path.isOverflowed())
        return;

    SignalSafeText line;
    line.append("dumpFilePath:").append(path.data());
    writeDebugOutput(line.data());
    // Only the user may read a dump: it holds memory of the program. fchmod, because the umask
    // may narrow but never widen the creation mode, and is safe in a signal handler.
    const int fd = ::open(path.data(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        line.clear();
        line.append("CreateFile failed.err:").appendDecimal(errno);
        writeDebugOutput(line.data());
        return;
    }
    ::fchmod(fd, 0600);
    DumpMiniDump(fd, &crash);
    ::close(fd);
}

} // namespace

void MiniDumpMgr::init()
{
    qWarning("MiniDumpMgr::init");
    prepareCrashTarget();
    FatalSignalHandler::install(&onCrash);
    disconnect(m_loginConnection);
    m_loginConnection
        = connect(SignalQueueMgr::instance(), &SignalQueueMgr::signal_on_login_ok, this, [] { prepareCrashTarget(); });
    reportLeftCrashRecords();
}

QString MiniDumpMgr::writeDump(const CrashInfo *crash, bool frozen)
{
    const qint64 secs = QDateTime::currentSecsSinceEpoch();
    const QString name = dumpFileName(frozen, secs, QCoreApplication::applicationPid(), currentThreadId());
    const QString path = joinPath(logDir(), name);
    qInfo("dumpFilePath:%s", qUtf8Printable(path));

    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        qCritical("CreateFile failed.err:%d", error);
        return QString();
    }
    ::fchmod(fd, 0600);
    // Only here, off the crash path: the handler must not wait on the log's lock.
    if (LogMgr *log = Singleton<LogMgr>::existing())
        log->flush();
    DumpMiniDump(fd, crash);
    std::optional<qint64> error;
    if (crash)
        error = crashErrorCode(crash->signal);
    noteDump(name, frozen, error);
    ::close(fd);
    return path;
}

QString MiniDumpMgr::dumpFileName(bool frozen, qint64 secsSinceEpoch, qint64 pid, qint64 tid)
{
    const QString local
        = formatDateTime(QDateTime::fromSecsSinceEpoch(secsSinceEpoch), QStringLiteral("yyyy-MM-dd-hh-mm-ss"));
    return namePrefix(frozen)
        + QStringLiteral("%1_%2_%3_%4.dmp")
              .arg(QString::number(secsSinceEpoch), local, QString::number(pid), QString::number(tid));
}

qint64 MiniDumpMgr::crashErrorCode(int signal)
{
    return signal == SIGSEGV || signal == SIGBUS ? kAccessViolation : signal;
}

int MiniDumpMgr::reportLeftCrashRecords()
{
    const QDir dir(logDir());
    int reported = 0;
    const QStringList names = dir.entryList({QStringLiteral("pelto_crash_*.dmp")}, QDir::Files);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        const std::optional<CrashRecordHeader> header = CrashRecord::readHeader(path);
        if (!header || header->isReported)
            continue;
        qInfo("dumpFilePath:%s", qUtf8Printable(path));
        std::optional<qint64> error;
        if (header->signal > 0)
            error = crashErrorCode(header->signal);
        noteDump(name, false, error);
        // Reported before marked: a record that cannot be marked is reported again rather than lost.
        if (!CrashRecord::markReported(path))
            qWarning("crash record not marked as reported:%s", qUtf8Printable(path));
        ++reported;
    }
    return reported;
}

void MiniDumpMgr::noteDump(const QString &fileName, bool frozen, std::optional<qint64> error)
{
    ActionLog::instance()->actionError(frozen ? QStringLiteral("app_frozen") : QStringLiteral("app_crash"),
        QStringLiteral("{dumpFileName:%1}").arg(fileName));
    if (frozen)
        EventRecord(203, QStringLiteral("app_slow")).write();
    else if (error)
        EventRecord(202, QStringLiteral("app_crashed")).number(QStringLiteral("error"), *error).write();
}
