/*
 * Turns the signals of one QNetworkReply into the holder's own start, success, failure and abort
 * signals. Start and abort pass through events posted to the holder itself, so they reach
 * listeners from the event loop, while success and failure are emitted straight from the reply's
 * slots. Three flags decide what is still reported: one silences a cancelled request, one keeps
 * the finished signal quiet after an error, and one keeps the start from being announced twice.
 * Body bytes are gathered until the end, except for downloads, whose chunks are passed on as they
 * arrive.
 */
#include "net/NetWorkReplyHolder.h"

#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/EventRecord.h"
#include "core/LogMask.h"
#include "net/HttpMgr.h"
#include "net/HttpUtil.h"
#include "net/NetworkReplyTimeout.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaEnum>
#include <QNetworkCookie>
#include <QNetworkRequest>

#include <iterator>

namespace {

// Header values that carry credentials are never written out.
bool isCredentialHeader(const QByteArray &name)
{
    // Header names are case-insensitive in HTTP, so "Set-Cookie" and "set-cookie" must both match.
    const QByteArray lower = name.toLower();
    return lower == "set-cookie" || lower == "cookie" || lower == "authorization" || lower == "proxy-authorization";
}

} // namespace

NetWorkReplyHolder::NetWorkReplyHolder(
    QNetworkReply *reply, int requestType, const QString &urlText, const QMap<QString, QString> &params, int timeoutMs)
    : m_reply(reply)
    , m_urlText(urlText)
    , m_timeoutMs(timeoutMs)
    , m_requestType(requestType)
    , m_params(params)
{
    // Posted before the null check, so a holder without a reply still announces its start.
    // Emitting here directly would reach nobody, as no listener can be connected during
    // construction.
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(EVENT_TYPE_ON_START)));
    if (!m_reply)
        return;

    connect(m_reply, &QNetworkReply::readyRead, this, &NetWorkReplyHolder::slot_readyRead);
    connect(m_reply, &QNetworkReply::finished, this, &NetWorkReplyHolder::slot_finished);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &NetWorkReplyHolder::slot_error);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &NetWorkReplyHolder::slot_downloadProgress);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &NetWorkReplyHolder::slot_replyMetaDataChanged);
    connect(m_reply, &QNetworkReply::sslErrors, this, &NetWorkReplyHolder::slot_sslErrors);

    if (timeoutMs > 0)
        armTimeout(timeoutMs);
}

// The timer object becomes a child of the reply and goes with it. A further call adds another
// timer instead of replacing the first, so the earliest one to fire ends the request.
void NetWorkReplyHolder::armTimeout(int ms)
{
    if (!m_reply || ms <= 0)
        return;
    qInfo("timeout:init timeoutMilliseconds:%d", ms);
    auto *timeout = new NetworkReplyTimeout(m_reply, ms);
    connect(timeout, &NetworkReplyTimeout::timeout, this, &NetWorkReplyHolder::slot_reply_timeout);
}

NetWorkReplyHolder::~NetWorkReplyHolder()
{
    qInfo("network reply:NetWorkReplyHolder dies, this:%s", qPrintable(selfText()));
    // The flag must be up before the abort below: aborting a running reply emits its error and
    // finished signals at once, and the slots, still connected, would otherwise report a failure
    // from a dying holder.
    setShouldAbort();
    if (m_reply) {
        m_reply->abort();
        qInfo("network reply:QNetworkReply dies, QNetworkReply:%s",
            qPrintable(QString::number(quintptr(m_reply.data()), 16)));
        // Deferred: the holder may be going away inside one of the reply's own signals.
        m_reply->disconnect(this);
        m_reply->deleteLater();
        m_reply = nullptr;
    }
}

void NetWorkReplyHolder::setUploadFields(const QString &fileControlName, const QString &filePath)
{
    m_fileControlName = fileControlName;
    m_filePath = filePath;
}

void NetWorkReplyHolder::setShouldAbort()
{
    qInfo("abort:setShouldAbort:%d", 1);
    m_shouldAbort = true;
}

// The object's address in hexadecimal, which ties together the log lines of one holder when
// several requests run at the same time.
QString NetWorkReplyHolder::selfText() const
{
    return QString::number(quintptr(this), 16);
}

void NetWorkReplyHolder::abort()
{
    // Set first, so that the error and finished signals raised inside the reply's abort() are
    // swallowed by slot_error and slot_finished.
    setShouldAbort();
    if (m_reply)
        m_reply->abort();
    // Posted rather than emitted, so the caller of abort() is not re-entered by its own listener.
    // Each call posts one event, so two calls give two abort signals.
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(EVENT_TYPE_ON_ABORT)));
}

