/*
 * Downloads one package over https with HTTP range requests and verifies it before handing it on.
 * start() first asks for a single byte to learn the total size, then requests whatever the
 * temporary file still lacks, repeating while answers come up short. The size of that file on disk
 * is the resume point, so nothing else has to survive a stop or restart. Once all bytes are there,
 * finish() checks size and MD5 and renames the file. Failures of a running transfer go through
 * releaseDownload() before the signal, so a directly connected slot already finds the manager
 * idle.
 */
#include "upgrade/InstallerDownloadMgr.h"

#include "core/Paths.h"
#include "net/HttpMgr.h"
#include "net/HttpUtil.h"
#include "net/NetWorkReplyHolder.h"
#include "net/StudentApis.h"

#include <QDir>
#include <QFutureWatcher>
#include <QRegularExpression>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString kTempSuffix = QStringLiteral(".download");
constexpr int kFailure = -1;
constexpr int kPartialContent = 206;

// A missing file counts as 0 bytes, so a fresh download and a resumed one take the same path. A
// new QFileInfo for each call reads the current size instead of a cached one.
quint64 fileSize(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? quint64(info.size()) : 0;
}

} // namespace

ContentRange parseContentRange(const QString &value)
{
    ContentRange range;
    const QStringList words = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return range;
    const QStringList slash = words.last().split(QLatin1Char('/'));
    if (slash.size() != 2)
        return range;
    const QStringList dash = slash.first().split(QLatin1Char('-'));
    if (dash.size() != 2)
        return range;
    bool startOk = false;
    bool endOk = false;
    const quint64 start = dash.at(0).toULongLong(&startOk);
    const quint64 end = dash.at(1).toULongLong(&endOk);
    if (!startOk || !endOk)
        return range;
    bool totalOk = false;
    const quint64 total = slash.at(1).toULongLong(&totalOk);
    if (!totalOk)
        return range;
    range.start = start;
    range.end = end;
    range.total = total;
    return range;
}

bool isWellFormedMd5(const QString &md5)
{
    static const QRegularExpression hex32(QStringLiteral("^[0-9a-fA-F]{32}$"));
    return hex32.match(md5).hasMatch();
}

InstallerDownloadMgr::InstallerDownloadMgr() = default;

InstallerDownloadMgr::~InstallerDownloadMgr()
{
    releaseDownload();
}

bool InstallerDownloadMgr::setTask(const QString &url, const QString &version, const QString &md5)
{
    if (m_downloading) {
        qInfo("download running, task refused");
        return false;
    }
    if (!m_taskUrl.isEmpty()) {
        if (m_taskUrl == url && m_taskVersion == version) {
            // The kept task resumes from its temporary file; the server's current MD5 is the one to check.
            m_taskMd5 = md5;
            return true;
        }
        // A failed or stopped task must not block every later upgrade of this run.
        qInfo("replace download task");
        // Must come before the new URL is stored, because tempPath() is derived from m_taskUrl.
        QFile::remove(tempPath());
    }
    m_taskUrl = url;
    m_taskVersion = version;
    m_taskMd5 = md5;
    m_totalSize = 0;
    m_received = 0;
    return true;
}

bool InstallerDownloadMgr::start()
{
    if (m_downloading) {
        qInfo("working");
        return true;
    }
    if (m_taskUrl.isEmpty()) {
        qCritical("download url is empty");
        return false;
    }
    // Nothing that is unpacked and run may come over plain http.
    if (QUrl(m_taskUrl).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        qCritical("download url is not https, refused");
        clearTask();
        emit signal_onDownloadFalied(kFailure);
        return false;
    }
    m_probing = false;
    qInfo("start download file");
    const QString target = finalPath();
    qInfo().noquote() << QStringLiteral("download target file:") + target;
    // No signal is sent here: the false result is all the caller gets when the package is already
    // in place.
    if (QFile::exists(target)) {
        qInfo("already download");
        m_downloading = false;
        return false;
    }
    const QString temp = tempPath();
    qInfo().noquote() << QStringLiteral("download tmp file:") + temp;
    QDir().mkpath(QFileInfo(temp).absolutePath());
    m_tempFile.setFileName(temp);
    // Append keeps the bytes of an earlier attempt and puts new ones behind them, which resuming
    // depends on.
    if (!m_tempFile.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qCritical("open temp file error");
        return false;
    }
    m_downloading = true;
    m_probing = true;
    // The probe asks for one byte; an answer such as "bytes 0-0/500" reveals the total of 500. Its
    // data is dropped by slot_onReplyReceiveData while m_probing is set.
    requestRange(0, 0);
    // Not simply true: requestRange() releases the download when no reply could be created.
    return m_downloading;
}

void InstallerDownloadMgr::stopDownload()
{
    if (!m_downloading)
        return;
    qInfo("stop download");
    releaseDownload();
}

