/*
 * Prepares finished log files for upload and removes those already uploaded. Login deals with
 * engine logs left from earlier; closing a classroom announces a new engine log file and marks the
 * finished ones; closing the application does the same and then cleans up. The prefix "pelto_"
 * marks a file for upload, and a name holding ".uploaded." counts as done. Each slot requests the
 * upload last, when the names are settled. m_currentAgoraLogFile holds the live file's bare name,
 * which the marking passes leave alone.
 */
#include "core/LogUploadMgr.h"

#include "core/Paths.h"
#include "core/SignalQueueMgr.h"
#include "core/TimeUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <cstdlib>

namespace {

const QString kUploadPrefix = QStringLiteral("pelto_");
const QString kUploadedMark = QStringLiteral(".uploaded.");

// Returns bare names as a finished list, so callers may rename or remove files while they walk it.
QStringList filesMatching(const QString &folder, const QString &filter)
{
    return QDir(folder).entryList({filter}, QDir::Files);
}

// Names that follow the engine's own log-file scheme, whichever side of UTC the zone lies on; the
// live file is one of them and must keep its name while the engine writes it.
bool hasZoneSuffix(const QString &name)
{
    return name.contains(QLatin1String("utc+")) || name.contains(QLatin1String("utc-"));
}

void giveUploadPrefix(const QString &folder, const QString &name)
{
    // QFile::rename never replaces an existing file; a failure is tried again next time.
    QFile::rename(joinPath(folder, name), joinPath(folder, kUploadPrefix + name));
}

} // namespace

LogUploadMgr::LogUploadMgr(std::function<void()> uploadRequester)
    : m_uploadRequester(std::move(uploadRequester))
{ }

void LogUploadMgr::init()
{
    // Start-up runs again after a restart in the same process: connect once.
    SignalQueueMgr *hub = SignalQueueMgr::instance();
    connect(hub, &SignalQueueMgr::signal_on_login_ok, this, &LogUploadMgr::slot_on_login_ok, Qt::UniqueConnection);
    connect(
        hub, &SignalQueueMgr::signal_classroom_close, this, &LogUploadMgr::slot_classroom_closed, Qt::UniqueConnection);
    connect(hub, &SignalQueueMgr::signal_mainAppClosed, this, &LogUploadMgr::slot_mainApp_closed, Qt::UniqueConnection);
}

QString LogUploadMgr::agoraLogFileName()
{
    // The clock is read once, so date, milliseconds and zone in the name belong to the same
    // moment. The standard offset leaves out daylight saving time.
    const QDateTime now = QDateTime::currentDateTime();
    return agoraLogFileName(now, QTimeZone::systemTimeZone().standardTimeOffset(now));
}

QString LogUploadMgr::agoraLogFileName(const QDateTime &localNow, int standardOffsetSecs)
{
    // Whole hours only: 19800 seconds (5.5 hours) gives "+5". The sign is taken from the offset,
    // not from the quotient, so -1800 gives "-0".
    const QString zone = (standardOffsetSecs >= 0 ? QStringLiteral("+") : QStringLiteral("-"))
        + QString::number(std::abs(standardOffsetSecs) / 3600);
    return QStringLiteral("agora_%1_%2_utc%3.log")
        .arg(formatDate(localNow, QStringLiteral("yyyy-MM-dd")), QString::number(localNow.toMSecsSinceEpoch()), zone);
}

QString LogUploadMgr::startAgoraLogFile()
{
    // Only the name is remembered here; the caller gets the full path, and the sink is not called.
    m_currentAgoraLogFile = agoraLogFileName();
    return joinPath(logDir(), m_currentAgoraLogFile);
}

void LogUploadMgr::switchAgoraLogFile()
{
    const QString folder = logDir();
    const QString old = m_currentAgoraLogFile;
    // The new name is stored and handed to the sink before the old file is copied. Without a sink
    // the name still changes.
    m_currentAgoraLogFile = agoraLogFileName();
    if (m_logFileSink)
        m_logFileSink(kAgoraSdkType, joinPath(folder, m_currentAgoraLogFile));
    // Empty means no file was started yet. Equal names can come from two calls within one
    // millisecond; the old file is then still the live one.
    if (old.isEmpty() || old == m_currentAgoraLogFile)
        return;

    const QString oldPath = joinPath(folder, old);
    const QString copyPath = joinPath(folder, kUploadPrefix + old);
    qInfo("agoraLogFilePath:%s, newLogFilePath:%s", qUtf8Printable(oldPath), qUtf8Printable(copyPath));
    // A copy leaves the original under its own name for markOldAgoraLogs() to settle at a later
    // login. QFile::copy does not overwrite, so an existing copy gives ret 0.
    const bool copied = QFile::copy(oldPath, copyPath);
    qInfo("rename ret:%d", copied ? 1 : 0);
}

void LogUploadMgr::markAgoraLogs()
{
    const QString folder = logDir();
    for (const QString &name : filesMatching(folder, QStringLiteral("agora_*"))) {
        // Names made by agoraLogFileName() hold "utc+" or "utc-" and are passed over here,
        // including the one switchAgoraLogFile() has just copied.
        if (hasZoneSuffix(name) || name.contains(kUploadedMark) || name.contains(kUploadPrefix)
            || name == m_currentAgoraLogFile)
            continue;
        giveUploadPrefix(folder, name);
    }
}

