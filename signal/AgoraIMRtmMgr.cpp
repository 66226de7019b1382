#include "signal/AgoraIMRtmMgr.h"

#include <QDebug>

void AgoraIMRtmMgr::init(const QString &logFilePath)
{
    m_logFilePath = logFilePath;
    qInfo().noquote() << "AgoraIMRtmMgr init, log file:" << logFilePath;
}

QString AgoraIMRtmMgr::sdkVersion() const
{
    return QStringLiteral("unavailable");
}

void AgoraIMRtmMgr::sendChannelMessage(const QString &text)
{
    // No service and so no joined channel: nothing to send on.
    Q_UNUSED(text)
}

void AgoraIMRtmMgr::sendPeerMessage(const QString &peerId, const QString &text)
{
    Q_UNUSED(peerId)
    Q_UNUSED(text)
}