// Rounded down, so 999 of 1000 bytes give 99. Before the probe has answered, the total is 0 and
// the division is skipped.
int InstallerDownloadMgr::downloadPercent() const
{
    return m_totalSize == 0 ? 0 : int(m_received * 100 / m_totalSize);
}

QString InstallerDownloadMgr::finalPath() const
{
    return localFilePathForUrl(m_taskUrl, installerDownloadDir());
}

QString InstallerDownloadMgr::tempPath() const
{
    return finalPath() + kTempSuffix;
}

void InstallerDownloadMgr::dropReply(bool abort)
{
    if (!m_reply)
        return;
    // The member is emptied and the signals are cut before abort(), so a failure signal raised by
    // aborting cannot re-enter the slots. Deletion is deferred because this often runs inside a
    // slot called by that same reply.
    NetWorkReplyHolder *old = m_reply;
    m_reply = nullptr;
    old->disconnect(this);
    if (abort)
        old->abort();
    old->deleteLater();
}

// Both ends are inclusive, and start must not exceed end. Any earlier reply is dropped first, so
// at most one feeds the temporary file.
void InstallerDownloadMgr::requestRange(quint64 start, quint64 end)
{
    dropReply(true);
    qInfo().noquote() << QStringLiteral("range: %1-%2").arg(start).arg(end);
    if (start > end) {
        qCritical("download range error");
        return;
    }
    m_requestedStart = start;
    m_rangeChecked = false;
    m_reply = HttpMgr::instance()->downloadWithContinue(m_taskUrl, start, end, QString(), installerDownloadDir());
    if (!m_reply) {
        qCritical("download request error");
        releaseDownload();
        emit signal_onDownloadFalied(kFailure);
        return;
    }
    connect(m_reply, &NetWorkReplyHolder::signal_readyRead, this, &InstallerDownloadMgr::slot_onReplyReceiveData);
    connect(m_reply, &NetWorkReplyHolder::signal_onFailure, this, &InstallerDownloadMgr::slot_onReplyFailure);
    connect(m_reply, &NetWorkReplyHolder::signal_onSuccess, this, &InstallerDownloadMgr::slot_onReplySuccess);
}

// Checked once per reply, before its first bytes are written. The end of the range is not
// compared: a shorter answer is fine, since the success slot asks for the rest.
bool InstallerDownloadMgr::acceptRangeAnswer()
{
    if (m_rangeChecked)
        return true;
    // A server that ignores Range (200) or sends another part would corrupt the file if appended.
    const int status = m_reply->getHttpStatusCode();
    const QString contentRange = m_reply->getRawHeader(QStringLiteral("Content-Range"));
    const ContentRange range = parseContentRange(contentRange);
    if (status != kPartialContent || range.total == 0 || range.start != m_requestedStart) {
        qCritical().noquote() << QStringLiteral("range answer error, status:%1, Content-Range:%2, asked from:%3")
                                     .arg(status)
                                     .arg(contentRange)
                                     .arg(m_requestedStart);
        releaseDownload();
        emit signal_onDownloadFalied(kFailure);
        return false;
    }
    m_rangeChecked = true;
    return true;
}

void InstallerDownloadMgr::slot_onReplyReceiveData(const QByteArray &data)
{
    if (!m_reply || m_probing)
        return;
    if (!acceptRangeAnswer())
        return;
    // Checked before writing, so the file keeps only what fitted: with 400 of 500 bytes present, a
    // block of 150 is refused and the 400 stay for a later resume.
    if (m_received + quint64(data.size()) > m_totalSize) {
        qCritical("download size error: more bytes than the package has");
        releaseDownload();
        emit signal_onDownloadFalied(kFailure);
        return;
    }
    const qint64 written = m_tempFile.write(data);
    // The success slot reads the size from disk to find the next start, so no bytes may linger in
    // the buffer.
    m_tempFile.flush();
    if (written != data.size()) {
        qCritical().noquote() << QStringLiteral("write temp file error:") + m_tempFile.fileName();
        releaseDownload();
        emit signal_onDownloadFalied(kFailure);
        return;
    }
    m_received += quint64(data.size());
    emit signal_onDownloadProcessPercent(downloadPercent());
}

