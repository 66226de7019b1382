/*
 * Sends the finished logs of one folder as a zip and renames them once the server has answered
 * 200. start() removes old zips, collects and packs files and posts the result; a failed step ends
 * the job there, while a running post ends it in slot_on_upload_finished. m_files holds what the
 * current job will mark; uploadedFilePaths() and lastUploadStatus() carry results to the next job,
 * which uses them to rename matching agora_ files. These two have no lock, so jobs must run one at
 * a time on the main thread.
 */
#include "daemon/CUploadLogWorker.h"

#include "daemon/CCleanThread.h"
#include "daemon/ZipFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace {

// The request's parts of the zip name stay inside one plain file name in the log folder.
QString safeNamePart(QString text)
{
    // Replacing characters outside the set also removes %, so no later arg() in zipFileName can
    // mistake part of the value for a placeholder: "1.2 b/3" becomes "1.2_b_3".
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    return text.replace(unsafe, QStringLiteral("_"));
}

} // namespace

QStringList &uploadedFilePaths()
{
    static QStringList paths;
    return paths;
}

int &lastUploadStatus()
{
    static int status = 0;
    return status;
}

QString uploadedFileName(const QString &fileName)
{
    // completeBaseName() cuts at the last dot: "pelto_a.b.log" becomes "pelto_a.b.uploaded.log".
    // The word "uploaded" makes collectLogFiles() skip the file from then on.
    const QFileInfo info(fileName);
    return info.completeBaseName() + QStringLiteral(".uploaded.") + info.suffix();
}

CUploadLogWorker::CUploadLogWorker(CUploadLogWorkerOptions options, QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager)
    , m_options(std::move(options))
{
    m_contentTypes.insert(QStringLiteral("jpg"), QStringLiteral("image/jpeg"));
    m_contentTypes.insert(QStringLiteral("jpeg"), QStringLiteral("image/jpeg"));
    m_contentTypes.insert(QStringLiteral("png"), QStringLiteral("image/png"));
    m_contentTypes.insert(QStringLiteral("gif"), QStringLiteral("image/gif"));
    m_contentTypes.insert(QStringLiteral("zip"), QStringLiteral("application/zip"));
    m_contentTypes.insert(QStringLiteral("txt"), QStringLiteral("text/plain"));
}

CUploadLogWorker::~CUploadLogWorker()
{
    delete m_network;
}

QDateTime CUploadLogWorker::now() const
{
    return m_options.clock ? m_options.clock() : QDateTime::currentDateTime();
}

void CUploadLogWorker::start(const upload_log_param &param)
{
    m_param = param;
    // A relative path would resolve against the working directory, and deleteOldZips() would then
    // delete there.
    if (m_param.logDirPath.isEmpty() || QDir::isRelativePath(m_param.logDirPath)) {
        qWarning("upload request without an absolute log folder (\"%s\"); nothing uploaded.",
            qUtf8Printable(m_param.logDirPath));
        emit signal_upload_finished();
        return;
    }
    deleteOldZips();
    QString zipPath;
    // The steps run left to right and stop at the first failure. When uploadZip() returns true
    // nothing is emitted here, as slot_on_upload_finished does it later; emitting in both places
    // would release the queue twice.
    if (!collectLogFiles() || !zipLogFiles(&zipPath)
        || !uploadZip(m_param.uId, m_param.baseUrl, m_param.logSrc, zipPath)) {
        emit signal_upload_finished();
        return;
    }
}

void CUploadLogWorker::deleteOldZips()
{
    QDir dir(m_param.logDirPath);
    // The pattern matches what zipFileName() makes. A posted zip is not removed when its own job
    // ends; a later job does it here.
    const QStringList zips = dir.entryList({QStringLiteral("di_*.zip")}, QDir::Files | QDir::Hidden);
    for (const QString &name : zips)
        dir.remove(name);
}

