/*
 * Drives two download helpers, one for a single class and one for all classes, over one shared
 * download manager, and lets only one of the two sets run at a time. Each download click therefore
 * asks both helpers whether they are busy: its own running set is stopped, the other's brings up a
 * prompt. m_kind remembers which set was started last, and giveHint() reads it to choose the
 * completion message. The static functions turn media records into the file lists that the refresh
 * calls and the on-disk check work with.
 */
#include "home/TeacherMaterialDownloads.h"

#include "core/ActionLog.h"
#include "core/Paths.h"
#include "home/DownloadClassResourceUtil.h"
#include "home/WidgetAllClassDownloadResource.h"
#include "home/WidgetDownloadResChange.h"
#include "home/WidgetSingleClassDownloadResource.h"
#include "net/HttpUtil.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/promptMessageWidget.h"

#include <QPushButton>

TeacherMaterialDownloads::TeacherMaterialDownloads(const Widgets &widgets)
    : QObject(widgets.window)
    , m_widgets(widgets)
{
    m_singleDownload = new DownloadClassResourceUtil(this);
    m_singlePopup = new WidgetSingleClassDownloadResource(widgets.window);
    m_singlePopup->move(746, 195);
    m_singleDownload->init(widgets.classBox, widgets.classButton, false);
    m_singleDownload->setPercentLabel(m_singlePopup);
    m_singlePopup->hide();

    m_allPopup = new WidgetAllClassDownloadResource(widgets.window);
    m_allPopup->move(42, 569);
    m_allDownload = new DownloadClassResourceUtil(this);
    m_allDownload->init(nullptr, widgets.arrowButton, true);
    m_allDownload->setProgressWidget(m_allPopup);
    m_allDownload->setDownloadButton(widgets.arrowBox);
    m_allDownload->setStatusLabel(widgets.redDot);
    m_allPopup->hide();
    // Either helper's completion is forwarded as the same signal, which doesn't say which set
    // ended; m_kind holds that.
    for (DownloadClassResourceUtil *download : {m_singleDownload, m_allDownload})
        connect(download, &DownloadClassResourceUtil::signal_downloadResOk, this,
            &TeacherMaterialDownloads::signal_downloadResOk);
}

void TeacherMaterialDownloads::refreshAll(const ResourceFileList &files)
{
    // The helper updates its widgets first and the loop then has the last word on the red dot. One
    // missing file leaves the dot as it is, while an empty list runs through the loop and hides
    // it.
    m_allDownload->refreshDownloadStatus(QString::fromLatin1(kAllResourceId), files);
    for (const ResourceFile &file : files) {
        if (!isFileAlreadyDownloaded(file.first, file.second))
            return;
    }
    m_widgets.redDot->hide();
}

void TeacherMaterialDownloads::refreshClass(const QString &courseId, const ResourceFileList &files)
{
    m_singleDownload->refreshDownloadStatus(courseId, files);
}

bool TeacherMaterialDownloads::isAllDownloading() const
{
    return m_allDownload->isDownloading();
}

void TeacherMaterialDownloads::downloadClass(const QString &courseId)
{
    qInfo("resourcedownload:on_btnClassDownload_clicked");
    ActionLog::instance()->actionClick(
        QStringLiteral("click_download_class_res"), QStringLiteral("{classid:%1}").arg(courseId));
    // The other set is checked first, since stop() aborts whatever the shared manager runs and
    // must not be reached for all classes from this button.
    if (m_allDownload->isDownloading()) {
        showPromptMessage(QStringLiteral("Download in progress, please try again later."), m_widgets.window, 2, true);
        qInfo("teacher schedule: the all classes resource is downloading.");
        return;
    }
    // The stop comes before the empty id check, so a running class download can be stopped even
    // when no class is shown.
    if (m_singleDownload->isDownloading()) {
        stop();
        return;
    }
    if (courseId.isEmpty()) {
        qWarning("teacher schedule: no class is shown, nothing to download");
        return;
    }
    // Set before start(), so that a completion reported from inside it would already find the
    // right kind.
    m_kind = OneClass;
    m_singleDownload->start();
}

