/*
 * Downloads one lesson material, moving on to another source when one fails or stalls.
 * startDownload() replaces the running downloader, whose signals drive the slots below. A failure
 * leads from the first URL to the back-up and then to the proxy, while a stall goes straight to
 * the proxy; a failure or stall there ends the attempts. m_downloader and m_downloaderEnded decide
 * which reports still count, and m_useProxy marks the last stage.
 */
#include "whiteboard/MaterialDownload.h"

#include "core/ActionLog.h"
#include "core/Clock.h"
#include "core/EventRecord.h"
#include "core/LogMask.h"
#include "core/Translatelanguage.h"
#include "net/ApiHost.h"
#include "net/Downloads.h"
#include "net/HttpUtil.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "session/AppContext.h"
#include "widgets/LoadingWidget.h"
#include "widgets/StyleSheetUtil.h"

#include <QtDebug>

namespace {

// The loading panel's panes: 0 loading, 1 nothing to show (with reload), 2 busy, 4 hidden.
constexpr int kPanelLoading = 0;
constexpr int kPanelNothing = 1;
constexpr int kPanelBusy = 2;

QString logUrl(const QString &url)
{
    return maskSecrets(url);
}

} // namespace

const MaterialDownload::Texts MaterialDownload::kPdfTexts {"pdf url is empty.",
    "<MaterialDownload> class_download_pdf_fail", "class_download_pdf_start", "<MaterialDownload> downloadPdf url:%1",
    "slot_onStart", nullptr, nullptr};

const MaterialDownload::Texts MaterialDownload::kAnimationTexts {"Animation material url is empty.",
    "<MaterialDownload> class_download_animation_fail", "class_download_animation_start",
    "<MaterialDownload> downloadFile url:%1", "Start to download animation zip file.",
    "Start proxy download animation file.", "Redownload the animaition file."};

// The panel may be null: the download then runs the same, with nothing shown and no reload button
// to listen to.
MaterialDownload::MaterialDownload(LoadingWidget *panel, const Texts &texts, QString (*folder)(), QObject *parent)
    : QObject(parent)
    , m_panel(panel)
    , m_texts(texts)
    , m_folder(folder)
{
    m_stallTimer.setInterval(kStallCheckIntervalMs);
    connect(&m_stallTimer, &QTimer::timeout, this, &MaterialDownload::slot_checkDownloadding);
    if (m_panel)
        connect(m_panel, &LoadingWidget::signal_reload, this, &MaterialDownload::slot_reDownload);
}

MaterialDownload::~MaterialDownload()
{
    // Aborts a transfer still running, so it does not go on after its owner is gone.
    dropDownloader(true);
}

qint64 MaterialDownload::now() const
{
    return Clock::program().nowSecs();
}

void MaterialDownload::setMaterialUrls(const QString &mainUrl, const QString &backupUrl)
{
    m_mainUrl = mainUrl;
    m_backupUrl = backupUrl;
}

bool MaterialDownload::findDownloadedMaterial(QString &path) const
{
    // The folder is asked for at each search, not kept from construction.
    const QString dir = m_folder();
    // The proxy download itself is named after its https form.
    const QString proxyUrl = getProxyUrl(m_mainUrl);
    QStringList forms {toHttpUrl(m_mainUrl), toHttpsUrl(m_mainUrl), proxyUrl};
    // Added only when https changes the URL, so the same file is not looked for twice.
    if (toHttpsUrl(proxyUrl) != proxyUrl)
        forms << toHttpsUrl(proxyUrl);
    for (const QString &form : forms) {
        if (form.trimmed().isEmpty() || !isFileAlreadyDownloaded(form, dir))
            continue;
        qInfo().noquote() << QStringLiteral("<MaterialDownload> already downloaded file of url:%1").arg(logUrl(form));
        path = localFilePathForUrl(form, dir);
        return true;
    }
    return false;
}

QString MaterialDownload::getProxyUrl(const QString &url)
{
    const QString proxyServer = AppContext::instance()->materialProxyServer();
    QString proxyUrl = url;
    // Cuts off as many leading characters as findUrlDomain() returns and puts the proxy server in
    // front of the rest. With no proxy server set the URL stays as it is, so the proxy stage then
    // tries the main URL again.
    if (!proxyServer.isEmpty())
        proxyUrl = proxyServer + url.mid(findUrlDomain(url).length());
    qInfo().noquote() << QStringLiteral("getProxyUrl, proxyServer:%1, url:%2, proxyUrl:%3")
                             .arg(logUrl(proxyServer), logUrl(url), logUrl(proxyUrl));
    return proxyUrl;
}