bool CUploadLogWorker::collectLogFiles()
{
    const QStringList names
        = QDir(m_param.logDirPath).entryList({QStringLiteral("pelto_*")}, QDir::Files | QDir::Hidden, QDir::NoSort);
    if (names.isEmpty())
        return false;
    // The agora_ files are matched against the paths gathered up to the last successful post, so
    // renaming comes before clearing. Without a 200 the list goes on growing, and a path may be in
    // it more than once.
    if (lastUploadStatus() == 200) {
        markAgoraLogsUploaded();
        lastUploadStatus() = 0;
        uploadedFilePaths().clear();
    }
    m_files.clear();
    // The logs being written stay out: zipped mid-write and renamed, they would be lost.
    const QStringList current {m_param.curLogFileName, m_param.curActionLogFileName, m_param.curDottingLogFileName};
    for (const QString &name : names) {
        if (name.contains(QLatin1String("uploaded"), Qt::CaseInsensitive))
            continue;
        bool isCurrent = false;
        for (const QString &cur : current)
            isCurrent = isCurrent || (!cur.isEmpty() && name.compare(cur, Qt::CaseInsensitive) == 0);
        if (isCurrent)
            continue;
        const QString path = m_param.logDirPath + QLatin1Char('/') + name;
        // Only what the program wrote: a link or another user's file could carry anything off the machine.
        if (!isOwnRegularFile(path)) {
            qWarning("not a log file of this user, left out:%s", qUtf8Printable(name));
            continue;
        }
        m_files << path;
        // Entered before packing; zipLogFiles() and fitZipToLimit() take out files whose entry is
        // not whole or that do not fit.
        uploadedFilePaths() << path;
    }
    // True even if no file passed the tests above; zipLogFiles() then stops at its empty list.
    return true;
}

