#include "net/HttpMgr.h"

#include "core/BuiltinSettings.h"
#include "core/ConfigFile.h"
#include "core/DevConfig.h"
#include "core/LogMask.h"
#include "core/TextCut.h"
#include "net/ApiHost.h"
#include "net/DevCaCertificates.h"
#include "net/HttpUtil.h"
#include "net/NetWorkReplyHolder.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QIODevice>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace {

const QString kSourceKey = QStringLiteral("source");
const QString kSessionCookieName = QStringLiteral("PHPSESSID");
const QString kOctetStream = QStringLiteral("application/octet-stream");

// Every byte outside the unreserved set is percent-encoded, so a "+" or a "%" inside a value
// reaches the server as itself rather than as a blank or an escape.
QString encodedItem(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QUrlQuery queryOf(const QMap<QString, QString> &params)
{
    QUrlQuery query;
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        query.addQueryItem(encodedItem(it.key()), encodedItem(it.value()));
    return query;
}

void addSourceWhenAbsent(QMap<QString, QString> &params)
{
    if (!params.contains(kSourceKey))
        params.insert(kSourceKey, roleCode());
}

// Redirects are followed, but never from https to http.
void followRedirects(QNetworkRequest &request)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
}

// Download addresses come from servers and peers. The network manager would also read file:, qrc:
// and data: addresses, which would copy local files into the download folders.
bool isDownloadable(const QUrl &url, const QString &text)
{
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")))
        return true;
    qWarning("download refused, not a web address:%s", qUtf8Printable(maskSecrets(leftWhole(text, 200))));
    return false;
}

QByteArray acceptEncodingFor(const QString &url)
{
    // The picture verification code comes gzip-compressed; the download holder inflates it.
    return url.endsWith(QStringLiteral("/PTV1/Public/verify"), Qt::CaseInsensitive) ? "gzip" : "identity";
}

// A request body that can be read once only. Qt sends a request again after a lost connection only
// when it can rewind the body; this one refuses, so the request fails instead of reaching the server twice.
class OneReadBody : public QIODevice
{
public:
    explicit OneReadBody(const QByteArray &bytes)
        : m_bytes(bytes)
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    bool atEnd() const override { return m_read >= m_bytes.size(); }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_read + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = qMin(maxSize, qint64(m_bytes.size()) - m_read);
        std::copy_n(m_bytes.constData() + m_read, count, data);
        m_read += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_read = 0;
};

} // namespace

HttpMgr::HttpMgr() = default;

QNetworkAccessManager &HttpMgr::manager()
{
    // Made on the first request rather than at start-up: a network access manager loads the
    // bearer plugins when it is made, which would delay the first window for nothing.
    if (!m_manager)
        m_manager = std::make_unique<QNetworkAccessManager>(this);
    return *m_manager;
}

HttpMgr::~HttpMgr() = default;

void HttpMgr::init()
{
    DebugProxyConfig proxyConfig;
    if (loadDebugProxyConfig(proxyConfig)) {
        qInfo().noquote() << QStringLiteral("<DebugConfig> Set network proxy, proxyType:%1, hostName:%2, port:%3")
                                 .arg(proxyConfig.proxyType)
                                 .arg(proxyConfig.hostName)
                                 .arg(proxyConfig.port);
        const QNetworkProxy proxy(QNetworkProxy::ProxyType(proxyConfig.proxyType), proxyConfig.hostName,
            quint16(proxyConfig.port), QString(), QString());
        QNetworkProxy::setApplicationProxy(proxy);
    }
    // A develop build may talk to the developer's own https server (every REST call is https).
    applyDevCaCertificates();

    m_contentTypes.insert(QStringLiteral("jpg"), QStringLiteral("image/jpeg"));
    m_contentTypes.insert(QStringLiteral("jpeg"), QStringLiteral("image/jpeg"));
    m_contentTypes.insert(QStringLiteral("png"), QStringLiteral("image/png"));
    m_contentTypes.insert(QStringLiteral("gif"), QStringLiteral("image/gif"));
    m_contentTypes.insert(QStringLiteral("zip"), QStringLiteral("application/zip"));
    m_contentTypes.insert(QStringLiteral("txt"), QStringLiteral("text/plain"));
}

void HttpMgr::prepareRequest(QNetworkRequest &request) const
{
    // The fixed-address line reaches the API server by IP; its certificate names the API host.
    const QString verifyName = apiPeerVerifyName(request.url());
    if (!verifyName.isEmpty())
        request.setPeerVerifyName(verifyName);
}

NetWorkReplyHolder *HttpMgr::wrap(
    QNetworkReply *reply, int requestType, const QString &url, const QMap<QString, QString> &params, int timeoutMs)
{
    if (!reply) {
        qCritical("reply is null");
        return nullptr;
    }
    auto *holder = new NetWorkReplyHolder(reply, requestType, url, params, timeoutMs);
    const bool isRest = requestType == HttpRequestType::kGet || requestType == HttpRequestType::kPost;
    if (isRest && timeoutMs <= 0)
        holder->armTimeout(kDefaultRestTimeoutMs);
    return holder;
}

