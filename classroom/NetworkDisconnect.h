// The red banner the class window shows while the network is down.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class NetworkDisconnect;
}

class NetworkDisconnect : public QWidget
{
    Q_OBJECT
public:
    // Follows the media engines' network state on the event bus and the RTM transport's link.
    explicit NetworkDisconnect(QWidget *parent = nullptr);
    ~NetworkDisconnect() override;

public slots:
    // Visible exactly while the last report was false.
    void slot_networkStatusChangeed(bool isConnected);

private:
    std::unique_ptr<Ui::NetworkDisconnect> ui;
};
