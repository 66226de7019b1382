/*
 * Binds one resource set, an id with its file list, to a group of download widgets and keeps them
 * in step with the shared DownloadResourceMgr queue. refreshDownloadStatus stores the set and
 * derives the look from the progress the manager calculates; start then queues that stored set.
 * While the set downloads, progress signals from the manager move the bars, and success leads back
 * to refreshDownloadStatus on a later event loop turn. The manager reports on whichever set it
 * handles, so the slots compare ids before treating a signal as their own. The all-classes flag
 * given to init selects which widgets are driven.
 */
#include "home/DownloadClassResourceUtil.h"

#include "home/WidgetAllClassDownloadResource.h"
#include "home/WidgetDownloadResChange.h"
#include "home/WidgetSingleClassDownloadResource.h"

#include <QDebug>
#include <QPushButton>
#include <QTimer>

namespace {

const char kDownloadingStyle[] = "QPushButton{background-image: url(:/image/class/arrow_downloading.png);border:0px;}";
const char kIdleStyle[] = "QPushButton{background-image: url(:/image/class/icon_dow.png);border:0px;}"
                          "QPushButton:hover{background-image: url(:/image/class/icon_dow_hover.png);}";

} // namespace

DownloadClassResourceUtil::DownloadClassResourceUtil(QObject *parent)
    : QObject(parent)
{ }

// Call it once per object: a second call would connect the same signals again, and each slot would
// then run twice per signal. The widgets are held through QPointer, so one destroyed earlier reads
// as null and is skipped.
void DownloadClassResourceUtil::init(QWidget *buttonPanel, QPushButton *actionButton, bool allClassesMode)
{
    qInfo("resourcedownload:init");
    m_buttonPanel = buttonPanel;
    m_actionButton = actionButton;
    m_allClassesMode = allClassesMode;
    DownloadResourceMgr *mgr = DownloadResourceMgr::instance();
    connect(
        mgr, &DownloadResourceMgr::signal_onSuccess, this, &DownloadClassResourceUtil::slot_classdownload_onSuccess);
    connect(
        mgr, &DownloadResourceMgr::signal_onFailure, this, &DownloadClassResourceUtil::slot_classdownload_onFailure);
    connect(mgr, &DownloadResourceMgr::signal_downloadProgress, this, &DownloadClassResourceUtil::onDownloadProgress);
    connect(mgr, &DownloadResourceMgr::signal_abort, this, &DownloadClassResourceUtil::slot_abort);
}

bool DownloadClassResourceUtil::isDownloading() const
{
    // An idle queue has no id either: a driver without a set of its own is not downloading.
    return !m_resourceId.isEmpty() && DownloadResourceMgr::instance()->currentResourceId() == m_resourceId;
}

void DownloadClassResourceUtil::showArrowIdle(QPushButton *arrowButton)
{
    if (arrowButton)
        arrowButton->setStyleSheet(QString::fromLatin1(kIdleStyle));
}

void DownloadClassResourceUtil::refreshDownloadStatus(const QString &resourceId, const ResourceFileList &files)
{
    qInfo("resourcedownload:refreshDownloadStatus, resourceId:%s", qUtf8Printable(resourceId));
    m_resourceId = resourceId;
    m_files = files;
    const int percent = DownloadResourceMgr::instance()->calculateDownloadProgress(resourceId, files);
    qInfo("resourcedownload:currentPercent:%d", percent);
    // Only a partly finished set goes to the bars here; 0 and 100 are settled by the branches
    // below. At 40 with the set downloading, the bars show 40 and neither branch runs; at 40 with
    // the queue on another set, this call returns early and the idle branch hides the bar.
    if (percent != 0 && percent != 100)
        setDownloadLabelPercent(percent);

    const bool downloading = isDownloading();
    if (downloading) {
        qInfo("resourcedownload:isDownloading");
        // The running set gets the file list just passed in, so the queue and this object work
        // from the same one.
        DownloadResourceMgr::instance()->updateResource(resourceId, files);
    }
    const bool panelAndBar = m_buttonPanel && m_singleProgress;
    if (percent == 100) {
        if (m_allClassesMode) {
            // The all-classes button keeps its arrow picture, so no text is put on it in this
            // mode.
            if (m_allProgress)
                m_allProgress->hide();
        } else {
            if (m_actionButton)
                m_actionButton->setText(QStringLiteral("Complete"));
            if (panelAndBar) {
                m_buttonPanel->hide();
                m_singleProgress->hide();
            }
        }
    } else if (!downloading) {
        if (!m_allClassesMode && m_actionButton)
            m_actionButton->setText(QStringLiteral("Download"));
        if (m_allClassesMode && m_allProgress)
            m_allProgress->hide();
        // An idle set offers the button panel again, even when part of it is already on disk.
        if (panelAndBar) {
            m_buttonPanel->show();
            m_singleProgress->hide();
        }
    }
}

