/*
 * Turns the signals of a NetWorkReplyHolder into one file on disk. Chunks go from slot_readyRead
 * into a temporary file; slot_finished compares its size with the announced length, and
 * mvTempFileOfficial inflates it if needed, checks it and renames it. Errors, stalls and failed
 * checks delete the temporary file and meet in retryOverHttp, which either attaches a second
 * request over http or reports the failure. m_shouldAbort silences the outcome signals, and
 * attachReplyHolder clears it with the other per-transfer state.
 */
#include "net/NetWorkDownloadReplyHolder.h"

#include "core/ActionLog.h"
#include "core/LogMask.h"
#include "net/ApiHost.h"
#include "net/GUncompress.h"
#include "net/HttpMgr.h"
#include "net/HttpUtil.h"
#include "net/NetWorkReplyHolder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QFileInfo>
#include <QNetworkReply>
#include <QUuid>

#include <cerrno>
#include <cstdio>

namespace {

// Files that are opened as documents, unpacked or run: never taken from plain http.
bool isNeverOverHttp(const QString &url)
{
    static const QStringList kSuffixes = {QStringLiteral("pdf"), QStringLiteral("zip"), QStringLiteral("exe"),
        QStringLiteral("msi"), QStringLiteral("dll"), QStringLiteral("bat"), QStringLiteral("cmd"),
        QStringLiteral("sh"), QStringLiteral("7z"), QStringLiteral("rar")};
    // The suffix comes from the path part, so a query doesn't hide it: "a/b.PDF?v=2" gives "pdf"
    // and is matched.
    const QString suffix = QFileInfo(QUrl(url).path()).suffix().toLower();
    return kSuffixes.contains(suffix);
}

// The name stays in the target's folder, so the later rename doesn't cross file systems, and the
// UUID keeps two downloads of one target apart. "a.mp4" becomes "a.mp4.qimbo7{...}", which
// mvTempFileOfficial cuts at the marker to get "a.mp4" back.
QString newTempPath(const QString &finalPath)
{
    return finalPath + NetWorkDownloadReplyHolder::kTempMarker + QUuid::createUuid().toString();
}

} // namespace

NetWorkDownloadReplyHolder::NetWorkDownloadReplyHolder(QObject *parent, NetWorkReplyHolder *replyHolder)
    : QObject(parent)
{
    qInfo("this:%s, constructor", qPrintable(self()));
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(kDefaultIdleTimeoutMs);
    connect(&m_idleTimer, &QTimer::timeout, this, &NetWorkDownloadReplyHolder::slot_idleTimeout);
    attachReplyHolder(replyHolder);
}

// Used by refused(): no file is opened and no timer armed. m_filePath stays empty, so
// deleteErrorFile has nothing to act on.
NetWorkDownloadReplyHolder::NetWorkDownloadReplyHolder(QObject *parent, std::nullptr_t, const QString &url)
    : QObject(parent)
    , m_url(url)
    , m_originalUrl(url)
{
    qInfo("this:%s, constructor", qPrintable(self()));
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(EVENT_TYPE_ON_START)));
}

NetWorkDownloadReplyHolder::~NetWorkDownloadReplyHolder()
{
    qInfo("this:%s,network reply:NetWorkDownloadReplyHolder dies", qPrintable(self()));
    // An unfinished download leaves nothing behind.
    deleteErrorFile();
    if (m_replyHolder) {
        qInfo("this:%s,network reply:QNetworkReply dies, QNetworkReply:%s", qPrintable(self()),
            qPrintable(QString::number(quintptr(m_replyHolder.data()), 16)));
        releaseReplyHolder();
    }
}

NetWorkDownloadReplyHolder *NetWorkDownloadReplyHolder::refused(QObject *parent, const QString &url, int code)
{
    auto *holder = new NetWorkDownloadReplyHolder(parent, nullptr, url);
    // The holder is the timer's context object, so the lambda doesn't run if the holder is deleted
    // first.
    QTimer::singleShot(0, holder, [holder, code] {
        if (holder->m_shouldAbort)
            return;
        qCritical().noquote() << QStringLiteral("accessError, errCode:%1").arg(code);
        emit holder->signal_onFailure(code);
        holder->onFinished();
    });
    return holder;
}

