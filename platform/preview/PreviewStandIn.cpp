/*
 * Turns each loopback connection into a PreviewViewer and announces it by signal. The slot is
 * connected in the constructor, before listen can bring in a client.
 */
#include "platform/preview/PreviewStandIn.h"

#include "platform/preview/PreviewViewer.h"

#include <QTcpSocket>

PreviewStandIn::PreviewStandIn(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &PreviewStandIn::slot_newConnection);
}

bool PreviewStandIn::listen(quint16 port)
{
    return m_server.listen(QHostAddress(QHostAddress::LocalHost), port);
}

quint16 PreviewStandIn::port() const
{
    return m_server.serverPort();
}

void PreviewStandIn::slot_newConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // The window appears once the URL has come; a connection closed first takes its viewer along.
        auto *viewer = new PreviewViewer(socket);
        connect(socket, &QTcpSocket::disconnected, viewer, [viewer] {
            if (!viewer->isVisible())
                viewer->deleteLater();
        });
        // The viewer may delete itself later, so receivers must not rely on a bare pointer.
        emit signal_viewerOpened(viewer);
    }
}
