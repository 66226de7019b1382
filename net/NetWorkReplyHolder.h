// Owns one request's reply: collects the answer, arms the time-out, and reports start, end and failure.
#pragma once

#include <QByteArray>
#include <QEvent>
#include <QList>
#include <QMap>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QString>

// Request kinds, kept so that a request can be re-issued the way it was sent.
namespace HttpRequestType {
constexpr int kGet = 0;
constexpr int kPost = 1;
constexpr int kUpload = 2;
constexpr int kDownload = 3;
} // namespace HttpRequestType

// Signals are never emitted before the event loop runs again, so a caller connects right after the
// request call. Failure codes: a Qt network error negated (host not found: -3; a refused certificate:
// -6), or 4 for a time-out. Receivers release a holder only by deferred deletion.
class NetWorkReplyHolder : public QObject
{
    Q_OBJECT
public:
    enum EventType
    {
        EVENT_TYPE_ON_START = QEvent::User + 1001,
        EVENT_TYPE_ON_ABORT = QEvent::User + 1002,
    };

    static constexpr int kTimeoutFailure = 4;

    // reply may be null (a download whose file is already on disk). Takes ownership of reply.
    NetWorkReplyHolder(QNetworkReply *reply, int requestType, const QString &urlText,
        const QMap<QString, QString> &params, int timeoutMs);
    ~NetWorkReplyHolder() override;

    // Stops the request; listeners get signal_onAbort and no success or failure.
    void abort();

    // Starts the time-out of the running request (ms > 0); getTimeoutMs() keeps what the caller asked for.
    void armTimeout(int ms);

    void setDownloadPath(const QString &path) { m_downloadPath = path; }
    void setUploadFields(const QString &fileControlName, const QString &filePath);

    QString getRequestUrl() const { return m_urlText; }
    int getRequestType() const { return m_requestType; }
    QMap<QString, QString> getParams() const { return m_params; }
    int getTimeoutMs() const { return m_timeoutMs; }
    QString getFileControlName() const { return m_fileControlName; }
    QString getFilePath() const { return m_filePath; }
    QString getDownloadPath() const { return m_downloadPath; }

    // The reply's own URL (after redirects); empty without a reply.
    QString getUrl() const;
    QString getRawHeader(const QString &name) const;
    // -1 without a reply or without a status.
    int getHttpStatusCode() const;
    // The last comma-separated number of Content-Length; 0 when absent or not a number, -1 without a reply.
    qint64 getContentLength() const;
    // The last comma-separated part of Content-Encoding, untrimmed.
    QString getContentEncoding() const;
    QNetworkReply *reply() const { return m_reply; }

signals:
    void signal_onStart();
    void signal_onFinish();
    void signal_onAbort();
    void signal_onSuccess(const QString &response);
    void signal_onFailure(int errorCode);
    void signal_downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void signal_metaDataChanged(qlonglong contentLength);
    void signal_readyRead(const QByteArray &byteArray);

public slots:
    void slot_readyRead();
    void slot_finished();
    void slot_error(QNetworkReply::NetworkError code);
    void slot_downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void slot_reply_timeout();
    void slot_replyMetaDataChanged();
    void slot_sslErrors(const QList<QSslError> &errors);

protected:
    void customEvent(QEvent *event) override;

private:
    void emitOnStartSignal();
    void setShouldAbort();
    void dumpHttpHeader();
    QString selfText() const;

    // Guarded: the network access manager deletes its replies when it goes, and a holder may outlive it.
    QPointer<QNetworkReply> m_reply;
    QString m_urlText;
    QByteArray m_body;
    bool m_errorHandled = false;
    bool m_shouldAbort = false;
    bool m_startEmitted = false;
    int m_timeoutMs = -1;
    int m_requestType = HttpRequestType::kGet;
    QMap<QString, QString> m_params;
    QString m_fileControlName;
    QString m_filePath;
    QString m_downloadPath;
};

// The Qt enumerator name of a network error code ("ConnectionRefusedError"); empty for 0 and unknown codes.
QString networkErrorName(int code);
// The message shown to the user for a network error code.
QString networkErrorText(int code);
