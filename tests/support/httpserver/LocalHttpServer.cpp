/*
 * Runs an HTTP server on the loopback address that plays prepared answers, driven by Qt signals.
 * Received bytes pass the limits into a buffer kept for each connection; processBuffer cuts whole
 * requests from it, records and announces them, asks the path's handler or the fallback, and has
 * sendAnswer play the result. m_connections is the shared state: a socket no longer in it gets no
 * more requests served, and a busy entry holds back the requests behind the current one. Limits,
 * handlers and test slots can remove entries, so look a socket up again after calling them.
 */
#include "tests/support/httpserver/LocalHttpServer.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {

// A request head larger than this is not from a sane client; the connection is closed.
constexpr int kMaxHeadSize = 64 * 1024;
// Checked against the announced Content-Length, before the server waits for the body.
constexpr qint64 kMaxBodySize = 64 * 1024 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 416:
        return "Range Not Satisfiable";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

bool hasHeader(const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &name)
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

LocalHttpServer::LocalHttpServer(QObject *parent)
    : QTcpServer(parent)
{
    m_fallback = [](const HttpRecordedRequest &) { return HttpCannedAnswer::text("not found", 404); };
    // Port 0 lets the system pick a free port, which baseUrl() then reports, so servers running at
    // the same time do not collide.
    startListening(0);
}

LocalHttpServer::LocalHttpServer(const QSslCertificate &certificate, const QSslKey &key, QObject *parent)
    : QTcpServer(parent)
    , m_certificate(certificate)
    , m_key(key)
{
    m_fallback = [](const HttpRecordedRequest &) { return HttpCannedAnswer::text("not found", 404); };
    startListening(0);
}

LocalHttpServer::~LocalHttpServer()
{
    // Ends the connections while the members their lambdas use still exist.
    closeConnections();
    close();
}

bool LocalHttpServer::listenOn(quint16 port)
{
    // QTcpServer refuses to listen twice, so the old port is given up first. Connections already
    // accepted stay open.
    close();
    return startListening(port);
}

bool LocalHttpServer::startListening(quint16 port)
{
    return listen(QHostAddress::LocalHost, port);
}

QString LocalHttpServer::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(isTls() ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(serverPort());
}

QString LocalHttpServer::url(const QString &pathAndQuery) const
{
    return baseUrl() + pathAndQuery;
}

void LocalHttpServer::reply(const QString &path, const QByteArray &body, int status)
{
    reply(path, HttpCannedAnswer::json(body, status));
}

void LocalHttpServer::reply(const QString &path, const HttpCannedAnswer &answer)
{
    // Replaces an earlier entry for the path. The key has to be the decoded path without a query,
    // as answerFor looks it up.
    m_handlers.insert(path, [answer](const HttpRecordedRequest &) { return answer; });
}

void LocalHttpServer::route(const QString &path, Handler handler)
{
    m_handlers.insert(path, std::move(handler));
}

void LocalHttpServer::setFallback(Handler handler)
{
    m_fallback = std::move(handler);
}

void LocalHttpServer::clearAnswers()
{
    // Only the entries by path go; a handler given to setFallback stays.
    m_handlers.clear();
}

QList<HttpRecordedRequest> LocalHttpServer::requests(const QString &path) const
{
    QList<HttpRecordedRequest> found;
    for (const auto &r : m_requests) {
        if (r.path == path)
            found.append(r);
    }
    return found;
}

HttpRecordedRequest LocalHttpServer::lastRequest() const
{
    return m_requests.isEmpty() ? HttpRecordedRequest() : m_requests.last();
}

// Count is the total recorded so far, not the number still to come: with two requests in the list,
// waiting for one more takes 3. The nested event loop lets this server go on serving in the same
// thread.
bool LocalHttpServer::waitForRequests(int count, int timeoutMs)
{
    if (m_requests.size() >= count)
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &LocalHttpServer::requestReceived, &loop, [&] {
        if (m_requests.size() >= count)
            loop.quit();
    });
    timer.start(timeoutMs);
    loop.exec();
    // The loop also ends on the timeout, so the total decides the result.
    return m_requests.size() >= count;
}