QString NetWorkDownloadReplyHolder::self() const
{
    return QString::number(quintptr(this), 16);
}

// Trimmed and lower-cased because matchesExpectation compares it with the lower-case output of
// toHex(). A blank text means no expectation and skips the MD5 check.
void NetWorkDownloadReplyHolder::setExpectedMd5(const QString &md5Hex)
{
    m_expectedMd5 = md5Hex.trimmed().toLower();
}

// Means the size of the finished file, after inflating. Zero is a real expectation; a negative
// value means none.
void NetWorkDownloadReplyHolder::setExpectedSize(qint64 size)
{
    m_expectedSize = size;
}

// A running timer starts again, so the new limit counts in full from this call; a stopped one
// stays stopped.
void NetWorkDownloadReplyHolder::setIdleTimeoutMs(int ms)
{
    const bool running = m_idleTimer.isActive();
    m_idleTimer.setInterval(ms);
    if (running)
        m_idleTimer.start();
}

void NetWorkDownloadReplyHolder::attachReplyHolder(NetWorkReplyHolder *replyHolder)
{
    // The previous transfer's state must go first: m_shouldAbort left set by retryOverHttp would
    // silence the second request, and old byte counts would mislead failureCodeFor.
    m_errorHandled = false;
    m_shouldAbort = false;
    m_startEmitted = false;
    m_contentLength = -1;
    m_bytesWritten = 0;
    m_contentEncoding.clear();
    // Posted before initDownloadFile() can post EVENT_TYPE_ON_ALREADY_EXISTS. Qt delivers posted
    // events of equal priority in order, so signal_onStart comes ahead of the success.
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(EVENT_TYPE_ON_START)));

    m_replyHolder = replyHolder;
    if (replyHolder) {
        replyHolder->setParent(this);
        m_url = replyHolder->getRequestUrl();
        if (m_originalUrl.isEmpty())
            m_originalUrl = m_url;
        m_dirPath = replyHolder->getDownloadPath();
        qInfo("this:%s, url:%s, dirPath:%s", qPrintable(self()), qUtf8Printable(maskSecrets(m_url)),
            qUtf8Printable(m_dirPath));
        connect(replyHolder, &NetWorkReplyHolder::signal_readyRead, this, &NetWorkDownloadReplyHolder::slot_readyRead);
        connect(replyHolder, &NetWorkReplyHolder::signal_onFinish, this, &NetWorkDownloadReplyHolder::slot_finished);
        connect(replyHolder, &NetWorkReplyHolder::signal_onFailure, this, &NetWorkDownloadReplyHolder::slot_error);
        connect(replyHolder, &NetWorkReplyHolder::signal_downloadProgress, this,
            &NetWorkDownloadReplyHolder::slot_downloadProgress);
        connect(replyHolder, &NetWorkReplyHolder::signal_metaDataChanged, this,
            &NetWorkDownloadReplyHolder::slot_replyMetaDataChanged);
        if (QNetworkReply *reply = replyHolder->reply())
            connect(reply, &QNetworkReply::sslErrors, this, &NetWorkDownloadReplyHolder::slot_sslErrors);
        // Also without a request (a file the manager found under another name): nothing waits for ever.
        m_idleTimer.start();
    }
    initDownloadFile();
}

// After the disconnects no late signal reaches this object. Unparenting matters when the
// destructor calls this: a child would be deleted at once with its parent instead of waiting for
// the event loop.
void NetWorkDownloadReplyHolder::releaseReplyHolder()
{
    if (!m_replyHolder)
        return;
    NetWorkReplyHolder *holder = m_replyHolder;
    m_replyHolder = nullptr;
    holder->disconnect(this);
    if (holder->reply())
        holder->reply()->disconnect(this);
    // Deferred: this may run inside one of the holder's own signals.
    holder->setParent(nullptr);
    holder->deleteLater();
}

