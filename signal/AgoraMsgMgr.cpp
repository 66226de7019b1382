#include "signal/AgoraMsgMgr.h"

#include "signal/AgoraIMChannelMgr.h"

#include <QDebug>

bool AgoraMsgMgr::sendChannelMsg(const QString &msgId)
{
    Q_UNUSED(msgId)
    // No signalling channel is ever joined in this program, so this is the only outcome.
    if (!AgoraIMChannelMgr::instance()->isInChannel()) {
        qCritical().noquote() << QStringLiteral("not in channel");
        return false;
    }
    return false;
}

bool AgoraMsgMgr::findPendingMsg(const QString &msgId, AgoraMsgRecord &out) const
{
    const auto it = m_pending.constFind(msgId);
    if (it == m_pending.constEnd())
        return false;
    out = *it;
    return true;
}

void AgoraMsgMgr::removePendingMsg(const QString &msgId)
{
    m_pending.remove(msgId);
}