void LocalHttpServer::closeConnections()
{
    // The keys are copied and the map emptied before any socket is aborted, because abort() can
    // emit disconnected, whose slot changes the same map.
    const auto sockets = m_connections.keys();
    m_connections.clear();
    for (QTcpSocket *socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        // Not deleted directly, since this may run from a handler or slot called within one of the
        // socket's own signals.
        socket->deleteLater();
    }
}

void LocalHttpServer::incomingConnection(qintptr socketDescriptor)
{
    if (!isTls()) {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(socketDescriptor)) {
            delete socket;
            return;
        }
        adopt(socket);
        return;
    }

    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    socket->setLocalCertificate(m_certificate);
    socket->setPrivateKey(m_key);
    // Clients are not asked for a certificate of their own.
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    socket->setProtocol(QSsl::TlsV1_2OrLater);
    if (m_limits.handshakeTimeoutMs > 0) {
        // The socket is the timer's context, so the call is dropped if the socket is deleted
        // first.
        QTimer::singleShot(m_limits.handshakeTimeoutMs, socket, [this, socket] {
            if (!socket->isEncrypted())
                dropConnection(socket, "no TLS handshake in time");
        });
    }
    connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError) {
        // The property makes a socket count once, even if it reports several errors before it is
        // encrypted.
        if (!socket->isEncrypted() && !socket->property("handshakeCounted").toBool()) {
            socket->setProperty("handshakeCounted", true);
            ++m_failedHandshakes;
            emit handshakeFailed();
        }
    });
    // The entry and the slots have to be in place before the handshake starts, as its result
    // arrives through the socket's signals.
    adopt(socket);
    socket->startServerEncryption();
}

void LocalHttpServer::adopt(QTcpSocket *socket)
{
    m_connections.insert(socket, Connection());
    applyLimits(socket);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        auto it = m_connections.find(socket);
        if (it == m_connections.end())
            return;
        // Any received bytes count as activity, even when they do not complete a request.
        touch(socket);
        const QByteArray data = socket->readAll();
        if (!mayHold(socket, data.size()))
            return;
        // Looked up afresh because mayHold may have removed other entries, after which the
        // iterator above can no longer be used.
        Connection &connection = m_connections[socket];
        connection.buffer.append(data);
        // Starts with the first bytes of an unfinished head and is not restarted by later ones, so
        // the limit covers the whole head however slowly it trickles in. takeRequest stops it.
        if (connection.headTimer && !connection.headTimer->isActive() && !connection.buffer.isEmpty()
            && !connection.buffer.contains("\r\n\r\n"))
            connection.headTimer->start(m_limits.headTimeoutMs);
        processBuffer(socket);
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        // With the entry gone, a delayed answer that comes due later finds no connection and is
        // not sent.
        m_connections.remove(socket);
        socket->deleteLater();
    });
}

void LocalHttpServer::applyLimits(QTcpSocket *socket)
{
    if (m_limits.maxHeldBytes > 0 || m_limits.maxConnectionBytes > 0)
        socket->setReadBufferSize(64 * 1024); // Qt's own buffer stays small; ours is counted
    if (m_limits.headTimeoutMs > 0) {
        // Both timers are children of the socket, so the pointers kept in the entry stay valid as
        // long as the socket lives.
        auto *headTimer = new QTimer(socket);
        headTimer->setSingleShot(true);
        connect(headTimer, &QTimer::timeout, this, [this, socket] { dropConnection(socket, "request head too slow"); });
        m_connections[socket].headTimer = headTimer;
    }
    if (m_limits.idleTimeoutMs <= 0)
        return;
    auto *timer = new QTimer(socket);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, socket] {
        const auto it = m_connections.constFind(socket);
        if (it == m_connections.constEnd())
            return;
        // A connection waiting for its delayed answer is not idle.
        if (it->busy)
            touch(socket);
        else
            dropConnection(socket, "idle");
    });
    m_connections[socket].idleTimer = timer;
    // A large answer the client is still taking in keeps the connection alive.
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { touch(socket); });
    timer->start(m_limits.idleTimeoutMs);
}

// Restarts the idle countdown; does nothing for a removed connection or when no idle limit is set.
void LocalHttpServer::touch(QTcpSocket *socket)
{
    const auto it = m_connections.constFind(socket);
    if (it != m_connections.constEnd() && it->idleTimer)
        it->idleTimer->start(m_limits.idleTimeoutMs);
}

