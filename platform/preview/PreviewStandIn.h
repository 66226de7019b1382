// Stand-in for the outside H5 preview program: listens on loopback, opens one viewer per connection and
// keeps running when the viewers close.
#pragma once

#include <QObject>
#include <QTcpServer>

class PreviewViewer;

class PreviewStandIn : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = 6969;

    explicit PreviewStandIn(QObject *parent = nullptr);

    // 127.0.0.1 only; port 0 picks a free one.
    bool listen(quint16 port);
    quint16 port() const;

signals:
    void signal_viewerOpened(PreviewViewer *viewer);

private:
    void slot_newConnection();

    QTcpServer m_server;
};