// Decides between reusing the file on disk and opening a temporary one. The close comes first
// because a QFile must not be given a new name while it is open, as it could be on a retry.
void NetWorkDownloadReplyHolder::initDownloadFile()
{
    qInfo("this:%s, initDownloadFile", qPrintable(self()));
    closeDownloadFile();
    // A file fetched again over http keeps the name of the URL the caller asked for.
    m_finalPath = localFilePathForUrl(m_originalUrl, m_dirPath);
    m_filePath = m_finalPath;
    qInfo("this:%s,download file path:%s", qPrintable(self()), qUtf8Printable(m_filePath));

    const QFileInfo info(m_finalPath);
    // An empty file doesn't count as downloaded; the rename in mvTempFileOfficial replaces it
    // later. In the reuse case m_filePath carries no marker, so deleteErrorFile leaves the file
    // alone.
    if (info.exists() && info.size() > 0) {
        qInfo("this:%s,file already exists", qPrintable(self()));
        QCoreApplication::postEvent(this, new QEvent(QEvent::Type(EVENT_TYPE_ON_ALREADY_EXISTS)));
        return;
    }
    if (info.exists())
        qCritical("filePath:%s, file size is 0", qUtf8Printable(m_finalPath));

    m_filePath = newTempPath(m_finalPath);
    qInfo("this:%s,temp file path:%s", qPrintable(self()), qUtf8Printable(m_filePath));
    m_file.setFileName(m_filePath);
    // A failed open isn't reported here. slot_readyRead then drops its data and slot_finished sees
    // size 0: -998 if a length above 0 was announced, otherwise a failed check or rename.
    if (m_file.open(QIODevice::WriteOnly))
        qInfo("this:%s,opened download file:%s", qPrintable(self()), qUtf8Printable(m_filePath));
    else
        qCritical("this:%s,open download file failed:%s", qPrintable(self()), qUtf8Printable(m_file.errorString()));
}

void NetWorkDownloadReplyHolder::customEvent(QEvent *event)
{
    switch (int(event->type())) {
    case EVENT_TYPE_ON_START:
        qInfo("this:%s,recv EVENT_TYPE_ON_START", qPrintable(self()));
        // slot_error may have emitted the start already, when the failure came in before this
        // event; the flag keeps it to one start per transfer.
        if (!m_shouldAbort && !m_startEmitted) {
            qInfo("emitOnStartSignal");
            m_startEmitted = true;
            emit signal_onStart();
        }
        return;
    case EVENT_TYPE_ON_ALREADY_EXISTS:
        qInfo("this:%s,recv EVENT_TYPE_ON_ALREADY_EXISTS", qPrintable(self()));
        qInfo("this:%s,emit signal_onSuccess url:%s", qPrintable(self()), qUtf8Printable(maskSecrets(m_url)));
        closeDownloadFile();
        m_idleTimer.stop();
        // Nothing more is needed from a request that may still be running.
        if (m_replyHolder && m_replyHolder->reply())
            releaseReplyHolder();
        if (m_shouldAbort)
            return;
        emit signal_onSuccess(m_url, m_finalPath);
        qInfo("this:%s,emit signal_onFinish url:%s", qPrintable(self()), qUtf8Printable(maskSecrets(m_url)));
        emit signal_onFinish();
        return;
    case EVENT_TYPE_ON_ABORT:
        emit signal_abort();
        return;
    default:
        QObject::customEvent(event);
    }
}

void NetWorkDownloadReplyHolder::slot_replyMetaDataChanged(qlonglong contentLength)
{
    // No Content-Length (a chunked or close-delimited body): the length is known only at the end.
    const bool announced = m_replyHolder && !m_replyHolder->getRawHeader(QStringLiteral("Content-Length")).isEmpty();
    // With -1, slot_finished skips its length check and slot_downloadProgress has no total to fall
    // back on.
    m_contentLength = announced ? contentLength : -1;
    qInfo().noquote() << QStringLiteral("DownloadData MetaDataChanged, contentLength:%1, this:").arg(m_contentLength)
            + self();
}