void MaterialDownload::startDownload(const QString &url)
{
    // An empty URL leaves a running download alone and does not count as an attempt.
    if (url.trimmed().isEmpty()) {
        qWarning("%s", m_texts.emptyUrl);
        ActionLog::instance()->actionError(QLatin1String(m_texts.emptyUrlAction), QStringLiteral("url:empty"));
        if (m_panel) {
            m_panel->setNoDataImage();
            m_panel->setState(kPanelBusy);
        }
        return;
    }
    // The old downloader goes first, so there is one transfer at a time and its late reports no
    // longer match m_downloader.
    dropDownloader(true);
    m_downloadUrl = url;
    ActionLog::instance()->actionNormal(QLatin1String(m_texts.startAction), QStringLiteral("{url:%1}").arg(url));
    qInfo().noquote() << QString::fromLatin1(m_texts.startLine).arg(logUrl(url));
    // Reads m_downloadUrl, so it has to come after that is set.
    writeEvent(1);

    m_stallTimer.start();
    // The stall clock starts with the request; left at the previous download's time, the first
    // check could take the new one for stalled.
    m_lastProgressTime = now();
    // Each download counts its bytes from 0: a retry that stays below the last one's count still progresses.
    m_lastBytesReceived = 0;

    NetWorkDownloadReplyHolder *holder = downloadPdf(this, url);
    if (!m_expectedMd5.trimmed().isEmpty())
        holder->setExpectedMd5(m_expectedMd5);
    // Set before the connections below, whose handlers compare their own holder with it.
    m_downloader = holder;
    m_downloaderEnded = false;
    // A download that was replaced may still report; only the running one moves the state on.
    connect(holder, &NetWorkDownloadReplyHolder::signal_downloadProgress, this,
        [this, holder](double percent, qlonglong received, qlonglong total) {
            if (holder == m_downloader && !m_downloaderEnded)
                slot_downloadProgress(percent, received, total);
        });
    connect(holder, &NetWorkDownloadReplyHolder::signal_onSuccess, this,
        [this, holder](const QString &doneUrl, const QString &filePath) {
            if (holder == m_downloader && !m_downloaderEnded)
                slot_onSuccess(doneUrl, filePath);
        });
    connect(holder, &NetWorkDownloadReplyHolder::signal_onFailure, this, [this, holder](int errorCode) {
        if (holder == m_downloader && !m_downloaderEnded)
            slot_onFailure(errorCode);
    });
    connect(holder, &NetWorkDownloadReplyHolder::signal_onStart, this, [this, holder] {
        if (holder == m_downloader && !m_downloaderEnded)
            slot_onStart();
    });
    // Only the running download's end clears the proxy flag; an earlier one's may arrive during the next attempt.
    connect(holder, &NetWorkDownloadReplyHolder::signal_onFinish, this, [this, holder] {
        // When a failure has already started the next attempt, m_downloader is another holder by
        // now. The old one's finish then leaves m_useProxy alone, which that next attempt may have
        // just set.
        const bool running = holder == m_downloader;
        slot_onFinish();
        if (running)
            m_useProxy = false;
        else
            holder->deleteLater();
    });
    // Counts started attempts, and slot_onFailure() picks the next source by it: 1 after the main
    // URL leads to the back-up, 2 after the back-up leads to the proxy.
    ++m_downloadAttempts;
}

void MaterialDownload::dropDownloader(bool abort)
{
    NetWorkDownloadReplyHolder *holder = m_downloader;
    // Cleared before the abort, so whatever the holder signals while stopping fails the comparison
    // in the handlers and cannot set off another attempt.
    m_downloader = nullptr;
    if (!holder)
        return;
    // A download that has reported its end has nothing left to abort.
    if (abort && !m_downloaderEnded)
        holder->abort(false);
    // Deferred, because this can run inside one of the holder's own signals: a failure calls
    // startDownload(), which comes here while the holder is still emitting.
    holder->deleteLater();
}

// The states written here are 1 for a start, 2 for a success and 3 for a failure.
void MaterialDownload::writeEvent(int state) const
{
    EventRecord(214, QStringLiteral("resource_download"))
        .number(QStringLiteral("type"), 1)
        .number(QStringLiteral("state"), state)
        .text(QStringLiteral("file_url"), m_downloadUrl)
        .write();
}

void MaterialDownload::slot_onStart()
{
    qInfo("%s", m_texts.started);
    setLoadingProgress(0);
    if (m_panel)
        m_panel->setState(kPanelLoading);
}

void MaterialDownload::slot_downloadProgress(double percent, qlonglong bytesReceived, qlonglong bytesTotal)
{
    // Only a growing byte count moves the stall clock; a report that repeats the last count leaves
    // it, so a connection that stays open without data still times out.
    if (bytesReceived > m_lastBytesReceived)
        m_lastProgressTime = now();
    setLoadingProgress(percent);
    m_lastBytesReceived = bytesReceived;
    qInfo().noquote() << QStringLiteral("<MaterialDownload> download process:%1% [ %2kb/%3kb ]")
                             .arg(QString::number(percent, 'g', 15))
                             .arg(bytesReceived)
                             .arg(bytesTotal);
}

