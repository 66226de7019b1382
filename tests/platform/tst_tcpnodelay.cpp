// Nagle's delay turned off on the process's connections to one port: the sockets to that port change,
// sockets to another port and listening sockets do not, and a socket already set is not counted again.
#include "platform/os/TcpNoDelay.h"
#include "tests/support/TestMain.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

bool noDelay(const QTcpSocket &socket)
{
    int on = 0;
    socklen_t length = sizeof(on);
    ::getsockopt(int(socket.socketDescriptor()), IPPROTO_TCP, TCP_NODELAY, &on, &length);
    return on != 0;
}

bool connectTo(QTcpSocket &socket, const QTcpServer &server)
{
    socket.connectToHost(QHostAddress::LocalHost, server.serverPort());
    return socket.waitForConnected(3000);
}

} // namespace

class TestTcpNoDelay : public QObject
{
    Q_OBJECT

private slots:
    void onlyConnectionsToThePortChange();
};

void TestTcpNoDelay::onlyConnectionsToThePortChange()
{
    QTcpServer broker;
    QTcpServer other;
    QVERIFY(broker.listen(QHostAddress::LocalHost, 0));
    QVERIFY(other.listen(QHostAddress::LocalHost, 0));
    QTcpSocket first;
    QTcpSocket second;
    QTcpSocket elsewhere;
    QVERIFY(connectTo(first, broker));
    QVERIFY(connectTo(second, broker));
    QVERIFY(connectTo(elsewhere, other));
    QVERIFY(!noDelay(first));
    QVERIFY(!noDelay(elsewhere));

    QCOMPARE(platform::setNoDelayOnConnectionsTo(broker.serverPort()), 2);
    QVERIFY(noDelay(first));
    QVERIFY(noDelay(second));
    QVERIFY(!noDelay(elsewhere));
    // Already set: nothing left to change.
    QCOMPARE(platform::setNoDelayOnConnectionsTo(broker.serverPort()), 0);
    // A port nothing is connected to (the listening sockets are not connections).
    QTcpServer idle;
    QVERIFY(idle.listen(QHostAddress::LocalHost, 0));
    QCOMPARE(platform::setNoDelayOnConnectionsTo(idle.serverPort()), 0);
}

PELTO_QTEST_GUILESS_MAIN(TestTcpNoDelay)
#include "tst_tcpnodelay.moc"