void NetWorkReplyHolder::customEvent(QEvent *event)
{
    switch (int(event->type())) {
    case EVENT_TYPE_ON_START:
        // A request cancelled before the event loop came round never announces a start; its
        // listeners see only the abort.
        if (m_shouldAbort) {
            qWarning("abort");
            return;
        }
        // slot_error may have announced the start already, when the error overtook this event.
        if (!m_startEmitted)
            emitOnStartSignal();
        return;
    case EVENT_TYPE_ON_ABORT:
        emit signal_onAbort();
        return;
    default:
        QObject::customEvent(event);
    }
}

void NetWorkReplyHolder::emitOnStartSignal()
{
    qInfo("emitOnStartSignal");
    // Marked before the emit, so a listener that runs a nested event loop cannot cause a second
    // start.
    m_startEmitted = true;
    emit signal_onStart();
}

void NetWorkReplyHolder::slot_readyRead()
{
    if (!m_reply)
        return;
    // Reading empties the reply's buffer, so these bytes exist only here: they must be either
    // forwarded or appended. For downloads m_body therefore stays empty, and signal_onSuccess
    // later carries an empty text.
    const QByteArray bytes = m_reply->readAll();
    qInfo().noquote() << QStringLiteral("readyRead, byteSize:%1").arg(bytes.size());
    if (m_requestType == HttpRequestType::kDownload)
        emit signal_readyRead(bytes);
    else
        m_body.append(bytes);
}

// Runs after failures too, since Qt emits finished after errorOccurred; the two flags leave only a
// real success to go on. signal_onFinish thus follows a success and never a failure or an abort.
void NetWorkReplyHolder::slot_finished()
{
    if (m_errorHandled) {
        qInfo("already handled in error");
        return;
    }
    if (m_shouldAbort) {
        qWarning("abort");
        return;
    }

    qInfo("phpsessionid:savePhpSessionId");
    if (m_reply) {
        // The request's cookies are handed over before the reply's, so a session id newly set by
        // the server is the last one saved.
        const QVariant requestCookies = m_reply->request().header(QNetworkRequest::CookieHeader);
        qInfo("phpsessionid:save request sessionid");
        HttpMgr::instance()->savePhpSessionId(requestCookies);
        const QVariant replyCookies = m_reply->header(QNetworkRequest::SetCookieHeader);
        qInfo("phpsessionid:save response sessionid");
        HttpMgr::instance()->savePhpSessionId(replyCookies);
    } else {
        qCritical("phpsessionid:empty reply");
    }

    // Sized decoding: a NUL byte in the body must not cut the answer short.
    emit signal_onSuccess(QString::fromUtf8(m_body.constData(), m_body.size()));
    qInfo("signal_onFinish");
    emit signal_onFinish();
}

void NetWorkReplyHolder::slot_error(QNetworkReply::NetworkError code)
{
    qCritical().noquote() << QStringLiteral("slot_error, code:%1 url:%2").arg(int(code)).arg(maskSecrets(m_urlText));
    // Set before the abort check, so the finished signal that follows is ignored in both cases.
    m_errorHandled = true;

    if (m_shouldAbort) {
        qWarning("abort");
        ActionLog::instance()->actionError(apiFailureEventName(m_urlText), QStringLiteral("{abort:true}"));
        return;
    }

    // Listeners may rely on a start before any failure, even when the error comes before the
    // posted start event has been delivered.
    if (!m_startEmitted)
        emitOnStartSignal();
    qInfo("signal_onFailure");
    // Negated so that Qt's codes stay apart from the positive kTimeoutFailure: host not found is 3
    // and goes out as -3.
    const int failure = -int(code);
    ActionLog::instance()->actionError(apiFailureEventName(m_urlText), QStringLiteral("{errorCode:%1}").arg(failure));
    EventRecord(102, QStringLiteral("http_error"))
        .number(QStringLiteral("source"), qint64(roleCode().toInt()))
        .number(QStringLiteral("type"), qint64(2))
        .number(QStringLiteral("error_code"), qint64(failure))
        .write();
    emit signal_onFailure(failure);
}

void NetWorkReplyHolder::slot_downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    // Qt passes -1 when the total size is unknown, and no share of the whole can be worked out
    // from that.
    if (bytesTotal == -1)
        return;
    if (m_shouldAbort) {
        qWarning("abort");
        return;
    }
    emit signal_downloadProgress(bytesReceived, bytesTotal);
}

// With the flag set first, the abort's own cancel error (Qt code 5) is not reported as -5.
// Listeners get failure 4 at once and signal_onAbort afterwards from the event loop, so they must
// cope with both for one request.
void NetWorkReplyHolder::slot_reply_timeout()
{
    qCritical("timeout:slot_reply_timeout, abort, emit failure");
    setShouldAbort();
    if (m_reply)
        m_reply->abort();
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(EVENT_TYPE_ON_ABORT)));
    emit signal_onFailure(kTimeoutFailure);
}