void MaterialDownload::setLoadingProgress(double percent)
{
    if (!m_panel)
        return;
    // The caption tells the user which stage is running, so m_useProxy must be set before the
    // download starts.
    const QString key = m_useProxy ? QStringLiteral("proxyDownloadingMaterial") : QStringLiteral("downloadingMaterial");
    const QString caption = Translatelanguage::instance()->translate(key, 0)
        + QStringLiteral(" [%1%]").arg(QString::number(percent, 'f', 0));
    m_panel->setStateText(caption, kPanelLoading);
}

void MaterialDownload::slot_onSuccess(const QString &url, const QString &filePath)
{
    // Set first: later reports of this holder are ignored, and dropping it no longer aborts
    // anything.
    m_downloaderEnded = true;
    m_stallTimer.stop();
    ActionLog::instance()->actionNormal(QStringLiteral("class_download_pdf_finish"),
        QStringLiteral("{url:%1,filePath:%2}").arg(m_downloadUrl, filePath));
    writeEvent(2);
    // Emitted last, when the timer is stopped and the end is recorded, so a receiver meets a
    // settled state.
    emit signal_downloaded(url, filePath);
}

void MaterialDownload::slot_onFailure(int errorCode)
{
    // The holder is done, so a startDownload() further down deletes it without an abort.
    m_downloaderEnded = true;
    qCritical().noquote() << QStringLiteral("<MaterialDownload> %1th times to download pdf file is error! error "
                                            "code:%2, url:%3")
                                 .arg(m_downloadAttempts)
                                 .arg(errorCode)
                                 .arg(logUrl(m_downloadUrl));
    ActionLog::instance()->actionError(
        QStringLiteral("class_download_pdf_fail"), QStringLiteral("url:%1,error:%2").arg(m_downloadUrl).arg(errorCode));
    writeEvent(3);

    // The proxy is the last source. m_useProxy stays set here and is cleared by the holder's
    // finish signal.
    if (m_useProxy) {
        qCritical().noquote() << QStringLiteral(
            "<MaterialDownload> download pdf file through proxy is error! bUseProxy:%1")
                                     .arg(m_useProxy);
        giveUp();
        emit signal_gaveUp();
        return;
    }
    if (m_downloadAttempts >= 2) {
        if (m_texts.toProxy)
            qInfo("%s", m_texts.toProxy);
        downloadByProxy();
        return;
    }
    // The back-up over https too; an empty one goes on to the proxy rather than stopping at the busy pane.
    if (m_backupUrl.trimmed().isEmpty()) {
        qWarning("<MaterialDownload> no back-up url, trying the proxy.");
        downloadByProxy();
        return;
    }
    startDownload(toHttpsUrl(m_backupUrl));
}

void MaterialDownload::giveUp()
{
    if (m_panel)
        m_panel->setState(kPanelNothing);
    m_stallTimer.stop();
}

void MaterialDownload::slot_onFinish()
{
    qInfo().noquote() << QStringLiteral("<MaterialDownload> download pdf fininshed, bUseProxy:%1").arg(m_useProxy);
}

void MaterialDownload::downloadByProxy()
{
    // Set ahead of startDownload(), since a failure of that download must end the attempts instead
    // of choosing another source.
    m_useProxy = true;
    qInfo().noquote()
        << QStringLiteral("<MaterialDownload> download material use proxy server. bUseProxy:%1").arg(m_useProxy);
    const QString proxyUrl = getProxyUrl(m_mainUrl);
    // Empty only when the main URL and the proxy server both are; there is nothing left to try
    // then.
    if (!proxyUrl.isEmpty())
        startDownload(toHttpsUrl(proxyUrl));
    else
        giveUp();
}

void MaterialDownload::slot_checkDownloadding()
{
    // Both sides are in whole seconds. With a timeout of 20 and the last progress at 100, the
    // check at 119 returns and one at 120 acts.
    const qint64 stagnation = now() - m_lastProgressTime;
    const int timeout = AppContext::instance()->materialStagnateTimeout();
    if (stagnation < timeout)
        return;
    qInfo().noquote() << QStringLiteral("<MaterialDownload> stagnate is timeout. stagnateTime:%1, timeout:%2")
                             .arg(stagnation)
                             .arg(timeout);
    if (!m_useProxy) {
        // The back-up URL is skipped on a stall.
        dropDownloader(true);
        downloadByProxy();
        return;
    }
    if (m_panel)
        m_panel->setState(kPanelNothing);
    qCritical().noquote()
        << QStringLiteral("<MaterialDownload> download pdf file through proxy is error! bUseProxy:%1").arg(m_useProxy);
    m_stallTimer.stop();
    dropDownloader(true);
    // The dropped holder no longer counts as the running one, so its finish signal would not clear
    // the flag.
    m_useProxy = false;
}

void MaterialDownload::slot_reDownload()
{
    if (m_texts.reload)
        qInfo("%s", m_texts.reload);
    // Back to the first stage, so the next download has the back-up and the proxy ahead of it
    // again. Nothing is started here: that is left to whoever receives signal_reload.
    m_downloadAttempts = 0;
    m_useProxy = false;
    emit signal_reload();
}
