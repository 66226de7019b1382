// Fetches one upgrade package in the background into the installer download folder, resuming a
// partial file across stops and restarts, and gives it its final name only once it is verified.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

#include <QFile>
#include <QPointer>
#include <QString>

class NetWorkReplyHolder;
template<typename T> class QFutureWatcher;

// GUI thread only. The package is written to "<final name>.download" and renamed to the final name
// (what isPackageDownloaded looks for) only after its size and MD5 matched, so a file under the final
// name is always a complete, verified package.
class InstallerDownloadMgr : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(InstallerDownloadMgr)
public:
    ~InstallerDownloadMgr() override;

    // False, changing nothing, while a download runs or a task for the same URL and version is kept
    // (that one resumes on start). A kept task for another URL or version is replaced and its
    // temporary file removed. Only https URLs are accepted by start().
    bool setTask(const QString &url, const QString &version, const QString &md5);
    // True when a download runs afterwards.
    bool start();
    void stopDownload();
    bool isDownloading() const { return m_downloading; }
    bool hasTask() const { return !m_taskUrl.isEmpty(); }
    int downloadPercent() const;

signals:
    void signal_newVersionDownloaded(const QString &version, const QString &path);
    void signal_onDownloadFalied(int code);
    void signal_onDownloadProcessPercent(int percent);

public slots:
    void slot_onReplyReceiveData(const QByteArray &data);
    void slot_onReplyFailure(int errorCode);
    void slot_onReplySuccess(const QString &response);

private:
    InstallerDownloadMgr();

    QString finalPath() const;
    QString tempPath() const;
    // Lets go of the current reply (aborting it where it may still run); its late signals no longer arrive.
    void dropReply(bool abort);
    void requestRange(quint64 start, quint64 end);
    // False (after ending the attempt) when the answer is not the range that was asked for.
    bool acceptRangeAnswer();
    void finish();
    void onVerified(bool matched, const QString &fileMd5);
    void failAndClearTask(int code);
    void releaseDownload();
    void clearTask();

    QString m_taskUrl;
    QString m_taskVersion;
    QString m_taskMd5;
    quint64 m_totalSize = 0;
    quint64 m_received = 0;
    quint64 m_requestedStart = 0;
    bool m_probing = false;
    bool m_rangeChecked = false; // the current reply's status and Content-Range were accepted
    QFile m_tempFile;
    QPointer<NetWorkReplyHolder> m_reply;
    bool m_downloading = false;
    QFutureWatcher<QString> *m_verifier = nullptr;
};

// Start and end of a "Content-Range" value ("bytes 100-499/500"); total is 0 for any other shape.
struct ContentRange
{
    quint64 start = 0;
    quint64 end = 0;
    quint64 total = 0;
};
ContentRange parseContentRange(const QString &value);
// Exactly 32 hexadecimal digits, either case.
bool isWellFormedMd5(const QString &md5);