QString CUploadLogWorker::zipFileName(const QDateTime &moment) const
{
    return QStringLiteral("di_%1_%2_%3_%4.zip")
        .arg(safeNamePart(m_param.appVersion), safeNamePart(m_param.possibleId))
        .arg(moment.toMSecsSinceEpoch() / 1000)
        .arg(moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss")));
}

bool CUploadLogWorker::zipLogFiles(QString *zipPath)
{
    if (m_files.isEmpty())
        return false;
    const QString path = QDir(m_param.logDirPath).absoluteFilePath(zipFileName(now()));
    QStringList complete;
    if (!AddFileToZip(m_files, path, &complete))
        return false;
    // A file whose entry is not whole keeps its name and goes with the next job.
    for (const QString &file : qAsConst(m_files)) {
        if (!complete.contains(file))
            uploadedFilePaths().removeAll(file);
    }
    m_files = complete;
    if (m_files.isEmpty()) {
        qWarning("no log file could be packed; nothing uploaded.");
        QFile::remove(path);
        return false;
    }
    // A zip of exactly maxUploadBytes is still posted as it is; repacking starts one byte above.
    if (QFileInfo(path).size() > m_options.maxUploadBytes && !fitZipToLimit(path)) {
        QFile::remove(path);
        return false;
    }
    *zipPath = path;
    return true;
}

bool CUploadLogWorker::fitZipToLimit(const QString &path)
{
    // The newest logs tell most about a problem now: they go first, each at its size in the zip.
    const QHash<QString, qint64> costs = zipEntryCosts(path);
    QStringList newestFirst = m_files;
    std::sort(newestFirst.begin(), newestFirst.end(),
        [](const QString &a, const QString &b) { return QFileInfo(a).lastModified() > QFileInfo(b).lastModified(); });
    constexpr qint64 kEndRecordBytes = 22;
    QStringList chosen;
    QStringList leftOut;
    qint64 total = kEndRecordBytes;
    for (const QString &file : qAsConst(newestFirst)) {
        // An entry without a known cost counts as one byte over the limit and cannot fit. With the
        // default limit of 16777216 and costs of 10000000, 8000000 and 3000000, newest first, the
        // total goes from 22 to 10000022; the second file would make 18000022 and is left out, and
        // the third still fits at 13000022.
        const qint64 cost = costs.value(QFileInfo(file).fileName(), m_options.maxUploadBytes + 1);
        if (total + cost <= m_options.maxUploadBytes) {
            chosen << file;
            total += cost;
        } else {
            leftOut << file;
        }
    }
    // What does not fit waits for a later job, until the cleaner's age rule says it is too old to keep.
    const QDate today = now().date();
    for (const QString &file : qAsConst(leftOut)) {
        uploadedFilePaths().removeAll(file);
        if (CCleanThread::isOldOn(file, today)) {
            qWarning("log over the upload limit and older than a week, removed:%s", qUtf8Printable(file));
            QFile::remove(file);
        }
    }
    qWarning("logs over the upload limit of %lld bytes: %lld of %lld files sent", m_options.maxUploadBytes,
        qlonglong(chosen.size()), qlonglong(m_files.size()));
    // Emptied after the message has used its size; if nothing fits or repacking fails, no file is
    // left to be marked.
    m_files.clear();
    if (chosen.isEmpty())
        return false;
    QFile::remove(path);
    QStringList complete;
    // The costs came from the first zip, and a log may have grown since, so the size is measured
    // again on the new one.
    if (!AddFileToZip(chosen, path, &complete) || complete.isEmpty()
        || QFileInfo(path).size() > m_options.maxUploadBytes) {
        // The files changed while they were packed: they all go with a later job.
        for (const QString &file : qAsConst(chosen))
            uploadedFilePaths().removeAll(file);
        return false;
    }
    for (const QString &file : qAsConst(chosen)) {
        if (!complete.contains(file))
            uploadedFilePaths().removeAll(file);
    }
    m_files = complete;
    return true;
}

// Returns true once the post is under way, not when it has arrived; false means that
// slot_on_upload_finished will not run for this job.
bool CUploadLogWorker::uploadZip(
    const QString &uId, const QString &baseUrl, const QString &logSrc, const QString &zipPath)
{
    qDebug("upload log files to server.");
    const QUrl url(baseUrl, QUrl::TolerantMode);
    // The zip carries user ids: it goes only where the certificate is checked.
    if (url.scheme() != QLatin1String("https")) {
        qWarning("upload address is not https; nothing uploaded.");
        return false;
    }
    QMap<QString, QString> fields;
    fields.insert(QStringLiteral("source"), logSrc);
    fields.insert(QStringLiteral("time"), QString::number(now().toMSecsSinceEpoch() / 1000));
    fields.insert(QStringLiteral("user_id"), uId);

    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    // The multipart owns the file, so deleting it on a failed path frees both; setBodyDevice()
    // takes no ownership, and the device is read while the post runs.
    auto *file = new QFile(zipPath, multiPart);
    if (!file->open(QIODevice::ReadOnly)) {
        qCritical("open file failed");
        delete multiPart;
        return false;
    }
    QHttpPart filePart;
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, contentTypeForSuffix(zipPath));
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
        QStringLiteral("form-data;name=\"%1\";filename=\"%2\"")
            .arg(QStringLiteral("appLog"), QFileInfo(zipPath).fileName()));
    filePart.setBodyDevice(file);
    multiPart->append(filePart);
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        QHttpPart part;
        part.setHeader(
            QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(it.key()));
        part.setBody(it.value().toLocal8Bit());
        multiPart->append(part);
    }

    QNetworkRequest request(url);
    // A transfer that stands still is aborted after this time, 300000 ms by default; the reply
    // then finishes, so a dead connection cannot hold up the queue for good.
    request.setTransferTimeout(m_options.transferTimeoutMs);
    m_reply = m_network->post(request, multiPart);
    if (!m_reply) {
        qCritical("reply is null");
        delete multiPart;
        return false;
    }
    // The request data must live as long as the reply, and goes with it on deleteLater().
    multiPart->setParent(m_reply);
    connect(m_reply, &QNetworkReply::finished, this, &CUploadLogWorker::slot_on_upload_finished);
    connect(m_reply, &QNetworkReply::uploadProgress, this, &CUploadLogWorker::slot_upload_process);
    connect(m_reply, &QNetworkReply::sslErrors, this, &CUploadLogWorker::slot_onsslErrors);
    return true;
}