void LogUploadMgr::markTrtcLogs()
{
    const QString folder = logDir();
    for (const QString &name : filesMatching(folder, QStringLiteral("LiteAV_*"))) {
        if (name.contains(kUploadPrefix) || name.contains(kUploadedMark) || name.contains(QLatin1String("utc+")))
            continue;
        // At least three underscores are needed: "LiteAV_1_2.log" splits into three parts and is
        // skipped, "LiteAV_1_2_3.log" into four and is marked.
        if (name.split(QLatin1Char('_'), Qt::KeepEmptyParts).size() < 4)
            continue;
        giveUploadPrefix(folder, name);
    }
}

// Unlike markAgoraLogs(), this pass also takes names with a zone suffix, so it settles the
// originals left by switchAgoraLogFile().
void LogUploadMgr::markOldAgoraLogs()
{
    const QString folder = logDir();
    const QString currentPath = joinPath(folder, m_currentAgoraLogFile);
    for (const QString &name : filesMatching(folder, QStringLiteral("agora_*"))) {
        const QString path = joinPath(folder, name);
        if (name.contains(kUploadedMark) || name.contains(kUploadPrefix) || path == currentPath)
            continue;
        // For "agora_1_utc+8.log" the name looked for is "pelto_agora_1_utc+8.uploaded.log". If
        // that file exists, the original is no longer needed; otherwise it gets the prefix, which
        // fails while a plain "pelto_" copy is still there.
        const QFileInfo info(path);
        const QString uploadedCopy
            = joinPath(folder, kUploadPrefix + info.completeBaseName() + kUploadedMark + info.suffix());
        if (QFileInfo(uploadedCopy).isFile())
            QFile::remove(uploadedCopy);
        else
            giveUploadPrefix(folder, name);
    }
}

void LogUploadMgr::cleanUploadedLogs()
{
    // This folder goes whole, without looking for the uploaded mark in its names.
    logupload::removeDirRecursively(joinPath(dataRootDir(), QStringLiteral("log")));

    const QDir folder(logDir());
    const QFileInfoList entries
        = folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (!entry.fileName().contains(kUploadedMark))
            continue;
        // isDir() follows links, so a link to a folder is sorted out here and removed as a plain
        // entry.
        if (entry.isDir() && !entry.isSymLink())
            logupload::removeDirRecursively(entry.absoluteFilePath());
        else
            QFile::remove(entry.absoluteFilePath());
    }
}

void LogUploadMgr::setAgoraLogFileSink(std::function<void(int, const QString &)> sink)
{
    // The callable is kept until replaced, so whatever it refers to must live as long.
    m_logFileSink = std::move(sink);
}

void LogUploadMgr::slot_on_login_ok()
{
    qInfo("slot_on_login_ok");
    markOldAgoraLogs();
    requestUpload();
}

void LogUploadMgr::slot_classroom_closed()
{
    qInfo("slot_class_widget_closed");
    // Switching comes first, so that the file in use until now is copied in time for the request
    // below.
    switchAgoraLogFile();
    markAgoraLogs();
    markTrtcLogs();
    requestUpload();
}

void LogUploadMgr::slot_mainApp_closed()
{
    qInfo("slot_mainApp_closed");
    switchAgoraLogFile();
    markAgoraLogs();
    markTrtcLogs();
    // In the log folder only names with the uploaded mark go, so files just given the prefix
    // remain for the request.
    cleanUploadedLogs();
    requestUpload();
}

void LogUploadMgr::requestUpload()
{
    if (m_uploadRequester)
        m_uploadRequester();
}

namespace logupload {

// Goes on after a failure and removes what it can; the result is true only if nothing is left. A
// path that does not exist counts as removed.
bool removeDirRecursively(const QString &path)
{
    // The link test must precede exists(), which is false for a link whose target is gone.
    const QFileInfo top(path);
    // A link is removed as a link: its target may be anywhere.
    if (top.isSymLink()) {
        if (QFile::remove(path))
            return true;
        qDebug("%s", qUtf8Printable(QStringLiteral("remove file") + path + QStringLiteral(" faild!")));
        return false;
    }
    if (!top.exists())
        return true;

    bool removedAll = true;
    const QFileInfoList entries
        = QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Files get the owner's write permission before removal, because Windows refuses to delete a
    // read-only file.
    for (const QFileInfo &entry : entries) {
        const QString entryPath = entry.absoluteFilePath();
        if (entry.isDir() && !entry.isSymLink()) {
            if (!removeDirRecursively(entryPath))
                removedAll = false;
            continue;
        }
        // Never through a link: that would change the permissions of its target.
        if (!entry.isSymLink())
            QFile::setPermissions(entryPath, entry.permissions() | QFileDevice::WriteOwner);
        if (!QFile::remove(entryPath)) {
            qDebug("%s", qUtf8Printable(QStringLiteral("remove file") + entryPath + QStringLiteral(" faild!")));
            removedAll = false;
        }
    }
    // rmdir takes only an empty folder, so one file that stays also makes each folder above it
    // fail, up to the top.
    if (!QDir().rmdir(QDir::toNativeSeparators(path))) {
        qDebug("%s", qUtf8Printable(QStringLiteral("remove dir") + path + QStringLiteral(" faild!")));
        removedAll = false;
    }
    return removedAll;
}

} // namespace logupload