void NetWorkDownloadReplyHolder::slot_readyRead(const QByteArray &byteArray)
{
    // Data pushes the limit back, but a timer stopped by a finish, an error or an abort isn't set
    // going again.
    if (m_idleTimer.isActive())
        m_idleTimer.start();
    if (!m_file.isOpen()) {
        qCritical().noquote() << QStringLiteral("%1 is not opened.").arg(m_file.fileName());
        return;
    }
    // Kept in a member for mvTempFileOfficial; lower case lets it match "gzip" however the server
    // spells it.
    if (m_replyHolder)
        m_contentEncoding = m_replyHolder->getContentEncoding().toLower();
    qInfo().noquote() << QStringLiteral("DownloadData write data, byteSize:%1, toFile:%2")
                             .arg(byteArray.size())
                             .arg(m_file.fileName());
    // Bytes go to disk as received, inflated only at the end, so slot_finished can compare the
    // size with Content-Length. A short write shows up there as a size difference when a length
    // was announced.
    const qint64 written = m_file.write(byteArray);
    if (written > 0)
        m_bytesWritten += written;
    m_file.flush();
}

void NetWorkDownloadReplyHolder::slot_downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    if (m_idleTimer.isActive())
        m_idleTimer.start();
    qDebug("this:%s,slot_downloadProgress bytesReceived:%lld, bytesTotal:%lld", qPrintable(self()), bytesReceived,
        bytesTotal);
    if (bytesReceived <= 0) {
        qCritical("wrong data size:this:%s,bytesReceived:%lld, bytesTotal:%lld", qPrintable(self()), bytesReceived,
            bytesTotal);
        return;
    }
    if (bytesTotal <= 0) {
        qCritical("this:%s, bytesTotal:%lld <= 0", qPrintable(self()), bytesTotal);
        bytesTotal = m_contentLength;
        if (bytesTotal <= 0)
            return;
    }
    // Cut, not rounded: 999 of 1000 bytes gives 99, so 100 waits for the whole total.
    // MultiFilesDownloadUtil moves its base on when it sees 100.
    const int percent = int(double(bytesReceived) / double(bytesTotal) * 100.0);
    qInfo("this:%s,slot_downloadProgress percent:%d, bytesReceived:%lld, bytesTotal:%lld", qPrintable(self()), percent,
        bytesReceived, bytesTotal);
    if (m_shouldAbort) {
        qInfo("this:%s,shouldAbort is true, no need to emit signal", qPrintable(self()));
        return;
    }
    emit signal_downloadProgress(double(percent), bytesReceived, bytesTotal);
}

void NetWorkDownloadReplyHolder::slot_finished()
{
    m_idleTimer.stop();
    qInfo("this:%s,slot_finished, url:%s", qPrintable(self()), qUtf8Printable(maskSecrets(m_url)));
    if (m_errorHandled) {
        qInfo("this:%s,already handled in error", qPrintable(self()));
        return;
    }
    if (m_file.isOpen())
        m_file.flush();
    const qint64 size = QFileInfo(m_filePath).size();
    qInfo("this:%s, downloadFileSize:%lld", qPrintable(self()), size);

    // Compares the file before inflating. With 1000 announced and 990 on disk it fails with -998;
    // an announced 0 is checked too.
    if (m_contentLength >= 0 && size != m_contentLength) {
        qCritical("this:%s, fileSize:%lld != contentLength:%lld, download not complete", qPrintable(self()), size,
            m_contentLength);
        handleDownloadFailure(kSizeMismatch);
        return;
    }
    int failure = kMoveFailed;
    const QString finalPath = mvTempFileOfficial(failure);
    if (finalPath.isEmpty()) {
        qCritical("this:%s, mvTempFileFinal failed", qPrintable(self()));
        handleDownloadFailure(failure);
        return;
    }
    // From here m_filePath has no marker, so the destructor's cleanup can't take the finished
    // file.
    m_filePath = finalPath;
    if (!m_shouldAbort) {
        qInfo("this:%s,signal_onSuccess, url:%s", qPrintable(self()), qUtf8Printable(maskSecrets(m_url)));
        // onFinished() still uses this object after the emit, so a receiver must use deleteLater()
        // rather than delete. An abort() from within the slot holds back signal_onFinish.
        emit signal_onSuccess(m_url, finalPath);
    }
    onFinished();
}