void TeacherMaterialDownloads::downloadAll()
{
    qInfo("resourcedownload:on_btnClassDownloadAll_clicked");
    ActionLog::instance()->actionClick(QStringLiteral("click_all_downlaod_res"), QStringLiteral("{}"));
    if (m_allDownload->isDownloading()) {
        stop();
        return;
    }
    // The mirror of the check in downloadClass(): a running class set is left alone and the click
    // only prompts.
    if (m_singleDownload->isDownloading()) {
        showPromptMessage(QStringLiteral("Download in progress, please try again later"), m_widgets.window, 2, true);
        qInfo("teacher schedule: the single class resource is downloading.");
        return;
    }
    m_kind = AllClasses;
    MessageBoxGate::about(m_widgets.window, QStringLiteral("pelto "),
        QStringLiteral("Clicking the \"Ok\" button to download all the resources of classes for both today and "
                       "tomorrow by One-Click,  including materials, audios, and videos.\nWhen you're entering into "
                       "the classroom, downloading will stop automatically as not to influence the network.\nTo "
                       "pause the downloading, click the downloading percent text"));
    m_widgets.redDot->hide();
    m_allDownload->start();
    // No class set runs at this point, so its button goes back to the same resting text that
    // stop() leaves.
    m_widgets.classButton->setText(QStringLiteral("Download"));
}

void TeacherMaterialDownloads::stop()
{
    qInfo("slot_on_download_all_percent_clicked");
    // The abort takes no set id and so applies to whichever set is running. Callers that mean one
    // particular set have to ask its helper first, as stopClass() and stopAll() do.
    DownloadResourceMgr::instance()->abortDownload();
    m_widgets.classButton->setText(QStringLiteral("Download"));
}

void TeacherMaterialDownloads::stopClass()
{
    // Without this test, closing the class popup would also end a running all-classes download.
    if (m_singleDownload->isDownloading())
        stop();
    m_singlePopup->hide();
}

void TeacherMaterialDownloads::stopAll()
{
    // Only the abort depends on a running set; the arrow, the dot and the popup are reset in
    // either case.
    if (m_allDownload->isDownloading())
        stop();
    m_widgets.arrowBox->setStopped(true);
    DownloadClassResourceUtil::showArrowIdle(m_widgets.arrowButton);
    // downloadAll() hid the dot when the set started, so it is brought back here once the set is
    // stopped.
    m_widgets.redDot->show();
    m_allPopup->hide();
}

void TeacherMaterialDownloads::giveHint()
{
    // Both drivers report a completed set: the kind is cleared before telling, so it is told once.
    const int kind = m_kind;
    // With two reports after a class download, the first reads OneClass and prompts; the second
    // reads NoDownload and matches neither branch.
    m_kind = NoDownload;
    if (kind == OneClass) {
        showPromptMessage(QStringLiteral("The course resources download have completed."), nullptr, 2, true);
    } else if (kind == AllClasses) {
        MessageBoxGate::about(
            nullptr, QStringLiteral("pelto "), QStringLiteral("All course resources download have completed."));
    }
}

void TeacherMaterialDownloads::convertToDownloadFiles(
    const QVector<TeacherMediaItem> &resources, ResourceFileList &files)
{
    qInfo("resourcedownload:convertToDownloadFiles");
    // The caller's list is replaced, not extended, so one list can be reused between calls.
    files.clear();
    for (const TeacherMediaItem &item : resources) {
        // An item's main file and its voice share the folder derived from its mid. Two items of
        // which one has a voice give three entries.
        const QString folder = resourceDirFor(QString::number(item.mid));
        files.append({item.path, folder});
        if (!item.voice.isEmpty())
            files.append({item.voice, folder});
    }
}

// Uses the same conversion as the download lists, so both look for the same files in the same
// folders. The first missing file ends the check, and an empty resource list counts as downloaded.
bool TeacherMaterialDownloads::isAllResourceDownloaded(const QVector<TeacherMediaItem> &resources)
{
    ResourceFileList files;
    convertToDownloadFiles(resources, files);
    for (const ResourceFile &file : qAsConst(files)) {
        if (!isFileAlreadyDownloaded(file.first, file.second))
            return false;
    }
    return true;
}
