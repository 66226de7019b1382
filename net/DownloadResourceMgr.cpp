/*
 * Fetches a set of files one after another, leaves out those already on disk and reports progress
 * over the whole set. downloadResources drops the former set, stores the new one, filters it and
 * lets downloadImpl start the first pending file. Each success removes that file, counts the disk
 * again and calls downloadImpl for the next; a failure arms a timer that calls it for the same
 * file. An empty m_resourceId means that no set is active. The final success and the recounted
 * progress are emitted from zero timers, after the calling method has returned to the event loop.
 */
#include "net/DownloadResourceMgr.h"

#include "core/EventRecord.h"
#include "core/LogMask.h"
#include "net/Downloads.h"
#include "net/HttpUtil.h"
#include "net/NetWorkDownloadReplyHolder.h"

#include <QDebug>
#include <QUrl>

namespace {

QString formatFileEntry(const ResourceFile &file)
{
    return QStringLiteral("url:%1, dirPath:%2").arg(maskSecrets(file.first), file.second);
}

// Only an absolute http or https address with a host can be fetched.
bool isFetchableUrl(const QString &url)
{
    // StrictMode rejects a malformed address instead of repairing it. A bare path such as
    // "/a/b.mp3" has no scheme or host and is refused as well.
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && !parsed.host().isEmpty()
        && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

} // namespace

DownloadResourceMgr::DownloadResourceMgr()
{
    // Each failure arms one retry; the timer does not repeat by itself.
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(kRetryIntervalMs);
    connect(&m_retryTimer, &QTimer::timeout, this, &DownloadResourceMgr::slot_timer_retry_download_resource);
}

void DownloadResourceMgr::init()
{
    qInfo() << "resourcedownload:init";
}

void DownloadResourceMgr::downloadResources(const QString &resourceId, const ResourceFileList &files)
{
    QString list;
    for (const ResourceFile &file : files)
        list += formatFileEntry(file) + QLatin1Char(',');
    qInfo("resourcedownload:download resources, resourceId:%s, files:%s", qUtf8Printable(resourceId),
        qUtf8Printable(list));
    // Has to come before setResource, because signal_abort must carry the id of the former set.
    abortDownload();
    setResource(resourceId, files);
    handleAlreadyDownloadedFiles();
    downloadImpl();
}

// Neither stops a running transfer nor starts one. A transfer already under way goes on, and when
// it ends, slot_onSuccess continues with the new set's pending files.
void DownloadResourceMgr::updateResource(const QString &resourceId, const ResourceFileList &files)
{
    setResource(resourceId, files);
    handleAlreadyDownloadedFiles();
}

void DownloadResourceMgr::setResource(const QString &resourceId, const ResourceFileList &files)
{
    qInfo("resourcedownload:updateResource resourceId:%s", qUtf8Printable(resourceId));
    m_resourceId = resourceId;
    m_allFiles = files;
    // The pending list starts as the whole set; handleAlreadyDownloadedFiles then takes out what
    // is on disk.
    m_pendingFiles = files;
    m_totalCount = files.size();
    qInfo("resourcedownload:cnt:%d", m_totalCount);
}

void DownloadResourceMgr::abortDownload()
{
    qInfo("abort");
    // A retry armed for the old set would fetch its file again under an empty id.
    m_retryTimer.stop();
    // With no holder there is no signal_abort and the id is kept. A failed holder is kept until
    // the retry, so an abort during that wait still sends the signal.
    if (!m_currentHolder)
        return;
    m_currentHolder->abort(false);
    releaseCurrentHolder();
    if (!m_resourceId.isEmpty()) {
        qInfo("resourcedownload:abort download resourceid:%s", qUtf8Printable(m_resourceId));
        // The id is copied and cleared before the signal, so a slot may start a new set at once
        // without having its id wiped afterwards.
        const QString id = m_resourceId;
        m_resourceId.clear();
        emit signal_abort(id);
    }
}

void DownloadResourceMgr::releaseCurrentHolder()
{
    if (!m_currentHolder)
        return;
    // Disconnecting keeps late signals of the old transfer from reaching the new one. deleteLater
    // is needed because slot_onSuccess gets here while the holder is still emitting its signal.
    m_currentHolder->disconnect(this);
    m_currentHolder->deleteLater();
    m_currentHolder = nullptr;
}

// Returns the percentage of listed files found on disk and fills done with their addresses,
// dropping what it held before. An empty list counts as 100, which also avoids a division by zero.
int DownloadResourceMgr::calculateDownloadProgress(
    const QString &resourceId, const ResourceFileList &files, QSet<QString> &done)
{
    done.clear();
    qInfo("resourcedownload:calculateDownloadProgress resourceId:%s", qUtf8Printable(resourceId));
    if (files.isEmpty()) {
        qWarning("resourcedownload:files is empty");
        return 100;
    }
    int downloaded = 0;
    for (const ResourceFile &file : files) {
        if (isFileAlreadyDownloaded(file.first, file.second)) {
            qInfo("resourcedownload:file url:%s has already downloaded", qUtf8Printable(maskSecrets(file.first)));
            done.insert(file.first);
            ++downloaded;
        } else {
            qInfo("resourcedownload:file url:%s hasn't downloaded", qUtf8Printable(maskSecrets(file.first)));
        }
    }
    qInfo("resourcedownload:total cnt:%d, downloadedCnt:%d", int(files.size()), downloaded);
    // Rounds down: 2 of 3 files give 66.
    return int(double(downloaded) / double(files.size()) * 100.0);
}

int DownloadResourceMgr::calculateDownloadProgress(const QString &resourceId, const ResourceFileList &files)
{
    QSet<QString> done;
    return calculateDownloadProgress(resourceId, files, done);
}

void DownloadResourceMgr::handleAlreadyDownloadedFiles()
{
    qInfo("resourcedownload:handleAlreadyDownloadedFiles");
    QSet<QString> done;
    // Counts over all files, not just the pending ones, so progress covers the whole set: with 1
    // of 4 files on disk it starts at 25.
    m_progress = calculateDownloadProgress(m_resourceId, m_allFiles, done);
    qInfo("resourcedownload:progress:%d", m_progress);

    const ResourceFileList former = m_pendingFiles;
    m_pendingFiles.clear();
    for (const ResourceFile &file : former) {
        if (done.remove(file.first))
            qInfo("resourcedownload:remove already downloaded file:%s", qUtf8Printable(maskSecrets(file.first)));
        else
            m_pendingFiles.append(file);
    }
    // The slot reads the id and the progress when the timer fires, not now. Two calls before the
    // event loop runs again therefore emit the later values twice.
    QTimer::singleShot(0, this, &DownloadResourceMgr::slot_timer_emit_already_downloaded_progress);
}

void DownloadResourceMgr::slot_timer_emit_already_downloaded_progress()
{
    emit signal_downloadProgress(m_resourceId, double(m_progress));
}

void DownloadResourceMgr::downloadImpl()
{
    qInfo("resourcedownload:downloadImpl");
    // An address that can never be fetched fails once and leaves the queue: retried, it would block the
    // files after it for good.
    while (!m_pendingFiles.isEmpty() && !isFetchableUrl(m_pendingFiles.first().first)) {
        const ResourceFile file = m_pendingFiles.takeFirst();
        qWarning("resourcedownload:invalid url, file left out:%s", qUtf8Printable(formatFileEntry(file)));
        // writeEvent logs m_currentUrl, so it must be set even for a file that is left out.
        m_currentUrl = file.first;
        writeEvent(m_currentUrl, 3);
        emit signal_onFailure(m_resourceId, kInvalidUrlError);
    }
    if (m_pendingFiles.isEmpty()) {
        qInfo("resourcedownload:no files left, emit signal_onSuccess");
        // Remembers which set this success belongs to, as another may be stored before the timer
        // fires.
        m_successPendingFor = m_resourceId;
        QTimer::singleShot(0, this, &DownloadResourceMgr::slot_timer_emit_success);
        return;
    }
    m_currentUrl = m_pendingFiles.first().first;
    m_currentDirPath = m_pendingFiles.first().second;
    qInfo("resourcedownload:currentDownloadFile:%s", qUtf8Printable(formatFileEntry(m_pendingFiles.first())));

    // On a retry the holder of the failed attempt is still here.
    releaseCurrentHolder();
    m_currentHolder = downloadToDir(this, m_currentUrl, m_currentDirPath);
    writeEvent(m_currentUrl, 1);
    connect(m_currentHolder, &NetWorkDownloadReplyHolder::signal_downloadProgress, this,
        &DownloadResourceMgr::slot_downloadProgress);
    connect(m_currentHolder, &NetWorkDownloadReplyHolder::signal_onSuccess, this, &DownloadResourceMgr::slot_onSuccess);
    connect(m_currentHolder, &NetWorkDownloadReplyHolder::signal_onFailure, this, &DownloadResourceMgr::slot_onFailure);
}

void DownloadResourceMgr::slot_timer_emit_success()
{
    qInfo("slot_timer_emit_success");
    // The set that completed was aborted or replaced meanwhile: its success is not the new set's.
    if (m_resourceId.isEmpty() || m_resourceId != m_successPendingFor) {
        qInfo("resourcedownload:set changed before its success, resourceId:%s", qUtf8Printable(m_successPendingFor));
        return;
    }
    // Cleared before the signal, so a slot can start the next set from inside it.
    const QString id = m_resourceId;
    m_resourceId.clear();
    emit signal_onSuccess(id);
}

void DownloadResourceMgr::slot_downloadProgress(double percent, qlonglong bytesReceived, qlonglong bytesTotal)
{
    Q_UNUSED(bytesReceived)
    Q_UNUSED(bytesTotal)
    qInfo("resourcedownload:slot_downloadProgress, percent:%f", percent);
    // The count divides the percentage below, so it must not be zero.
    if (m_totalCount == 0) {
        qCritical("resourcedownload:cnt is 0");
        return;
    }
    // One file is worth an equal share of the set, whatever its size. With 4 files, 1 of them on
    // disk and the current one at 50 percent, this is 25 + int(12.5) = 37.
    const int shown = m_progress + int(percent / double(m_totalCount));
    // The finished file's share is kept in m_progress until slot_onSuccess replaces the sum with a
    // fresh count from the disk.
    if (int(percent) == 100) {
        qInfo("resourcedownload:current file download 100%%");
        m_progress = shown;
    }
    qInfo("resourcedownload:progress:%d", shown);
    emit signal_downloadProgress(m_resourceId, double(shown));
}

void DownloadResourceMgr::slot_onSuccess(QString url, QString filePath)
{
    Q_UNUSED(url)
    const ResourceFile current(m_currentUrl, m_currentDirPath);
    qInfo("resourcedownload:slot_onSuccess file:%s, filePath:%s", qUtf8Printable(formatFileEntry(current)),
        qUtf8Printable(filePath));
    // The kind of file is told from the saved path here, while the logged address is still
    // m_currentUrl.
    writeEvent(filePath, 2);
    // Done even when the disk check below does not count it (an empty file): it must not be fetched for ever.
    m_pendingFiles.removeOne(current);
    releaseCurrentHolder();
    handleAlreadyDownloadedFiles();
    downloadImpl();
}

// The failed file stays first in the pending list, so the retry fetches it again before any other.
// No attempts are counted: retries go on until the file succeeds or the set is aborted.
void DownloadResourceMgr::slot_onFailure(int errorCode)
{
    qInfo("resourcedownload:download_onFailure, errorCode:%d", errorCode);
    writeEvent(m_currentUrl, 3);
    emit signal_onFailure(m_resourceId, errorCode);
    m_retryTimer.start();
}

void DownloadResourceMgr::slot_timer_retry_download_resource()
{
    qInfo("resourcedownload:slot_timer_retry_download_resource");
    // Takes whatever is first in the pending list now, which is a file of the new set if
    // updateResource ran during the wait.
    downloadImpl();
}

// Records a step of a transfer: state 1 when it starts, 2 when it succeeds, 3 when it fails or its
// address is refused.
void DownloadResourceMgr::writeEvent(const QString &testedText, int state) const
{
    int type = 0;
    // Looks for the ending anywhere in the text, so "a.mp3?x=1" counts too. The match is
    // case-sensitive, and a text with neither ending writes no event.
    if (testedText.contains(QLatin1String(".mp3")))
        type = 2;
    else if (testedText.contains(QLatin1String(".mp4")))
        type = 3;
    if (type == 0)
        return;
    EventRecord(214, QStringLiteral("resource_download"))
        .number(QStringLiteral("type"), type)
        .number(QStringLiteral("state"), state)
        .text(QStringLiteral("file_url"), maskSecrets(m_currentUrl))
        .write();
}
