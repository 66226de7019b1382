// Brings a board's PDF material onto disk and open: an earlier download, else the main URL, the back-up
// URL and the proxy in turn, watching each download for stalls and showing its state in the loading panel.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class LoadingWidget;
class NetWorkDownloadReplyHolder;

class PdfMaterialLoader : public QObject
{
    Q_OBJECT
public:
    // Opens a local PDF on the board; false when it does not open.
    using OpenFile = std::function<bool(const QString &path)>;
    // Seconds since the epoch.
    using Clock = std::function<qint64()>;

    static constexpr int kStallCheckIntervalMs = 1000;

    PdfMaterialLoader(LoadingWidget *panel, OpenFile openFile, bool teacher, QObject *parent);
    ~PdfMaterialLoader() override;

    void setMaterialInfo(const QString &materialId, const QString &mainUrl, const QString &backupUrl);
    // Shows the material, from disk or by download.
    void loadPdfMaterial();
    bool isCompleteDownload() const { return m_downloadComplete; }
    QString materialFilePath() const { return m_materialPath; }

    // Tests give their own clock and tick.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setStallCheckInterval(int ms) { m_stallTimer.setInterval(ms); }

    bool findDownloadedMaterial(QString &path) const;
    // The proxy form of a material URL: the proxy server in place of its scheme and host.
    static QString getProxyUrl(const QString &url);
    void startPdfDownload(const QString &url);
    void downloadByProxy();
    void setLoadingProgress(double percent);

    QString downloadUrl() const { return m_downloadUrl; }
    int downloadAttempts() const { return m_downloadAttempts; }
    bool isUsingProxy() const { return m_useProxy; }
    qint64 lastBytesReceived() const { return m_lastBytesReceived; }
    bool isStallTimerActive() const { return m_stallTimer.isActive(); }
    bool isDownloading() const { return !m_downloader.isNull() && !m_downloaderEnded; }

signals:
    // The material is downloaded and open (teacher role only).
    void signal_completeDownload();

public slots:
    void slot_onStart();
    void slot_downloadProgress(double percent, qlonglong bytesReceived, qlonglong bytesTotal);
    void slot_onSuccess(const QString &url, const QString &filePath);
    void slot_onFailure(int errorCode);
    void slot_onFinish();
    void slot_checkDownloadding();
    void slot_reDownload();

private:
    qint64 now() const;
    // Opens the file; a file that does not open leaves the nothing-to-show pane.
    bool openAndReport(const QString &path);
    void giveUp();
    void dropDownloader(bool abort);
    void writeEvent(int state) const;

    LoadingWidget *m_panel;
    OpenFile m_openFile;
    bool m_teacher;
    Clock m_clock;

    QString m_materialId;
    QString m_mainUrl;
    QString m_backupUrl;
    QString m_downloadUrl;
    QPointer<NetWorkDownloadReplyHolder> m_downloader;
    bool m_downloaderEnded = false;
    int m_downloadAttempts = 0;
    bool m_useProxy = false;
    QTimer m_stallTimer;
    qint64 m_lastProgressTime = 0;
    qint64 m_lastBytesReceived = 0;
    bool m_downloadComplete = false;
    QString m_materialPath;
};
