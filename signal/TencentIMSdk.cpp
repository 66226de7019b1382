#include "signal/TencentIMSdk.h"

#include <QDebug>

void TencentIMSdk::init(const QString &folder)
{
    m_folder = folder;
    qInfo().noquote() << "TencentIMSdk init, folder:" << folder;
}

void TencentIMSdk::sendChannelMessage(const QString &text, const QString &extra)
{
    Q_UNUSED(text)
    Q_UNUSED(extra)
    qCritical().noquote() << QStringLiteral("Send message but not login.");
}

void TencentIMSdk::sendC2CMessage(const QString &text, const QString &peerId, int conversationType, const QString &work)
{
    Q_UNUSED(text)
    Q_UNUSED(peerId)
    Q_UNUSED(conversationType)
    Q_UNUSED(work)
    qCritical().noquote() << QStringLiteral("Send message but not login.");
}