// Returns the final path, or an empty string with failure set to -998 for a missed expectation and
// -999 for the rest. The order is close, inflate, check, rename, so a set expectation is met
// before the content gets the final name.
QString NetWorkDownloadReplyHolder::mvTempFileOfficial(int &failure)
{
    qInfo("this:%s,mvTempFileOfficial", qPrintable(self()));
    failure = kMoveFailed;
    const int marker = m_filePath.indexOf(kTempMarker);
    if (marker < 0) {
        qCritical("error");
        return QString();
    }
    const QString finalPath = m_filePath.left(marker);
    qInfo("this:%s,final filePath:%s", qPrintable(self()), qUtf8Printable(finalPath));
    closeDownloadFile();

    // The file that will take the final name: the download itself, or its inflated copy.
    QString readyPath = m_filePath;
    if (m_contentEncoding == QLatin1String("gzip")) {
        QFile compressed(m_filePath);
        QByteArray inflated;
        if (compressed.open(QIODevice::ReadOnly))
            inflated = gUncompress(compressed.readAll());
        else
            qInfo("this:%s,open downloaded file failed:%s", qPrintable(self()), qUtf8Printable(m_filePath));
        compressed.close();
        if (!compressed.remove())
            qInfo("this:%s, remove finalFilePath failed:lastError:%d", qPrintable(self()), int(compressed.error()));
        if (inflated.isEmpty()) {
            qCritical("this:%s, rename finalFilePath failed:lastError:%d", qPrintable(self()), 0);
            return QString();
        }
        readyPath = newTempPath(finalPath);
        // m_filePath follows to the new temporary name, so that deleteErrorFile acts on the
        // inflated copy, not on the compressed file removed above.
        m_filePath = readyPath;
        QFile out(readyPath);
        // A short write or failed flush, as on a full disk, must stop here; without an expectation
        // set, nothing later would notice the cut file.
        if (!out.open(QIODevice::WriteOnly) || out.write(inflated) != inflated.size() || !out.flush()) {
            qCritical().noquote() << QStringLiteral("open finalFile failure, file:%1").arg(readyPath);
            out.close();
            out.remove();
            return QString();
        }
        out.close();
    }

    // Applied to the inflated copy: a body of 300 bytes that inflates to 1000 passes slot_finished
    // with a Content-Length of 300, while the expected size has to be 1000.
    if (!matchesExpectation(readyPath)) {
        QFile::remove(readyPath);
        failure = kSizeMismatch;
        return QString();
    }

    if (QFileInfo::exists(finalPath))
        qInfo("this:%s, finalFilePath:%s exists, replace it", qPrintable(self()), qUtf8Printable(finalPath));
    // rename(2) replaces the old file in one step: a failed move never loses the file already there.
    if (std::rename(QFile::encodeName(readyPath).constData(), QFile::encodeName(finalPath).constData()) != 0) {
        qCritical("this:%s, rename finalFilePath failed:lastError:%d", qPrintable(self()), errno);
        QFile::remove(readyPath);
        return QString();
    }
    failure = 0;
    return finalPath;
}

// A check that isn't set is skipped, so with neither set the answer is true. When an MD5 is set,
// an unreadable file counts as a mismatch.
bool NetWorkDownloadReplyHolder::matchesExpectation(const QString &path) const
{
    if (m_expectedSize >= 0) {
        const qint64 size = QFileInfo(path).size();
        if (size != m_expectedSize) {
            qCritical("this:%s, fileSize:%lld != expected size:%lld", qPrintable(self()), size, m_expectedSize);
            return false;
        }
    }
    if (m_expectedMd5.isEmpty())
        return true;
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
        qCritical("this:%s, cannot read the file to check its md5", qPrintable(self()));
        return false;
    }
    const QString md5 = QString::fromLatin1(hash.result().toHex());
    if (md5 != m_expectedMd5) {
        qCritical("this:%s, md5:%s != expected md5:%s", qPrintable(self()), qPrintable(md5), qPrintable(m_expectedMd5));
        return false;
    }
    return true;
}