// Decides whether bytes just read may be added to the buffer. The connection's own limit comes
// first, then the total over all connections, for which the largest holder is closed until the
// rest fits. With a total of 100, A holding 60 and B holding 20 and adding 30, the sum is 110: A
// goes, 50 remain and B may go on.
bool LocalHttpServer::mayHold(QTcpSocket *socket, qint64 bytes)
{
    const qint64 own = m_connections.value(socket).buffer.size() + bytes;
    if (m_limits.maxConnectionBytes > 0 && own > m_limits.maxConnectionBytes) {
        dropConnection(socket, "too many request bytes on one connection");
        return false;
    }
    if (m_limits.maxHeldBytes <= 0)
        return true;
    for (;;) {
        qint64 held = bytes;
        QTcpSocket *largest = socket;
        qint64 largestBytes = own;
        for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
            held += it->buffer.size();
            // Strictly greater, so on a tie the connection that is asking is the one closed.
            if (it.key() != socket && it->buffer.size() > largestBytes) {
                largest = it.key();
                largestBytes = it->buffer.size();
            }
        }
        if (held <= m_limits.maxHeldBytes)
            return true;
        // Each pass that continues has removed one other connection, so the loop ends at the
        // latest when only this socket is left.
        dropConnection(largest, "too many request bytes held");
        if (largest == socket)
            return false;
    }
}

void LocalHttpServer::dropConnection(QTcpSocket *socket, const char *why)
{
    // Lets a timer fire late, or a limit hit twice, without effect.
    if (!m_connections.contains(socket))
        return;
    qInfo("closing a connection from port %u: %s", unsigned(socket->peerPort()), why);
    // The entry and the signals go before abort(), so the disconnected slot does not run for a
    // connection already dealt with.
    m_connections.remove(socket);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

// Loops because one read may bring several requests, which are answered in order. A busy
// connection stops the loop; the delayed or paced answer that set the flag calls this again when
// it is done.
void LocalHttpServer::processBuffer(QTcpSocket *socket)
{
    for (;;) {
        auto it = m_connections.find(socket);
        if (it == m_connections.end() || it->busy)
            return;
        HttpRecordedRequest request;
        bool malformed = false;
        if (!takeRequest(socket, request, malformed)) {
            if (malformed) {
                // After a malformed request the start of the next one is unknown, so the
                // connection closes behind the 400.
                sendAnswer(socket, HttpCannedAnswer::text("bad request", 400), true);
                m_connections.remove(socket);
            }
            return;
        }
        request.isTls = isTls();
        request.peerAddress = socket->peerAddress();
        // Recorded before the signal, because waitForRequests checks the list's size in its slot.
        if (m_recordRequests)
            m_requests.append(request);
        emit requestReceived(request);

        // The handler or a test slot may have closed everything meanwhile.
        it = m_connections.find(socket);
        if (it == m_connections.end())
            return;
        const HttpCannedAnswer answer = answerFor(request);
        const bool closeAfter = request.header("Connection").compare("close", Qt::CaseInsensitive) == 0;
        if (answer.kind == HttpCannedAnswer::Kind::Hang) {
            // Nothing clears this flag again: later requests stay in the buffer, and the idle
            // timer keeps renewing itself instead of closing the connection.
            it->busy = true;
            return;
        }
        if (answer.delayMs <= 0) {
            sendAnswer(socket, answer, closeAfter);
            continue;
        }
        it->busy = true;
        // The socket may be deleted before the delay is over; the guard then turns null.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(answer.delayMs, this, [this, guard, answer, closeAfter] {
            if (!guard || !m_connections.contains(guard.data()))
                return;
            // Cleared before sending, as a Stall or paced answer sets the flag again for its own
            // time.
            m_connections[guard.data()].busy = false;
            sendAnswer(guard.data(), answer, closeAfter);
            // Sending may have ended the connection; otherwise requests that arrived during the
            // delay are taken up now.
            if (guard && m_connections.contains(guard.data()))
                processBuffer(guard.data());
        });
        return;
    }
}

