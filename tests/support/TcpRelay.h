// A loopback TCP relay for tests that must break a live connection without either end closing it.
#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

class QTcpSocket;

namespace pelto::test {

// Accepts on 127.0.0.1 (port 0) and forwards each connection to the target. Runs on the
// thread that owns it, so the test must spin the event loop (QSignalSpy::wait, QTRY_*).
class TcpRelay : public QObject
{
    Q_OBJECT

public:
    TcpRelay(const QHostAddress &targetHost, quint16 targetPort, QObject *parent = nullptr);
    ~TcpRelay() override;

    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    // Connections being relayed right now.
    int connectionCount() const { return m_pairs.size(); }
    // Aborts both sides of every relayed connection: each end sees its socket drop, as when a
    // network path breaks. New connections are still relayed afterwards.
    void cutAll();
    // While held, what the clients send stays in the relay (the broker's answers still reach them): a line whose
    // one direction stalls. cutAll() then drops what was held; letting go passes it on.
    void holdFromClients(bool held);

private:
    bool m_held = false;
    struct Pair
    {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> upstream;
    };

    void onNewConnection();
    void passOn(QTcpSocket *client, QTcpSocket *upstream);
    // One side closed or failed: the other side is closed after the bytes still in flight.
    void closePair(QTcpSocket *either);

    QTcpServer m_server;
    QHostAddress m_targetHost;
    quint16 m_targetPort;
    QList<Pair> m_pairs;
};

} // namespace pelto::test
