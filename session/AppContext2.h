// The second, smaller configuration set: IT-support text, microphone gain control users, capture type.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"
#include "net/AppConfigData.h"

#include <QString>

// GUI thread only.
class AppContext2 : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(AppContext2)

public:
    void setAppConfig2(const AppConfig2 &config);

    QString itSupport() const { return m_itSupport; }
    // Comma-separated ids whose microphone gain control stays off.
    QString sids() const { return m_sids; }
    QString tids() const { return m_tids; }
    // False when the current user is in the id list of the role.
    bool isMicAgcEnabled() const;
    // 2 when the server asks for 2, otherwise 3.
    int agoraCaptureType() const;

private:
    AppContext2() = default;

    QString m_itSupport;
    QString m_sids;
    QString m_tids;
    int m_agoraCaptureType = 0;
};
