// Downloads one resource set at a time into the folders its callers name.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

#include <QString>

class DownloadResourceMgr : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(DownloadResourceMgr)
public:
    void init() override;
    QString currentResourceId() const { return m_resourceId; }

signals:
    void signal_onSuccess(QString resourceId);
    void signal_onFailure(QString resourceId, int errorCode);
    void signal_downloadProgress(QString resourceId, double percent);
    void signal_abort(QString resourceId);

private:
    DownloadResourceMgr() = default;
    QString m_resourceId;
};
