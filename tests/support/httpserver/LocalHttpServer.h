// A small HTTP/1.1 server on the loopback interface: scripted answers per path, a record of every request.
#pragma once

#include "tests/support/httpserver/HttpCannedAnswer.h"
#include "tests/support/httpserver/HttpRecordedRequest.h"

#include <QHash>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

#include <functional>

class QTcpSocket;
class QTimer;

// Limits for a server that stays up for a long time; each is off at 0, as tests want by default.
struct HttpConnectionLimits
{
    int idleTimeoutMs = 0; // a connection with no request coming in or answer going out is closed
    int handshakeTimeoutMs = 0; // a TLS connection not encrypted by then is closed
    qint64 maxHeldBytes = 0; // request bytes held across all connections; over it the largest holder is closed
    qint64 maxConnectionBytes = 0; // request bytes one connection may hold; a connection over it is closed
    int headTimeoutMs = 0; // a request whose head is not complete this long after its first byte is closed
};

// Plain or TLS; listens on 127.0.0.1 only, on a free port unless told otherwise. Answers are given per
// path (the path without its query); a path without an answer gets the fallback (404 by default).
// Everything runs on the thread that owns the server, so a test and its client share one event loop.
class LocalHttpServer : public QTcpServer
{
    Q_OBJECT
public:
    using Handler = std::function<HttpCannedAnswer(const HttpRecordedRequest &)>;

    // Plain HTTP on a free port.
    explicit LocalHttpServer(QObject *parent = nullptr);
    // HTTPS on a free port with this certificate and key.
    LocalHttpServer(const QSslCertificate &certificate, const QSslKey &key, QObject *parent = nullptr);
    ~LocalHttpServer() override;

    // Listens again on the given port (0: a free one); false when it is taken.
    bool listenOn(quint16 port);

    bool isTls() const { return !m_certificate.isNull(); }
    quint16 port() const { return serverPort(); }
    // "http://127.0.0.1:<port>" or "https://…", without a trailing "/".
    QString baseUrl() const;
    // baseUrl() followed by the path (and query) given.
    QString url(const QString &pathAndQuery) const;

    void reply(const QString &path, const QByteArray &body, int status = 200);
    void reply(const QString &path, const HttpCannedAnswer &answer);
    void route(const QString &path, Handler handler);
    void setFallback(Handler handler);
    void clearAnswers();

    QList<HttpRecordedRequest> requests() const { return m_requests; }
    QList<HttpRecordedRequest> requests(const QString &path) const;
    int requestCount() const { return m_requests.size(); }
    HttpRecordedRequest lastRequest() const;
    void clearRequests() { m_requests.clear(); }
    // A long-running server keeps no record (requestReceived is still emitted); on by default.
    void setRecordRequests(bool record) { m_recordRequests = record; }
    // Runs the event loop until count requests in all have arrived, or the time is up.
    bool waitForRequests(int count, int timeoutMs = 5000);

    // TLS connections that ended before the handshake completed (for example a refused certificate).
    int failedHandshakes() const { return m_failedHandshakes; }
    // Closes every open connection at once (the server keeps listening).
    void closeConnections();

    void setConnectionLimits(const HttpConnectionLimits &limits) { m_limits = limits; }

signals:
    void requestReceived(const HttpRecordedRequest &request);
    void handshakeFailed();

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    struct Connection
    {
        QByteArray buffer;
        bool busy = false; // an answer is pending; further requests wait
        QTimer *idleTimer = nullptr; // with an idle limit; a child of the socket
        QTimer *headTimer = nullptr; // with a head limit; runs while a request head is coming in
    };

    bool startListening(quint16 port);
    void adopt(QTcpSocket *socket);
    void processBuffer(QTcpSocket *socket);
    bool takeRequest(QTcpSocket *socket, HttpRecordedRequest &request, bool &malformed);
    HttpCannedAnswer answerFor(const HttpRecordedRequest &request) const;
    void sendAnswer(QTcpSocket *socket, const HttpCannedAnswer &answer, bool closeAfter);
    void applyLimits(QTcpSocket *socket);
    void touch(QTcpSocket *socket);
    // False (and the connection closed) when adding bytes would pass its own cap, or the cap on all
    // held bytes while it holds the most; a larger holder is closed instead, so one slow upload
    // cannot starve the other connections.
    bool mayHold(QTcpSocket *socket, qint64 bytes);
    void dropConnection(QTcpSocket *socket, const char *why);
    void sendChunked(QTcpSocket *socket, const HttpCannedAnswer &answer, bool closeAfter);
    void sendPaced(QTcpSocket *socket, const QByteArray &body, int bytesPerSecond, bool closeAfter);

    QSslCertificate m_certificate;
    QSslKey m_key;
    QHash<QString, Handler> m_handlers;
    Handler m_fallback;
    QList<HttpRecordedRequest> m_requests;
    QHash<QTcpSocket *, Connection> m_connections;
    int m_failedHandshakes = 0;
    bool m_recordRequests = true;
    HttpConnectionLimits m_limits;
};
