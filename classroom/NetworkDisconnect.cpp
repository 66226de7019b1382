/*
 * Shows or hides itself from two flags, one for media and RTM reports and one for the class link.
 * Each slot updates its own flag and updateVisible combines them, so a recovered media link can't
 * hide the banner while the class link is still down.
 */
#include "classroom/NetworkDisconnect.h"

#include "rtc/SDKEventsBus.h"
#include "signal/AgoraIMRtmMgr.h"
#include "ui_NetworkDisconnect.h"

#include <QDebug>

NetworkDisconnect::NetworkDisconnect(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::NetworkDisconnect>())
{
    ui->setupUi(this);
    // Nothing has been reported down yet.
    hide();
    connect(SDKEventsBus::instance(), &SDKEventsBus::signal_onNetworkStateChanged, this,
        &NetworkDisconnect::slot_networkStatusChangeed);
    connect(AgoraIMRtmMgr::instance(), &AgoraIMRtmMgr::signal_networkStatusChanged, this,
        &NetworkDisconnect::slot_networkStatusChangeed);
}

NetworkDisconnect::~NetworkDisconnect() = default;

void NetworkDisconnect::slot_networkStatusChangeed(bool isConnected)
{
    qInfo() << "notBad:" << isConnected;
    m_mediaDown = !isConnected;
    updateVisible();
}

void NetworkDisconnect::setClassLinkUp(bool up)
{
    m_classLinkDown = !up;
    updateVisible();
}

void NetworkDisconnect::updateVisible()
{
    const bool down = m_mediaDown || m_classLinkDown;
    setVisible(down);
    // Brings the banner above sibling widgets that would cover it.
    if (down)
        raise();
}
