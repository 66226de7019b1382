// The older signalling wrapper's message manager. It keeps no pending message (nothing is sent over that
// SDK here), so a resend is always refused.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"
#include "signal/AgoraMsgRecord.h"

#include <QMap>
#include <QString>

class AgoraMsgMgr : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(AgoraMsgMgr)

public:
    // Resends a pending message on the joined signalling channel; false when there is none.
    bool sendChannelMsg(const QString &msgId);
    // Copies the pending record of msgId to out; false (out unchanged) when there is none.
    bool findPendingMsg(const QString &msgId, AgoraMsgRecord &out) const;
    void removePendingMsg(const QString &msgId);

private:
    AgoraMsgMgr() = default;

    QMap<QString, AgoraMsgRecord> m_pending;
};