void CUploadLogWorker::slot_on_upload_finished()
{
    // m_reply is cleared below, so a second call does nothing and the job emits its end once.
    if (!m_reply)
        return;
    // Without an HTTP answer the attribute is empty and toInt() gives 0, which takes the failure
    // branch: names stay and lastUploadStatus() is not changed.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) {
        qCritical("upload log file error %d.", int(m_reply->error()));
    } else if (!m_param.logDirPath.isEmpty()) {
        markUploaded();
        lastUploadStatus() = 200;
    }
    m_reply->deleteLater();
    m_reply = nullptr;
    qInfo("upload log file finished, done!");
    // Comes last, as the receivers let the queue go on and schedule this worker for deletion.
    emit signal_upload_finished();
}

void CUploadLogWorker::markUploaded()
{
    const QDir dir(m_param.logDirPath);
    for (const QString &path : qAsConst(m_files)) {
        const QString target = dir.absoluteFilePath(uploadedFileName(QFileInfo(path).fileName()));
        // QFile::rename() does not replace an existing file, so a log whose uploaded name is taken
        // is deleted instead; ret in the message is the result of that removal.
        if (QFileInfo(target).isFile()) {
            const bool removed = QFile::remove(path);
            qInfo("rename filepath:%s to uploadedFilePath:%s failed, ret= %d", qUtf8Printable(path),
                qUtf8Printable(target), removed ? 1 : 0);
        } else if (!QFile::rename(path, target)) {
            qCritical("rename filePath:%s to uploadedFilePath:%s failed", qUtf8Printable(path), qUtf8Printable(target));
        }
    }
}

void CUploadLogWorker::markAgoraLogsUploaded()
{
    const QStringList names
        = QDir(m_param.logDirPath).entryList({QStringLiteral("agora_*")}, QDir::Files | QDir::Hidden, QDir::NoSort);
    for (const QString &name : names) {
        if (!name.contains(QLatin1String("utc+")) || name.contains(QLatin1String(".uploaded.")))
            continue;
        // An agora_ file counts as sent when its pelto_ namesake was collected: "agora_utc+8.log"
        // needs "pelto_agora_utc+8.log" in the list and becomes "agora_utc+8.uploaded.log".
        if (!uploadedFilePaths().contains(m_param.logDirPath + QStringLiteral("/pelto_") + name))
            continue;
        QFile::rename(m_param.logDirPath + QLatin1Char('/') + name,
            m_param.logDirPath + QLatin1Char('/') + uploadedFileName(name));
    }
}

QString CUploadLogWorker::contentTypeForSuffix(const QString &filePath) const
{
    const QString suffix = QFileInfo(filePath).suffix().trimmed();
    if (suffix.isEmpty()) {
        qCritical("no suffix");
        return QStringLiteral("application/octet-stream");
    }
    // The table's keys are lower case, so "a.ZIP" finds application/zip.
    const auto it = m_contentTypes.constFind(suffix.toLower());
    if (it == m_contentTypes.constEnd()) {
        qCritical("can't find content type with suffix:%s", qUtf8Printable(suffix));
        return QStringLiteral("application/octet-stream");
    }
    return *it;
}

void CUploadLogWorker::slot_upload_process(qlonglong bytesSent, qlonglong bytesTotal)
{
    if (bytesTotal > 0)
        qDebug("Uploading [%lld / %lld] completed", bytesSent, bytesTotal);
}

void CUploadLogWorker::slot_onsslErrors(QList<QSslError> errors)
{
    // Not ignored: the post fails and the files keep their names for the next job.
    for (const QSslError &error : qAsConst(errors))
        qWarning("upload log certificate error: %s", qUtf8Printable(error.errorString()));
}