void NetWorkReplyHolder::slot_replyMetaDataChanged()
{
    qInfo("this:%s, slot_replyMetaDataChanged", qPrintable(selfText()));
    dumpHttpHeader();
    // The length is passed on as getContentLength() gives it, so receivers must expect 0 when the
    // server named no length.
    if (m_requestType == HttpRequestType::kDownload)
        emit signal_metaDataChanged(getContentLength());
}

void NetWorkReplyHolder::dumpHttpHeader()
{
    qInfo("this:%s, dumpHttpHeader", qPrintable(selfText()));
    if (!m_reply)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The attribute is invalid as long as no HTTP response has come in, for example after a failed
    // connection.
    if (status.isValid())
        qInfo("this:%s, response status code:%d", qPrintable(selfText()), status.toInt());
    QByteArray text;
    for (const auto &pair : m_reply->rawHeaderPairs()) {
        const QByteArray value
            = isCredentialHeader(pair.first) ? loggableCookieValue(pair.second).toUtf8() : pair.second;
        text += pair.first + ':' + value + '\n';
    }
    qInfo("this:%s----------dump http header:----------\n%s", qPrintable(selfText()), text.constData());
}

void NetWorkReplyHolder::slot_sslErrors(const QList<QSslError> &errors)
{
    qCritical("this:%s, slot_sslErrors, url:%s", qPrintable(selfText()), qUtf8Printable(maskSecrets(m_urlText)));
    // One handshake can bring several errors, and each gets its own log line and action entry.
    for (const QSslError &error : errors) {
        qCritical("ssl error:%d, errorString:%s", int(error.error()), qUtf8Printable(error.errorString()));
        ActionLog::instance()->actionError(QStringLiteral("ssl_error"),
            QStringLiteral("{code:%1, string:%2}").arg(int(error.error())).arg(error.errorString()));
    }
    // The certificate is not accepted: the request ends in SslHandshakeFailedError.
    qCritical("ssl error: certificate refused.");
}

QString NetWorkReplyHolder::getUrl() const
{
    return m_reply ? m_reply->url().toString() : QString();
}

QString NetWorkReplyHolder::getRawHeader(const QString &name) const
{
    return m_reply ? QString::fromUtf8(m_reply->rawHeader(name.toUtf8())) : QString();
}

int NetWorkReplyHolder::getHttpStatusCode() const
{
    if (!m_reply)
        return -1;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : -1;
}

qint64 NetWorkReplyHolder::getContentLength() const
{
    if (!m_reply) {
        qWarning("reply is NULL");
        return -1;
    }
    qInfo("this:%s, read contentLength", qPrintable(selfText()));
    const QByteArray value = m_reply->rawHeader("content-length");
    qInfo("this:%s, lengthValue:%s", qPrintable(selfText()), value.constData());
    // "512,1024" gives 1024. An absent header is an empty value, which still splits into one empty
    // part, so last() has an element to return and the conversion yields 0.
    const qint64 length = value.split(',').last().toLongLong(nullptr, 10);
    qInfo("this:%s, contentLength:%lld", qPrintable(selfText()), length);
    return length;
}

QString NetWorkReplyHolder::getContentEncoding() const
{
    if (!m_reply) {
        qWarning("reply is NULL");
        return QString();
    }
    const QByteArray value = m_reply->rawHeader("content-encoding");
    // "gzip, br" gives " br" with its leading space, so compare only after trimming.
    const QString encoding = QString::fromLatin1(value.split(',').last());
    qInfo().noquote() << selfText() + QStringLiteral(" contentEncoding: ") + encoding;
    return encoding;
}

QString networkErrorName(int code)
{
    if (code == 0)
        return QString();
    const QMetaEnum meta = QMetaEnum::fromType<QNetworkReply::NetworkError>();
    const char *key = meta.valueToKey(code);
    return key ? QString::fromLatin1(key) : QString();
}

// Expects Qt's positive code, not the negated one from signal_onFailure: 3 picks the third text,
// whereas -3 matches no enumerator and gives an empty string. The holder's time-out value 4
// happens to pick the time-out text as well.
QString networkErrorText(int code)
{
    // Codes 1 to 5 (refused, remote closed, host not found, time-out, cancelled) have a text of their own.
    static const char *const kTexts[] = {"连接被拒绝", "远程主机关闭", "无法连接服务器", "连接超时", "操作被取消"};
    if (code >= 1 && code <= int(std::size(kTexts)))
        return QString::fromUtf8(kTexts[code - 1]);
    return networkErrorName(code);
}