// Takes one complete request off the front of the buffer. False without malformed means that bytes
// are still missing: the buffer is left as it is and parsed again from the start when more arrive,
// so the caller passes a new request object each time.
bool LocalHttpServer::takeRequest(QTcpSocket *socket, HttpRecordedRequest &request, bool &malformed)
{
    QByteArray &buffer = m_connections[socket].buffer;
    // A request starts with a method name; anything else (a TLS hello on a plain port) is refused at once.
    if (!buffer.isEmpty() && !(buffer.at(0) >= 'A' && buffer.at(0) <= 'Z')) {
        malformed = true;
        return false;
    }
    const int headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        malformed = buffer.size() > kMaxHeadSize;
        return false;
    }
    // The head is complete, so its time limit must not run on while the body is still arriving.
    if (QTimer *headTimer = m_connections[socket].headTimer)
        headTimer->stop();
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3) {
        malformed = true;
        return false;
    }
    request.method = requestLine.at(0);
    request.target = requestLine.at(1);
    request.version = requestLine.at(2);
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        // Refuses a line without a colon as well as one with an empty name.
        if (colon <= 0) {
            malformed = true;
            return false;
        }
        request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    // A chunked body is not read: taken as empty, its chunks would pass for the next request.
    if (!request.header("Transfer-Encoding").isEmpty()) {
        malformed = true;
        return false;
    }
    bool ok = true;
    const QByteArray lengthText = request.header("Content-Length");
    // Without Content-Length the body counts as empty, and the next request starts right after the
    // blank line.
    const qint64 length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&ok);
    if (!ok || length < 0 || length > kMaxBodySize) {
        malformed = true;
        return false;
    }
    // With the head ending at 100 and a length of 20, 124 bytes are needed, four of them for the
    // blank line.
    if (buffer.size() < headEnd + 4 + length)
        return false;
    request.body = buffer.mid(headEnd + 4, int(length));
    // What remains is the start of the next request, if the client has already sent it.
    buffer.remove(0, headEnd + 4 + int(length));

    // Origin form "/p?q", or absolute form "http://host/p?q" when the client takes us for a proxy.
    QByteArray pathAndQuery = request.target;
    if (!pathAndQuery.startsWith('/')) {
        const QUrl absolute = QUrl::fromEncoded(request.target);
        pathAndQuery = absolute.path(QUrl::FullyEncoded).toLatin1();
        if (absolute.hasQuery())
            pathAndQuery += '?' + absolute.query(QUrl::FullyEncoded).toLatin1();
    }
    // Split before decoding, so an encoded %3F stays part of the path. The query stays encoded
    // until queryItems() splits it.
    const int mark = pathAndQuery.indexOf('?');
    request.path = QUrl::fromPercentEncoding(mark < 0 ? pathAndQuery : pathAndQuery.left(mark));
    request.query = mark < 0 ? QString() : QString::fromLatin1(pathAndQuery.mid(mark + 1));
    request.decodeBody();
    return true;
}

HttpCannedAnswer LocalHttpServer::answerFor(const HttpRecordedRequest &request) const
{
    // The path has to match exactly; there are no prefixes or patterns.
    const auto it = m_handlers.constFind(request.path);
    if (it != m_handlers.constEnd())
        return (*it)(request);
    return m_fallback(request);
}