// Works on the set stored by refreshDownloadStatus, which therefore has to run first. The bars are
// not touched here; they follow with the first progress signal.
void DownloadClassResourceUtil::start()
{
    qInfo("resourcedownload:start");
    DownloadResourceMgr::instance()->downloadResources(m_resourceId, m_files);
    if (m_allClassesMode && m_actionButton)
        m_actionButton->setStyleSheet(QString::fromLatin1(kDownloadingStyle));
}

void DownloadClassResourceUtil::setDownloadLabelPercent(double percent)
{
    qInfo("resourcedownload:setDownloadLabelPercent:%f", percent);
    // refreshDownloadStatus also calls this for sets that are not being downloaded, and those must
    // not bring up a bar.
    if (DownloadResourceMgr::instance()->currentResourceId() != m_resourceId)
        return;
    const bool panelAndBar = m_buttonPanel && m_singleProgress;
    // Anything above 99 already counts as finished: 99.5 hides the bars, while exactly 99.0 is
    // still shown as 99.
    if (percent > 99.0) {
        if (panelAndBar) {
            m_buttonPanel->hide();
            m_singleProgress->hide();
        }
        if (m_allClassesMode && m_allProgress)
            m_allProgress->hide();
        return;
    }
    if (panelAndBar) {
        m_buttonPanel->show();
        // The fraction is cut off, not rounded: 42.9 shows as 42.
        m_singleProgress->setProgress(int(percent));
        m_singleProgress->show();
    }
    if (m_allClassesMode && m_allProgress && m_activityBar) {
        m_allProgress->setProgress(int(percent));
        m_allProgress->show();
        // The activity picture moves one step per progress report, so it has no timer here.
        m_activityBar->advance();
    }
}

void DownloadClassResourceUtil::onDownloadProgress(const QString &resourceId, double percent)
{
    if (resourceId == m_resourceId)
        setDownloadLabelPercent(percent);
}

void DownloadClassResourceUtil::logMismatch(const QString &resourceId) const
{
    qInfo("resourcedownload:classId(%s) != resourceId(%s)", qUtf8Printable(m_resourceId), qUtf8Printable(resourceId));
}

void DownloadClassResourceUtil::slot_classdownload_onSuccess(const QString &resourceId)
{
    qInfo("resourcedownload:slot_classdownload_onSuccess resourceId:%s", qUtf8Printable(resourceId));
    // This block and the signal after it come before the id check, so they run for whichever set
    // has finished, not just the stored one.
    if (m_allClassesMode && m_activityBar && m_actionButton && m_statusLabel) {
        m_statusLabel->hide();
        m_activityBar->setStopped(true);
        showArrowIdle(m_actionButton);
    }
    emit signal_downloadResOk();
    if (resourceId != m_resourceId) {
        logMismatch(resourceId);
        return;
    }
    // Deferred to the next event loop turn, so the manager's signal has been fully delivered
    // before its state is read again. With this object as context, the call is dropped if the
    // object is destroyed first.
    QTimer::singleShot(0, this, &DownloadClassResourceUtil::slot_timer_on_success);
}

void DownloadClassResourceUtil::slot_timer_on_success()
{
    qInfo("slot_timer_on_success");
    // Uses the set stored at this moment, which may be newer than the one that finished.
    refreshDownloadStatus(m_resourceId, m_files);
}

void DownloadClassResourceUtil::slot_classdownload_onFailure(const QString &resourceId, int errorCode)
{
    qInfo("resourcedownload:slot_classdownload_onFailure resourceId:%s, errorCode:%d", qUtf8Printable(resourceId),
        errorCode);
    // A failure is only logged and no widget changes here; the panel and bars are worked out anew
    // by the next refreshDownloadStatus.
    if (resourceId != m_resourceId)
        logMismatch(resourceId);
}

void DownloadClassResourceUtil::slot_abort(const QString &resourceId)
{
    qInfo("resourcedownload:slot_abort resourceId:%s", qUtf8Printable(resourceId));
    if (resourceId != m_resourceId)
        logMismatch(resourceId);
}
