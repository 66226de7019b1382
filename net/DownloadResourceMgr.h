// Downloads one resource set at a time into the folders its callers name, file after file.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

class NetWorkDownloadReplyHolder;

// (url, dirPath) of one file of a set.
using ResourceFile = QPair<QString, QString>;
using ResourceFileList = QList<ResourceFile>;

// GUI thread only. Files already on disk are skipped; a failed file is fetched again every
// retry interval (5000 ms) until it succeeds or the set is replaced or aborted. A file whose
// address is empty or not an http(s) address fails once (kInvalidUrlError) and is left out.
class DownloadResourceMgr : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(DownloadResourceMgr)
public:
    static constexpr int kRetryIntervalMs = 5000;
    static constexpr int kInvalidUrlError = -997;

    void init() override;

    // Starts the set, ending a running one with signal_abort of its id first.
    void downloadResources(const QString &resourceId, const ResourceFileList &files);
    // A new file list for the set, without stopping the transfer in progress.
    void updateResource(const QString &resourceId, const ResourceFileList &files);
    void abortDownload();
    // Whole percent of files already on disk (100 for an empty list); done gets their urls.
    int calculateDownloadProgress(const QString &resourceId, const ResourceFileList &files, QSet<QString> &done);
    int calculateDownloadProgress(const QString &resourceId, const ResourceFileList &files);
    QString currentResourceId() const { return m_resourceId; }

    // Tests shorten the wait before a failed file is fetched again.
    void setRetryIntervalMs(int ms) { m_retryTimer.setInterval(ms); }
    // True while a failed file waits to be fetched again.
    bool isRetryArmed() const { return m_retryTimer.isActive(); }

signals:
    void signal_onSuccess(QString resourceId);
    void signal_onFailure(QString resourceId, int errorCode);
    void signal_downloadProgress(QString resourceId, double percent);
    void signal_abort(QString resourceId);

public slots:
    void slot_onSuccess(QString url, QString filePath);
    void slot_onFailure(int errorCode);
    void slot_downloadProgress(double percent, qlonglong bytesReceived, qlonglong bytesTotal);
    void slot_timer_emit_already_downloaded_progress();
    void slot_timer_emit_success();
    void slot_timer_retry_download_resource();

private:
    DownloadResourceMgr();
    void setResource(const QString &resourceId, const ResourceFileList &files);
    void handleAlreadyDownloadedFiles();
    void downloadImpl();
    void writeEvent(const QString &testedText, int state) const;
    void releaseCurrentHolder();

    QString m_resourceId;
    QString m_currentUrl;
    QString m_currentDirPath;
    ResourceFileList m_pendingFiles;
    ResourceFileList m_allFiles;
    QPointer<NetWorkDownloadReplyHolder> m_currentHolder;
    int m_progress = 0;
    int m_totalCount = 0;
    QString m_successPendingFor; // the set whose completion is about to be announced
    QTimer m_retryTimer;
};
