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
    // Follows the media engines' network state on the event bus and the RTM transport's link, and the class's
    // own link as its window hands it on (setClassLinkUp).
    explicit NetworkDisconnect(QWidget *parent = nullptr);
    ~NetworkDisconnect() override;

public slots:
    // The media engines' and RTM's state: the last of their reports counts.
    void slot_networkStatusChangeed(bool isConnected);
    // The link the class's messages travel on. Down, the class is cut off whatever the media say.
    void setClassLinkUp(bool up);

private:
    void updateVisible();

    bool m_mediaDown = false;
    bool m_classLinkDown = false;
    std::unique_ptr<Ui::NetworkDisconnect> ui;
};
