/*
 * Pairs each accepted client socket with a new socket to the target and copies bytes both ways.
 * onNewConnection wires the signals, and passOn carries the clients' bytes unless they are held.
 * closePair ends one pair in an orderly way, while cutAll aborts them all; both take the pair out
 * of m_pairs before they touch its sockets.
 */
#include "tests/support/TcpRelay.h"

#include <QTcpSocket>

namespace pelto::test {

TcpRelay::TcpRelay(const QHostAddress &targetHost, quint16 targetPort, QObject *parent)
    : QObject(parent)
    , m_targetHost(targetHost)
    , m_targetPort(targetPort)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TcpRelay::onNewConnection);
}

TcpRelay::~TcpRelay()
{
    cutAll();
}

bool TcpRelay::listen()
{
    // Port 0 lets the system choose a free port, so port() is useful only after this succeeds.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

void TcpRelay::onNewConnection()
{
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        client->setParent(this);
        auto *upstream = new QTcpSocket(this);
        m_pairs.append(Pair {client, upstream});
        // Bytes from the client wait in its buffer until the upstream side is connected.
        connect(upstream, &QTcpSocket::connected, this, [this, client, upstream] { passOn(client, upstream); });
        connect(client, &QTcpSocket::readyRead, this, [this, client, upstream] { passOn(client, upstream); });
        connect(upstream, &QTcpSocket::readyRead, this, [client, upstream] { client->write(upstream->readAll()); });
        connect(client, &QTcpSocket::disconnected, this, [this, client] { closePair(client); });
        connect(upstream, &QTcpSocket::disconnected, this, [this, upstream] { closePair(upstream); });
        // A connection attempt that is refused emits no disconnected signal; without this line the
        // client would stay open with nothing behind it.
        connect(upstream, &QTcpSocket::errorOccurred, this, [this, upstream] { closePair(upstream); });
        upstream->connectToHost(m_targetHost, m_targetPort);
    }
}

void TcpRelay::passOn(QTcpSocket *client, QTcpSocket *upstream)
{
    // Bytes not taken now stay in the client socket's buffer. A later call, from readyRead,
    // connected or the end of a hold, takes the whole backlog at once.
    if (!m_held && upstream->state() == QAbstractSocket::ConnectedState)
        upstream->write(client->readAll());
}

void TcpRelay::holdFromClients(bool held)
{
    m_held = held;
    if (held)
        return;
    for (const Pair &pair : qAsConst(m_pairs)) {
        if (pair.client && pair.upstream)
            passOn(pair.client, pair.upstream);
    }
}

void TcpRelay::closePair(QTcpSocket *either)
{
    for (int i = 0; i < m_pairs.size(); ++i) {
        const Pair pair = m_pairs.at(i);
        if (pair.client != either && pair.upstream != either)
            continue;
        m_pairs.removeAt(i);
        QTcpSocket *other = pair.client == either ? pair.upstream.data() : pair.client.data();
        either->disconnect(this);
        // Deletion is put off because this runs inside a signal of the same socket, and its last
        // bytes are still read below.
        either->deleteLater();
        if (other) {
            // An orderly close on one side is passed on after its last bytes (a DISCONNECT
            // packet, say), so only cutAll() breaks a connection abruptly.
            other->disconnect(this);
            if (other->state() == QAbstractSocket::ConnectedState)
                other->write(either->readAll());
            // disconnectFromHost first sends what is waiting to be written, so the socket is
            // deleted when it reports disconnected and not here.
            connect(other, &QTcpSocket::disconnected, other, &QObject::deleteLater);
            other->disconnectFromHost();
        }
        return;
    }
}

void TcpRelay::cutAll()
{
    while (!m_pairs.isEmpty()) {
        const Pair pair = m_pairs.takeLast();
        for (QTcpSocket *socket : {pair.client.data(), pair.upstream.data()}) {
            if (!socket)
                continue;
            // abort() can emit disconnected at once, which would call closePair from inside this
            // loop.
            socket->disconnect(this);
            socket->abort();
            socket->deleteLater();
        }
    }
}

} // namespace pelto::test
