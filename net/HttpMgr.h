// The one object through which the program talks HTTP: builds every request and hands back its reply holder.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

#include <QMap>
#include <QNetworkAccessManager>
#include <QString>
#include <QVariant>

#include <memory>

class NetWorkReplyHolder;
class QNetworkRequest;
class QUrl;

// GUI thread only. Every request goes through one network access manager, so all of them share its
// cookie jar (the server's PHPSESSID session). Each request operation returns a new holder that the
// caller owns, or nullptr when no reply could be made.
class HttpMgr : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(HttpMgr)
public:
    // The time-out of a GET or POST whose caller names none: no REST call may wait for ever.
    static constexpr int kDefaultRestTimeoutMs = 15000;

    ~HttpMgr() override;

    // Installs the developer proxy of debugConfig.ini, if any, and fills the upload content types.
    void init() override;

    // GET and POST with timeoutMs <= 0 run under kDefaultRestTimeoutMs.
    // GET with params as the query. A URL with "?" is sent with the map as its whole query (when the
    // map is not empty) and without "source"; otherwise "source" is added when absent.
    NetWorkReplyHolder *get(const QString &url, QMap<QString, QString> &params, int timeoutMs);
    // Form-encoded POST; "source" is added when absent.
    NetWorkReplyHolder *post(const QString &url, QMap<QString, QString> &params, int timeoutMs);
    // The same POST for a call that changes state on the server (a cancel, an award, a record). Qt
    // sends a request again when a kept-alive connection closes before the answer; this one is never
    // sent twice: such a loss fails the request instead.
    NetWorkReplyHolder *postOnce(const QString &url, QMap<QString, QString> &params, int timeoutMs);
    // Multipart upload of one file and the params as fields; no time-out.
    NetWorkReplyHolder *upload(
        const QString &url, const QString &fileControlName, const QString &filePath, QMap<QString, QString> &params);
    // Download into dirPath (the download holder writes the file); a file already there is not fetched.
    NetWorkReplyHolder *download(const QString &url, const QString &dirPath);
    // Bytes from..to of url, resuming a partial file; nullptr when to < from.
    NetWorkReplyHolder *downloadWithContinue(
        const QString &url, quint64 from, quint64 to, const QString &ifRange, const QString &dirPath);
    // A fire-and-forget GET of the log service; carries no session cookie.
    void sendTrackGet(const QString &url);

    QString getPhpSessionId() const { return m_phpSessionId; }
    // Keeps the value of the last "PHPSESSID" cookie of the list (a QList<QNetworkCookie>).
    void savePhpSessionId(const QVariant &cookies);
    // After a restart of the student program, puts the session cookie kept in the user settings
    // back into the cookie jar, so the first request already carries it. Does nothing otherwise.
    void restoreSessionAfterRestart(bool isAppRestart);

    QString guessFileContentType(const QString &filePath) const;
    QNetworkAccessManager *networkAccessManager() { return &manager(); }

private:
    HttpMgr();
    QNetworkAccessManager &manager();
    void restorePhpSessionId();
    void prepareRequest(QNetworkRequest &request) const;
    NetWorkReplyHolder *postForm(const QString &url, QMap<QString, QString> &params, int timeoutMs, bool once);
    NetWorkReplyHolder *wrap(
        QNetworkReply *reply, int requestType, const QString &url, const QMap<QString, QString> &params, int timeoutMs);

    std::unique_ptr<QNetworkAccessManager> m_manager; // see manager()
    QMap<QString, QString> m_contentTypes;
    QString m_phpSessionId;
    QNetworkAccessManager *m_trackManager = nullptr; // child; made on the first tracking GET
};