void NetWorkDownloadReplyHolder::closeDownloadFile()
{
    qInfo("this:%s, start close downloadfile:%s", qPrintable(self()), qUtf8Printable(m_file.fileName()));
    if (m_file.isOpen()) {
        m_file.flush();
        qInfo("this:%s,close downloadfile:%s", qPrintable(self()), qUtf8Printable(m_file.fileName()));
        m_file.close();
    }
    qInfo("this:%s, end close downloadfile:%s", qPrintable(self()), qUtf8Printable(m_file.fileName()));
}

void NetWorkDownloadReplyHolder::deleteErrorFile()
{
    // Only a temporary file is ever removed here, whether or not it is still open.
    if (!m_filePath.contains(kTempMarker))
        return;
    qCritical().noquote() << QStringLiteral("deleteErrorFile: %1").arg(m_filePath);
    if (m_file.isOpen())
        m_file.close();
    if (QFile::exists(m_filePath) && QFile::remove(m_filePath))
        qInfo().noquote() << QStringLiteral("deleted ErrorFile: %1").arg(m_filePath);
    qInfo().noquote() << QStringLiteral("end deleteErrorFile: %1").arg(m_filePath);
}

// The code is a negated QNetworkReply error, like the -4 that slot_idleTimeout passes for a
// time-out. The temporary file goes even when an abort keeps the rest silent.
void NetWorkDownloadReplyHolder::slot_error(int code)
{
    m_idleTimer.stop();
    qCritical("this:%s,slot_error, code:%d", qPrintable(self()), code);
    m_errorHandled = true;
    deleteErrorFile();
    if (m_shouldAbort) {
        qInfo("this:%s,shouldAbort is true, no need to emit signal", qPrintable(self()));
        return;
    }
    // An early failure can beat the start event; listeners still get signal_onStart first, and
    // customEvent then skips its own.
    if (!m_startEmitted) {
        m_startEmitted = true;
        emit signal_onStart();
    }
    qInfo("this:%s,signal_onFailure, url:%s", qPrintable(self()), qUtf8Printable(maskSecrets(m_url)));
    retryOverHttp(failureCodeFor(code));
}

// Uses the byte counter because slot_error has already deleted the file. With 1000 announced and
// 400 written, reply code -2 gives -998; with all 1000 written it gives 2.
int NetWorkDownloadReplyHolder::failureCodeFor(int replyCode) const
{
    // A server that closes before the announced length is a short file, as when the sizes differ at the end.
    const qint64 received = m_bytesWritten;
    if (-replyCode == int(QNetworkReply::RemoteHostClosedError) && m_contentLength > 0 && received < m_contentLength) {
        qCritical("this:%s, fileSize:%lld != contentLength:%lld, download not complete", qPrintable(self()), received,
            m_contentLength);
        return kSizeMismatch;
    }
    return -replyCode;
}

void NetWorkDownloadReplyHolder::handleDownloadFailure(int code)
{
    qInfo("handleDownloadFailure errorCode:%d", code);
    deleteErrorFile();
    if (m_shouldAbort) {
        qInfo("this:%s,shouldAbort is true, no need to emit signal", qPrintable(self()));
        return;
    }
    retryOverHttp(code);
}

bool NetWorkDownloadReplyHolder::mayRetryOverHttp() const
{
    const bool expectationKnown = !m_expectedMd5.isEmpty() || m_expectedSize >= 0;
    return m_httpRetryAllowed && expectationKnown && !isNeverOverHttp(m_originalUrl);
}