void LocalHttpServer::sendAnswer(QTcpSocket *socket, const HttpCannedAnswer &answer, bool closeAfter)
{
    switch (answer.kind) {
    case HttpCannedAnswer::Kind::Drop:
        // Here and in the other closing branches the entry goes first, so bytes that still arrive
        // are ignored. disconnectFromHost() sends what is already written before closing, and the
        // disconnected slot then deletes the socket.
        m_connections.remove(socket);
        socket->disconnectFromHost();
        return;
    case HttpCannedAnswer::Kind::Garbage:
        m_connections.remove(socket);
        socket->write("\x01\x02 this is not an answer \xff\xfe\r\n\r\n\r\n");
        socket->disconnectFromHost();
        return;
    case HttpCannedAnswer::Kind::Hang:
        return;
    case HttpCannedAnswer::Kind::Chunked:
        sendChunked(socket, answer, closeAfter);
        return;
    case HttpCannedAnswer::Kind::Normal:
    case HttpCannedAnswer::Kind::Truncate:
    case HttpCannedAnswer::Kind::Stall:
        break;
    }

    QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + ' '
        + (answer.reason.isEmpty() ? reasonPhrase(answer.status) : answer.reason) + "\r\n";
    for (const auto &h : answer.headers)
        out += h.first + ": " + h.second + "\r\n";
    // A length given among the answer's own headers is kept, so a test can announce one that
    // differs from the body.
    if (!hasHeader(answer.headers, "Content-Length") && !hasHeader(answer.headers, "Transfer-Encoding"))
        out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    const bool close = closeAfter || answer.kind == HttpCannedAnswer::Kind::Truncate;
    if (close)
        out += "Connection: close\r\n";
    out += "\r\n";
    if (answer.kind == HttpCannedAnswer::Kind::Normal && answer.bytesPerSecond > 0 && !answer.body.isEmpty()) {
        socket->write(out);
        touch(socket);
        // Only the body is paced; the head has already been written at once.
        sendPaced(socket, answer.body, answer.bytesPerSecond, close);
        return;
    }
    // The head above announced the full length: a body of 1001 bytes is announced as 1001, but
    // only 500 are sent.
    const bool partial
        = answer.kind == HttpCannedAnswer::Kind::Truncate || answer.kind == HttpCannedAnswer::Kind::Stall;
    out += partial ? answer.body.left(answer.body.size() / 2) : answer.body;
    socket->write(out);
    touch(socket);
    if (answer.kind == HttpCannedAnswer::Kind::Stall) {
        // The connection stays open and silent; further requests on it are not answered.
        auto it = m_connections.find(socket);
        if (it != m_connections.end())
            it->busy = true;
        return;
    }
    if (close) {
        m_connections.remove(socket);
        socket->disconnectFromHost();
    }
}

void LocalHttpServer::sendPaced(QTcpSocket *socket, const QByteArray &body, int bytesPerSecond, bool closeAfter)
{
    constexpr int kTickMs = 100;
    // 50000 bytes per second make slices of 5000. A rate of 5 would give 0, which would never
    // finish, so it is raised to 1. The 64-bit product keeps high rates from overflowing.
    const int slice = std::max(1, int(qint64(bytesPerSecond) * kTickMs / 1000));
    // Further requests on the connection wait until the body is out.
    m_connections[socket].busy = true;
    auto *timer = new QTimer(socket);
    // Captured values are constant inside the lambda, so the position that moves from tick to tick
    // is kept behind a pointer.
    auto offset = std::make_shared<int>(0);
    // Timer and context both belong to the socket, so sending stops when the socket is deleted.
    connect(timer, &QTimer::timeout, socket, [this, socket, timer, body, slice, offset, closeAfter] {
        // The last slice is whatever is left: 2500 bytes in slices of 1000 go out as 1000, 1000
        // and 500.
        socket->write(body.mid(*offset, slice));
        *offset += slice;
        touch(socket);
        if (*offset < body.size())
            return;
        timer->stop();
        // Deleted later because this code runs inside the timer's own signal.
        timer->deleteLater();
        if (closeAfter) {
            m_connections.remove(socket);
            socket->disconnectFromHost();
            return;
        }
        auto it = m_connections.find(socket);
        if (it != m_connections.end()) {
            // Requests that came in while the body was going out are answered now.
            it->busy = false;
            processBuffer(socket);
        }
    });
    timer->start(kTickMs);
}

// Writes the whole chunked answer at once; bytesPerSecond has no effect on this kind.
void LocalHttpServer::sendChunked(QTcpSocket *socket, const HttpCannedAnswer &answer, bool closeAfter)
{
    constexpr int kChunkSize = 1000;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + ' '
        + (answer.reason.isEmpty() ? reasonPhrase(answer.status) : answer.reason) + "\r\n";
    for (const auto &h : answer.headers)
        out += h.first + ": " + h.second + "\r\n";
    out += "Transfer-Encoding: chunked\r\n";
    if (closeAfter)
        out += "Connection: close\r\n";
    out += "\r\n";
    for (int at = 0; at < answer.body.size(); at += kChunkSize) {
        const QByteArray chunk = answer.body.mid(at, kChunkSize);
        // Chunk sizes are hexadecimal: a body of 2500 bytes gives chunks headed 3e8, 3e8 and 1f4.
        out += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    }
    // The chunk of size zero marks the end of the body; for an empty body it is the only one.
    out += "0\r\n\r\n";
    socket->write(out);
    if (closeAfter) {
        m_connections.remove(socket);
        socket->disconnectFromHost();
    }
}
