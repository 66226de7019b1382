// The IM signalling transport; the vendor service is not on this platform, so it stays idle.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

#include <QString>

class TencentIMSdk : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(TencentIMSdk)
public:
    using SingletonMgrBase::init;
    // Sets the transport up with the folder its service keeps its files in.
    void init(const QString &folder);
    QString folder() const { return m_folder; }

signals:
    void signal_onKicked();

private:
    TencentIMSdk() = default;
    QString m_folder;
};