void NetWorkDownloadReplyHolder::retryOverHttp(int code)
{
    if (!m_replyHolder)
        return;
    qCritical().noquote() << QStringLiteral("accessError, use http to request again. errCode:%1").arg(code);
    if (m_url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) && mayRetryOverHttp()) {
        qCritical("accessError, abort and delete previous reply object.");
        qCritical("this:%s,abort", qPrintable(self()));
        // Set before the abort so that anything the old request still sends stays silent;
        // attachReplyHolder clears it for the new one.
        m_shouldAbort = true;
        m_replyHolder->abort();
        releaseReplyHolder();
        qInfo("this:%s,after real abort", qPrintable(self()));
        // Posted before attachReplyHolder posts the start, so listeners see signal_abort and then
        // the new signal_onStart.
        QCoreApplication::postEvent(this, new QEvent(QEvent::Type(EVENT_TYPE_ON_ABORT)));
        NetWorkReplyHolder *holder = HttpMgr::instance()->download(switchUrlScheme(m_url), m_dirPath);
        if (holder) {
            attachReplyHolder(holder);
            return;
        }
        // No second request was made; with the flag still set, onFinished() would hold back
        // signal_onFinish.
        m_shouldAbort = false;
    } else if (m_url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        qCritical(
            "this:%s, no http re-issue without an expected md5 or size, or for this kind of file", qPrintable(self()));
    }
    qCritical().noquote() << QStringLiteral("accessError, errCode:%1").arg(code);
    emit signal_onFailure(code);
    onFinished();
}

void NetWorkDownloadReplyHolder::onFinished()
{
    qInfo("this:%s,onFinished", qPrintable(self()));
    closeDownloadFile();
    if (m_shouldAbort) {
        qInfo("this:%s,shouldAbort is true, no need to emit signal", qPrintable(self()));
        return;
    }
    qInfo("this:%s,signal_onFinish, url:%s", qPrintable(self()), qUtf8Printable(maskSecrets(m_url)));
    emit signal_onFinish();
}

void NetWorkDownloadReplyHolder::slot_idleTimeout()
{
    qCritical("this:%s, no data for %d ms, the transfer stalled", qPrintable(self()), m_idleTimer.interval());
    if (!m_replyHolder)
        return;
    // The reply holder's own abort reports nothing; the stall is reported here as a time-out.
    m_replyHolder->disconnect(this);
    m_replyHolder->abort();
    // Handled like a network error from here, http retry included: -4 becomes 4 in failureCodeFor.
    // m_replyHolder stays set, since retryOverHttp returns without a report when it is null.
    slot_error(-int(QNetworkReply::TimeoutError));
}

// The flag goes up first so that signals raised by the steps below stay silent. With deleteHolder
// the reply holder is deleted later; without it, it stays a child of this object and goes when
// this does.
void NetWorkDownloadReplyHolder::abort(bool deleteHolder)
{
    qInfo("this:%s,abort", qPrintable(self()));
    m_shouldAbort = true;
    m_idleTimer.stop();
    deleteErrorFile();
    // A second call stops here, as the first cleared m_replyHolder, so signal_abort isn't posted
    // twice.
    if (!m_replyHolder)
        return;
    m_replyHolder->abort();
    if (deleteHolder) {
        releaseReplyHolder();
    } else {
        m_replyHolder->disconnect(this);
        m_replyHolder = nullptr;
    }
    qInfo("this:%s,after real abort", qPrintable(self()));
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(EVENT_TYPE_ON_ABORT)));
}

// Logs the errors and nothing more. It doesn't call ignoreSslErrors(), so this slot doesn't let
// the connection go on; a resulting failure arrives through slot_error.
void NetWorkDownloadReplyHolder::slot_sslErrors(const QList<QSslError> &errors)
{
    qCritical("this:%s, slot_sslErrors", qPrintable(self()));
    for (const QSslError &error : errors) {
        qCritical("ssl error:%d, errorString:%s", int(error.error()), qUtf8Printable(error.errorString()));
        ActionLog::instance()->actionError(QStringLiteral("download_ssl_error"),
            QStringLiteral("{code:%1, string:%2}").arg(int(error.error())).arg(error.errorString()));
    }
}
