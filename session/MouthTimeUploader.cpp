/*
 * Writes the speaking level of a running class into log files and posts them to the server.
 * start() sets the class and starts the timer; each tick appends the level last given to
 * setLevel(), opening a file first when none is open. When the upload period is over, or at
 * flush(), the file is closed and uploadAll() posts what lies in the folder. An UploadReply for
 * each posted file stays in m_pendingUploads until its answer comes, which keeps the file from
 * being posted twice at once; success removes the file and failure leaves it for the next round.
 */
#include "session/MouthTimeUploader.h"

#include "core/BuiltinSettings.h"
#include "core/Clock.h"
#include "core/Paths.h"
#include "core/PrivateFile.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/StudentApis.h"
#include "session/Supervision.h"
#include "session/UploadReply.h"

#include <QDebug>
#include <QDir>
#include <QTimerEvent>

namespace {

// The class id comes from a server answer and becomes part of a file name.
bool isSafeClassId(const QString &classId)
{
    // Separators and ".." could lead the path out of the log folder, so "../7" is refused, and so
    // is an empty id.
    return !classId.isEmpty() && !classId.contains(QLatin1Char('/')) && !classId.contains(QLatin1Char('\\'))
        && !classId.contains(QLatin1String(".."));
}

} // namespace

MouthTimeUploader::MouthTimeUploader() = default;

// The timer and the file end with the object; nothing is logged this late.
MouthTimeUploader::~MouthTimeUploader() = default;

// May be called again while recording: the old file is closed, and the next tick opens one named
// after the new class and user. The upload period starts afresh as well.
void MouthTimeUploader::start(const QString &classId, int uid)
{
    qInfo().noquote() << QStringLiteral("cid%1, uid:%2").arg(classId).arg(uid);
    if (!isSafeClassId(classId)) {
        qWarning().noquote() << QStringLiteral("unsafe class id, speaking time not recorded:") + classId;
        // A refused id also ends a recording that is already running. Clearing the class id makes
        // openNewFile() refuse too, should tick() still be called.
        closeFile();
        killTimerIfRunning();
        m_classId.clear();
        return;
    }
    m_classId = classId;
    m_uid = uid;
    m_level = 0;
    m_lastUploadTime = now();
    closeFile();
    if (isSupervision()) {
        qInfo("super user not uploader");
        return;
    }
    // A running timer is kept, so a changed tick interval takes effect only at a start that
    // follows stop().
    if (m_timerId == 0) {
        m_timerId = startTimer(m_tickIntervalMs, Qt::CoarseTimer);
        if (m_timerId == 0)
            qCritical("start timer error");
    }
}

// The last value set before a tick is the one recorded. The tick then resets it, so a second
// without a report is written as 0.
void MouthTimeUploader::setLevel(int level)
{
    m_level = level;
}

// The file is closed first so that its whole content is posted. The timer goes on, and the next
// tick opens a new file.
void MouthTimeUploader::flush()
{
    qInfo("flush");
    closeFile();
    uploadAll();
}

// Posts nothing itself: files still in the folder wait for the next uploadAll(), so flush() has to
// come first if they are to go now.
void MouthTimeUploader::stop()
{
    qInfo("stop");
    closeFile();
    m_level = 0;
    m_lastUploadTime = 0;
    killTimerIfRunning();
}

void MouthTimeUploader::closeFile()
{
    if (m_file.isOpen()) {
        m_file.close();
        qInfo().noquote() << QStringLiteral("close file:") + m_filePath;
    }
    m_filePath.clear();
}