NetWorkReplyHolder *HttpMgr::get(const QString &url, QMap<QString, QString> &params, int timeoutMs)
{
    qInfo("get url:%s, params:%s", qUtf8Printable(maskSecrets(url)), qUtf8Printable(paramsLogText(params)));
    if (!url.contains(QLatin1Char('?')))
        addSourceWhenAbsent(params);
    else
        qWarning("url no source");

    QUrl requestUrl(url, QUrl::TolerantMode);
    if (!params.isEmpty())
        requestUrl.setQuery(queryOf(params));

    QNetworkRequest request(requestUrl);
    qInfo().noquote() << maskSecrets(requestUrl.toString(QUrl::FullyEncoded));
    followRedirects(request);
    prepareRequest(request);
    return wrap(manager().get(request), HttpRequestType::kGet, url, params, timeoutMs);
}

NetWorkReplyHolder *HttpMgr::post(const QString &url, QMap<QString, QString> &params, int timeoutMs)
{
    return postForm(url, params, timeoutMs, false);
}

NetWorkReplyHolder *HttpMgr::postOnce(const QString &url, QMap<QString, QString> &params, int timeoutMs)
{
    return postForm(url, params, timeoutMs, true);
}

NetWorkReplyHolder *HttpMgr::postForm(const QString &url, QMap<QString, QString> &params, int timeoutMs, bool once)
{
    qInfo("post url:%s, params:%s", qUtf8Printable(maskSecrets(url)), qUtf8Printable(paramsLogText(params)));
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    prepareRequest(request);
    addSourceWhenAbsent(params);

    const QByteArray body = queryOf(params).toString(QUrl::FullyEncoded).toUtf8();
    qDebug("postData:%s", qUtf8Printable(maskSecrets(QString::fromUtf8(body))));
    if (!once)
        return wrap(manager().post(request, body), HttpRequestType::kPost, url, params, timeoutMs);
    // Streamed as it is read, so Qt keeps no copy it could send again.
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    auto *device = new OneReadBody(body);
    QNetworkReply *reply = manager().post(request, device);
    if (reply == nullptr) {
        delete device;
        return wrap(nullptr, HttpRequestType::kPost, url, params, timeoutMs);
    }
    device->setParent(reply);
    return wrap(reply, HttpRequestType::kPost, url, params, timeoutMs);
}

NetWorkReplyHolder *HttpMgr::upload(
    const QString &url, const QString &fileControlName, const QString &filePath, QMap<QString, QString> &params)
{
    qInfo("upload url:%s, fileControlName:%s, filePath:%s", qUtf8Printable(maskSecrets(url)),
        qUtf8Printable(fileControlName), qUtf8Printable(filePath));
    addSourceWhenAbsent(params);

    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart filePart;
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, guessFileContentType(filePath));
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
        QStringLiteral("form-data;name=\"%1\";filename=\"%2\"").arg(fileControlName, QFileInfo(filePath).fileName()));
    auto *file = new QFile(filePath, multiPart);
    if (!file->open(QIODevice::ReadOnly))
        qCritical("open file failed");
    filePart.setBodyDevice(file);
    multiPart->append(filePart);

    for (auto it = params.constBegin(); it != params.constEnd(); ++it) {
        QHttpPart part;
        part.setHeader(
            QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(it.key()));
        part.setBody(it.value().toLocal8Bit());
        multiPart->append(part);
    }

    QNetworkRequest request {QUrl(url, QUrl::TolerantMode)};
    prepareRequest(request);
    QNetworkReply *reply = manager().post(request, multiPart);
    if (!reply) {
        delete multiPart;
        return wrap(nullptr, HttpRequestType::kUpload, url, params, -1);
    }
    multiPart->setParent(reply);
    NetWorkReplyHolder *holder = wrap(reply, HttpRequestType::kUpload, url, params, -1);
    holder->setUploadFields(fileControlName, filePath);
    return holder;
}

QString HttpMgr::guessFileContentType(const QString &filePath) const
{
    qInfo("guessFileContentType filePath:%s", qUtf8Printable(filePath));
    const QString suffix = QFileInfo(filePath).suffix().trimmed();
    if (suffix.isEmpty()) {
        qCritical("no suffix");
        return kOctetStream;
    }
    const auto it = m_contentTypes.constFind(suffix.toLower());
    if (it == m_contentTypes.constEnd()) {
        qCritical("can't find content type with suffix:%s", qUtf8Printable(suffix));
        return kOctetStream;
    }
    return *it;
}

