// Fetches one file to disk: writes a temporary file beside the target, checks it, then moves it into place.
#pragma once

#include <QEvent>
#include <QFile>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QString>
#include <QTimer>

#include <cstddef>

class NetWorkReplyHolder;

// Nothing is emitted before the event loop runs again, so a caller connects right after creation.
// Failure codes: a positive QNetworkReply::NetworkError code, -998 (size or MD5 differs from what was
// announced or expected), -999 (moving or inflating the file failed). The final name appears only once
// the file is complete; the temporary file never outlives a failure.
class NetWorkDownloadReplyHolder : public QObject
{
    Q_OBJECT
public:
    enum EventType
    {
        EVENT_TYPE_ON_START = QEvent::User + 1001,
        EVENT_TYPE_ON_ALREADY_EXISTS = QEvent::User + 1002,
        EVENT_TYPE_ON_ABORT = QEvent::User + 1003,
    };

    static constexpr int kSizeMismatch = -998;
    static constexpr int kMoveFailed = -999;
    static constexpr int kDefaultIdleTimeoutMs = 60000;
    static inline const QString kTempMarker = QStringLiteral(".qimbo7");

    // Takes ownership of replyHolder (null: nothing to fetch).
    NetWorkDownloadReplyHolder(QObject *parent, NetWorkReplyHolder *replyHolder);
    ~NetWorkDownloadReplyHolder() override;

    // A holder that fetches nothing and fails with code once the event loop runs (a refused target).
    static NetWorkDownloadReplyHolder *refused(QObject *parent, const QString &url, int code);

    // After an abort no success, failure, progress or finish is emitted; signal_abort follows.
    void abort(bool deleteHolder);

    // What the caller learnt over https about the file; a mismatch fails with -998. Only with one of
    // them may a failed https download be fetched again over http.
    void setExpectedMd5(const QString &md5Hex);
    void setExpectedSize(qint64 size);
    // PDFs, installers, packages and anything run are never fetched over plain http.
    void setHttpRetryAllowed(bool allowed) { m_httpRetryAllowed = allowed; }
    // A transfer without a byte for this long fails as a time-out (QNetworkReply::TimeoutError).
    void setIdleTimeoutMs(int ms);

    QString url() const { return m_url; }
    QString filePath() const { return m_filePath; }

signals:
    void signal_onStart();
    void signal_onFinish();
    void signal_onSuccess(QString url, QString filePath);
    void signal_onFailure(int errorCode);
    void signal_downloadProgress(double percent, qlonglong bytesReceived, qlonglong bytesTotal);
    void signal_abort();

public slots:
    void slot_readyRead(const QByteArray &byteArray);
    void slot_finished();
    void slot_error(int code);
    void slot_downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void slot_replyMetaDataChanged(qlonglong contentLength);
    void slot_sslErrors(const QList<QSslError> &errors);

protected:
    void customEvent(QEvent *event) override;

private:
    NetWorkDownloadReplyHolder(QObject *parent, std::nullptr_t, const QString &url);
    void attachReplyHolder(NetWorkReplyHolder *replyHolder);
    void releaseReplyHolder();
    void initDownloadFile();
    QString mvTempFileOfficial(int &failure);
    bool matchesExpectation(const QString &path) const;
    void closeDownloadFile();
    void deleteErrorFile();
    void handleDownloadFailure(int code);
    void retryOverHttp(int code);
    int failureCodeFor(int replyCode) const;
    bool mayRetryOverHttp() const;
    void onFinished();
    void slot_idleTimeout();
    QString self() const;

    QString m_url; // the URL asked for now (http after a re-issue)
    QString m_originalUrl; // the URL the caller asked for: names the final file
    QString m_dirPath;
    QPointer<NetWorkReplyHolder> m_replyHolder;
    bool m_errorHandled = false;
    QFile m_file;
    QString m_filePath;
    QString m_finalPath;
    bool m_shouldAbort = false;
    bool m_startEmitted = false;
    qint64 m_contentLength = -1; // -1: not announced (chunked or close-delimited)
    qint64 m_bytesWritten = 0;
    QString m_contentEncoding;
    QString m_expectedMd5;
    qint64 m_expectedSize = -1;
    bool m_httpRetryAllowed = true;
    bool m_reissued = false;
    QTimer m_idleTimer;
};