// Takes every file in the folder, including those left by an earlier run or a failed post. The
// callers here close the current file beforehand, as it would otherwise be posted while still
// growing.
void MouthTimeUploader::uploadAll()
{
    if (isSupervision()) {
        qInfo("super user not upload");
        return;
    }
    qInfo("upload");
    const QDir folder(mouseLogDir());
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &info : files) {
        const QString path = info.absoluteFilePath();
        // Posting it again before the answer would count the same seconds twice on the server.
        if (isUploadPending(path))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            qCritical().noquote() << QStringLiteral("open error:") + path;
            continue;
        }
        const QByteArray bytes = file.readAll();
        file.close();
        // No owner is passed for the request, because the UploadReply made next becomes the
        // holder's parent.
        EntityNetworkReplyHolder *holder = StudentApis::instance()->uploadOpenMouth(nullptr, bytes);
        auto *reply = new UploadReply(holder, path, this);
        connect(reply, &UploadReply::signal_replySuccess, this, &MouthTimeUploader::onUploadSuccess);
        connect(reply, &UploadReply::signal_replyFailure, this, &MouthTimeUploader::onUploadFailure);
        // Without a request no answer comes: the file waits for the next upload.
        if (!holder) {
            // This reply was not yet added to m_pendingUploads, so deleting it is enough.
            reply->deleteLater();
            continue;
        }
        // The holder's signals do not say which file they belong to; going through the reply adds
        // it as an argument, and with it the path.
        connect(holder, &EntityNetworkReplyHolder::signal_onSuccess, reply, &UploadReply::slot_replySuccess);
        connect(holder, &EntityNetworkReplyHolder::signal_onFailure, reply, &UploadReply::slot_replyFailure);
        m_pendingUploads.insert(reply);
    }
}

void MouthTimeUploader::tick()
{
    if (!isSupervision()) {
        if (!m_file.isOpen())
            openNewFile();
        if (m_file.isOpen()) {
            m_file.write(QStringLiteral(",%1").arg(m_level).toUtf8());
            // Flushed at every tick, so that a crash does not lose levels still in the buffer.
            m_file.flush();
        }
    }
    const qint64 current = now();
    // The comparison is strict: with a period of 300000 ms, a tick at exactly 300000 does not
    // upload yet, but the next one does.
    if (current - m_lastUploadTime > m_uploadIntervalMs) {
        // Set before uploading and whatever the outcome, so failed posts are retried once per
        // period and not at every tick.
        m_lastUploadTime = current;
        closeFile();
        uploadAll();
    }
    m_level = 0;
}

void MouthTimeUploader::onUploadSuccess(UploadReply *reply, const QString &response)
{
    qInfo().noquote() << QStringLiteral("update success:") + response;
    if (!reply)
        return;
    const QString path = reply->path();
    qInfo().noquote() << QStringLiteral("remove file:") + path;
    if (!QFile::remove(path))
        qCritical().noquote() << QStringLiteral("remove file error:") + path;
    // The reply is the sender of the signal being handled, so it must not be deleted directly. It
    // leaves the set at once, which keeps isUploadPending() from reaching a deleted object.
    reply->deleteLater();
    m_pendingUploads.remove(reply);
}

// The file stays on disk, and taking the reply out of the set lets the next uploadAll() post it
// again.
void MouthTimeUploader::onUploadFailure(UploadReply *reply, const BaseEntity &baseEntity)
{
    qCritical().noquote() << QStringLiteral("update failure, ") + baseEntity.toString();
    if (!reply)
        return;
    reply->deleteLater();
    m_pendingUploads.remove(reply);
}

void MouthTimeUploader::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timerId)
        tick();
    else
        QObject::timerEvent(event);
}

void MouthTimeUploader::openNewFile()
{
    if (!isSafeClassId(m_classId))
        return;
    const qint64 current = now();
    // The name carries milliseconds and the header whole seconds: opened at 1700000000123, the
    // file has that number in its name and 1700000000 in its header.
    const QString name = QStringLiteral("%1-%2-%3.log").arg(m_classId).arg(m_uid).arg(current);
    m_filePath = QDir(mouseLogDir()).absoluteFilePath(name);
    qInfo().noquote() << QStringLiteral("open file:") + m_filePath;
    m_file.setFileName(m_filePath);
    if (!PrivateFile::open(m_file, QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCritical().noquote() << QStringLiteral("open file error:") + m_filePath;
        // The file stays closed, so tick() skips this level and tries to open a new file a second
        // later.
        return;
    }
    const QString header = QStringLiteral("%1,%2,%3,%4").arg(m_classId).arg(m_uid).arg(roleCode()).arg(current / 1000);
    m_file.write(header.toUtf8());
    m_file.flush();
}

void MouthTimeUploader::killTimerIfRunning()
{
    if (m_timerId != 0) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
}

qint64 MouthTimeUploader::now() const
{
    return Clock::program().nowMs();
}

bool MouthTimeUploader::isUploadPending(const QString &path) const
{
    for (const UploadReply *reply : m_pendingUploads) {
        if (reply->path() == path)
            return true;
    }
    return false;
}