NetWorkReplyHolder *HttpMgr::download(const QString &url, const QString &dirPath)
{
    qInfo("download urlString:%s, path:%s", qUtf8Printable(maskSecrets(url)), qUtf8Printable(dirPath));
    QMap<QString, QString> params;
    params.insert(kSourceKey, roleCode());

    QUrl requestUrl(url, QUrl::TolerantMode);
    if (!isDownloadable(requestUrl, url))
        return nullptr;
    if (isFileAlreadyDownloaded(url, dirPath)) {
        qInfo("isFileAlreadyDownloaded true");
        auto *holder = new NetWorkReplyHolder(nullptr, HttpRequestType::kDownload, url, params, -1);
        holder->setDownloadPath(dirPath);
        return holder;
    }

    requestUrl.setQuery(queryOf(params));
    QNetworkRequest request(requestUrl);
    followRedirects(request);
    request.setRawHeader("Accept-Encoding", acceptEncodingFor(url));
    prepareRequest(request);

    NetWorkReplyHolder *holder = wrap(manager().get(request), HttpRequestType::kDownload, url, params, -1);
    if (holder)
        holder->setDownloadPath(dirPath);
    return holder;
}

NetWorkReplyHolder *HttpMgr::downloadWithContinue(
    const QString &url, quint64 from, quint64 to, const QString &ifRange, const QString &dirPath)
{
    if (to < from) {
        qInfo("range error");
        return nullptr;
    }
    qInfo("downloadWithContinue urlString:%s, path:%s", qUtf8Printable(maskSecrets(url)), qUtf8Printable(dirPath));
    if (!isDownloadable(QUrl(url, QUrl::TolerantMode), url))
        return nullptr;

    QNetworkRequest request {QUrl(url, QUrl::TolerantMode)};
    request.setRawHeader("Range", QStringLiteral("bytes=%1-%2").arg(from).arg(to).toLatin1());
    if (!ifRange.isEmpty())
        request.setRawHeader("If-Range", ifRange.toUtf8());
    followRedirects(request);
    request.setRawHeader("Accept-Encoding", acceptEncodingFor(url));
    prepareRequest(request);

    NetWorkReplyHolder *holder
        = wrap(manager().get(request), HttpRequestType::kDownload, url, QMap<QString, QString>(), -1);
    if (holder)
        holder->setDownloadPath(dirPath);
    return holder;
}

void HttpMgr::sendTrackGet(const QString &url)
{
    // A manager of its own keeps the session cookie off the log service; one serves every call.
    if (!m_trackManager)
        m_trackManager = new QNetworkAccessManager(this);
    QNetworkReply *reply = m_trackManager->get(QNetworkRequest(QUrl(url)));
    if (reply)
        connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

void HttpMgr::savePhpSessionId(const QVariant &cookies)
{
    const auto list = cookies.value<QList<QNetworkCookie>>();
    for (const QNetworkCookie &cookie : list) {
        qInfo("phpsessionid:name:%s, value:%s", cookie.name().constData(),
            qUtf8Printable(loggableCookieValue(cookie.value())));
        if (QString::fromLatin1(cookie.name()).toUpper() == kSessionCookieName) {
            m_phpSessionId = QString::fromLatin1(cookie.value());
            qInfo("phpsessionid:setPhpSessionId:%s", qUtf8Printable(loggableCookieValue(cookie.value())));
        }
    }
}

void HttpMgr::restoreSessionAfterRestart(bool isAppRestart)
{
    if (isStudentRole() && isAppRestart)
        restorePhpSessionId();
}

void HttpMgr::restorePhpSessionId()
{
    const QString sessId = ConfigFile::getValue(ConfigKeys::kPhpSessId, QString(), ConfigKeys::kGroupSessId).toString();
    const QByteArray bytes = sessId.toLatin1();
    qInfo().noquote() << QStringLiteral("verify_code_login: sessid= ") + loggableCookieValue(bytes)
            + QStringLiteral(", str= ") + loggableCookieValue(bytes);

    // Nothing kept, nothing to restore: an empty cookie would go out beside the one a sign-in gets.
    if (bytes.isEmpty())
        return;
    QNetworkCookieJar *jar = manager().cookieJar();
    if (!jar)
        return;
    // The jar matches a cookie's domain against the bare host name, so a base URL with a port (a
    // developer's server) still gets its cookie. The server's own session cookie has the path "/": with
    // the same path, a new sign-in's cookie takes the kept one's place instead of going out beside it.
    const QString baseHost = QUrl(getApiBaseUrl()).host();
    const QString domain = baseHost.isEmpty() ? getApiHost() : baseHost;
    QNetworkCookie cookie(kSessionCookieName.toLatin1(), bytes);
    cookie.setDomain(domain);
    cookie.setPath(QStringLiteral("/"));
    const bool inserted = jar->insertCookie(cookie);
    qInfo().noquote() << QString::fromLatin1(cookie.name()) + QStringLiteral(" ,value= ")
            + loggableCookieValue(cookie.value()) + QStringLiteral(" ,domain= ") + cookie.domain()
            + QStringLiteral(" ,ret= ") + QString::number(inserted ? 1 : 0);
}
