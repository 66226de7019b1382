// Brings one class material file onto disk: an earlier download, else the main URL, the back-up URL
// and the proxy in turn, watching each download for stalls and showing its state in the loading panel.
// The PDF board and the H5 courseware view fetch alike; they differ in folder and log texts.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class LoadingWidget;
class NetWorkDownloadReplyHolder;

class MaterialDownload : public QObject
{
    Q_OBJECT
public:
    // The kind's own lines and action names; a null line is not written.
    struct Texts
    {
        const char *emptyUrl;
        const char *emptyUrlAction;
        const char *startAction;
        const char *startLine; // with the URL
        const char *started;
        const char *toProxy; // before the proxy attempt that follows two failures
        const char *reload;
    };
    static const Texts kPdfTexts;
    static const Texts kAnimationTexts;

    static constexpr int kStallCheckIntervalMs = 1000;

    // folder: where the kind's downloads are kept.
    MaterialDownload(LoadingWidget *panel, const Texts &texts, QString (*folder)(), QObject *parent);
    ~MaterialDownload() override;

    void setMaterialUrls(const QString &mainUrl, const QString &backupUrl);
    // A download whose file differs from it fails; empty checks nothing.
    void setExpectedMd5(const QString &md5) { m_expectedMd5 = md5; }
    QString mainUrl() const { return m_mainUrl; }

    // Tests give their own tick.
    void setStallCheckInterval(int ms) { m_stallTimer.setInterval(ms); }

    bool findDownloadedMaterial(QString &path) const;
    // The proxy form of a material URL: the proxy server in place of its scheme and host.
    static QString getProxyUrl(const QString &url);
    void startDownload(const QString &url);
    void downloadByProxy();
    void setLoadingProgress(double percent);
    // Leaves the nothing-to-show pane with its reload button.
    void giveUp();

    QString downloadUrl() const { return m_downloadUrl; }
    int downloadAttempts() const { return m_downloadAttempts; }
    bool isUsingProxy() const { return m_useProxy; }
    qint64 lastBytesReceived() const { return m_lastBytesReceived; }
    bool isStallTimerActive() const { return m_stallTimer.isActive(); }
    bool isDownloading() const { return !m_downloader.isNull() && !m_downloaderEnded; }

signals:
    void signal_downloaded(const QString &url, const QString &filePath);
    // The proxy attempt failed too.
    void signal_gaveUp();
    // The reload button: the counts start again and the owner loads anew.
    void signal_reload();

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
    void dropDownloader(bool abort);
    void writeEvent(int state) const;

    LoadingWidget *m_panel;
    const Texts &m_texts;
    QString (*m_folder)();

    QString m_mainUrl;
    QString m_backupUrl;
    QString m_expectedMd5;
    QString m_downloadUrl;
    QPointer<NetWorkDownloadReplyHolder> m_downloader;
    bool m_downloaderEnded = false;
    int m_downloadAttempts = 0;
    bool m_useProxy = false;
    QTimer m_stallTimer;
    qint64 m_lastProgressTime = 0;
    qint64 m_lastBytesReceived = 0;
};