void InstallerDownloadMgr::slot_onReplySuccess(const QString &)
{
    if (!m_reply)
        return;
    const int status = m_reply->getHttpStatusCode();
    qInfo("response status code:%d", status);
    if (status == -1) {
        qCritical("getStatusCode error");
        releaseDownload();
        emit signal_onDownloadFalied(kFailure);
        return;
    }
    const QString lastModified = m_reply->getRawHeader(QStringLiteral("Last-Modified"));
    const QString contentRange = m_reply->getRawHeader(QStringLiteral("Content-Range"));
    qInfo().noquote() << QStringLiteral("Last-Modified:") + lastModified;
    qInfo().noquote() << QStringLiteral("Content-Range") + contentRange;
    const ContentRange range = parseContentRange(contentRange);
    if (range.total == 0) {
        qCritical("Content-Range error");
        releaseDownload();
        emit signal_onDownloadFalied(kFailure);
        return;
    }

    const quint64 current = fileSize(m_tempFile.fileName());
    if (m_probing) {
        // Cleared before the next request, or the data of the real download would be ignored like
        // that of the probe.
        m_probing = false;
        m_totalSize = range.total;
        m_received = current;
        qInfo().noquote() << QStringLiteral("test get size:%1").arg(m_totalSize);
        qInfo().noquote() << QStringLiteral("has download %1bytes").arg(m_received);
    } else {
        // Needed here too, because a reply can end without having delivered any data.
        if (!acceptRangeAnswer())
            return;
        // An answer that keeps ending without data would otherwise be asked again for ever.
        if (current == m_requestedStart) {
            qCritical("download made no progress");
            releaseDownload();
            emit signal_onDownloadFalied(kFailure);
            return;
        }
    }

    // With 200 of 500 bytes on disk this asks for 200-499; if the answer stops after byte 349, the
    // next round asks for 350-499. A file that is already complete after the probe goes straight
    // to finish().
    if (current < range.total) {
        requestRange(current, range.total - 1);
        return;
    }
    // Only logged here; the size comparison in finish() rejects and deletes the oversized file.
    if (current > range.total)
        qCritical("download maybe error");
    qInfo("download all");
    finish();
}

void InstallerDownloadMgr::finish()
{
    // Copied before clearTask(), since both paths are computed from the task URL. From here on the
    // task is gone, so a failed check needs a new setTask().
    const QString temp = tempPath();
    const QString target = finalPath();
    const QString version = m_taskVersion;
    const QString expectedMd5 = m_taskMd5;
    const quint64 expectedSize = m_totalSize;
    clearTask();
    qInfo("have already download");

    // The reply is done; the flag stays set while the file is checked, so start() does not run twice.
    m_tempFile.close();
    dropReply(false);

    const quint64 size = fileSize(temp);
    if (size != expectedSize) {
        qCritical().noquote() << QStringLiteral("wrong file size:%1, server size:%2").arg(size).arg(expectedSize);
        QFile::remove(temp);
        releaseDownload();
        emit signal_onDownloadFalied(kFailure);
        return;
    }
    if (!isWellFormedMd5(expectedMd5)) {
        qCritical().noquote() << QStringLiteral("server md5 error:") + expectedMd5;
        QFile::remove(temp);
        releaseDownload();
        emit signal_onDownloadFalied(kFailure);
        return;
    }

    // Hashing a large package would freeze the windows.
    m_verifier = new QFutureWatcher<QString>(this);
    // With this as context object, releaseDownload() can cut the connection when the download is
    // stopped during hashing. The values are captured by copy because the task fields are already
    // empty.
    connect(m_verifier, &QFutureWatcher<QString>::finished, this, [this, temp, target, version, expectedMd5] {
        const QString fileMd5 = m_verifier->result();
        m_verifier->deleteLater();
        m_verifier = nullptr;
        if (fileMd5.isEmpty() || fileMd5.toLower() != expectedMd5.toLower()) {
            qCritical("wrong file md5:%s, server md5:%s", qUtf8Printable(fileMd5), qUtf8Printable(expectedMd5));
            qCritical("md5 check error");
            QFile::remove(temp);
            releaseDownload();
            emit signal_onDownloadFalied(kFailure);
            return;
        }
        // QFile::rename does not overwrite, so an existing file under the final name makes this
        // fail.
        if (!QFile::rename(temp, target)) {
            qCritical().noquote() << QStringLiteral("rename error:") + target;
            releaseDownload();
            emit signal_onDownloadFalied(kFailure);
            return;
        }
        releaseDownload();
        emit signal_newVersionDownloaded(version, target);
    });
    // The pool job captures only the path, so it may outlive this object.
    m_verifier->setFuture(QtConcurrent::run([temp] { return getFileMd5(temp); }));
}

void InstallerDownloadMgr::slot_onReplyFailure(int errorCode)
{
    if (!m_reply)
        return;
    qCritical("download error:%d", errorCode);
    releaseDownload();
    emit signal_onDownloadFalied(errorCode);
}

// Ends the attempt but keeps the task fields and the temporary file, which lets a later start()
// resume. Works in any state, including when nothing runs.
void InstallerDownloadMgr::releaseDownload()
{
    m_downloading = false;
    m_probing = false;
    if (m_tempFile.isOpen())
        m_tempFile.close();
    dropReply(true);
    if (m_verifier) {
        // The hash runs to its end on the pool; its result is no longer wanted.
        m_verifier->disconnect(this);
        m_verifier->deleteLater();
        m_verifier = nullptr;
    }
}

void InstallerDownloadMgr::clearTask()
{
    m_taskUrl.clear();
    m_taskVersion.clear();
    m_taskMd5.clear();
}
