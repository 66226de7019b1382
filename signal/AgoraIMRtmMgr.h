// The RTM signalling transport; the vendor service is not on this platform, so it stays idle.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

#include <QString>

class AgoraIMRtmMgr : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(AgoraIMRtmMgr)
public:
    using SingletonMgrBase::init;
    // Sets the transport up with the file its service logs to.
    void init(const QString &logFilePath);
    QString sdkVersion() const;
    QString logFilePath() const { return m_logFilePath; }

signals:
    // The RTM link went down (false) or came back (true); the class window's banner follows it.
    void signal_networkStatusChanged(bool isConnected);

private:
    AgoraIMRtmMgr() = default;
    QString m_logFilePath;
};
