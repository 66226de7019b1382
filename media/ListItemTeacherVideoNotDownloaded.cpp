/*
 * Turns a video material that is not on disk into a download with visible progress. A click writes
 * the start event, hides the button and gives a fresh MultiFilesDownloadUtil the sound and video
 * URLs. Its progress signal widens the fill, a failure brings the button back for another try, and
 * success hands the item and the material on through signal_onDownloadOk. bindData has to come
 * before the first click, because the URLs, the events and the final signal use what it stored.
 */
#include "media/ListItemTeacherVideoNotDownloaded.h"

#include "core/LogMask.h"
#include "media/MaterialDownloadRow.h"
#include "net/MultiFilesDownloadUtil.h"
#include "widgets/NetworkImageReplyHolder.h"

#include "ui_ListItemTeacherVideoNotDownloaded.h"

#include <QLabel>
#include <QPushButton>

ListItemTeacherVideoNotDownloaded::ListItemTeacherVideoNotDownloaded(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::ListItemTeacherVideoNotDownloaded>())
{
    // setupUi also connects the button's click to on_btnDownload_clicked by name, so renaming the
    // button or the slot breaks the click without a compile error.
    ui->setupUi(this);
    // Plain widgets paint their sheet's background only when asked to.
    for (QWidget *styled : {static_cast<QWidget *>(this), ui->widgetRoot, ui->widgetContent, ui->widgetProgress})
        styled->setAttribute(Qt::WA_StyledBackground);
    // The fill lies above the content and grows from the left; clicks go through it.
    ui->widgetProgress->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui->widgetProgress->raise();
}

// Defined here because unique_ptr needs the complete Ui class to delete it, and the header only
// forward-declares that class.
ListItemTeacherVideoNotDownloaded::~ListItemTeacherVideoNotDownloaded() = default;

QPushButton *ListItemTeacherVideoNotDownloaded::downloadButton() const
{
    return ui->btnDownload;
}

QWidget *ListItemTeacherVideoNotDownloaded::progressWidget() const
{
    return ui->widgetProgress;
}

QWidget *ListItemTeacherVideoNotDownloaded::contentWidget() const
{
    return ui->widgetContent;
}

MultiFilesDownloadUtil *ListItemTeacherVideoNotDownloaded::downloader() const
{
    return m_downloader.data();
}

void ListItemTeacherVideoNotDownloaded::bindData(
    const QString &folderName, QListWidgetItem *item, const VideoMaterial &video)
{
    qInfo("bindData audioUrl_:%s", qUtf8Printable(maskSecrets(video.video)));
    m_item = item;
    m_video = video;
    m_folderName = folderName;
    ui->labelName->setText(video.name);
    if (!video.pic.isEmpty())
        NetworkImageReplyHolder::downloadImage(
            this, video.pic, ui->widgetRoot, QStringLiteral("QWidget#widgetRoot"), true, true, QString(), QString());
}

void ListItemTeacherVideoNotDownloaded::writeEvent(int state) const
{
    // The event carries the video's URL alone, also when a separate sound is fetched with it.
    MaterialDownloadRow::writeEvent(3, state, m_video.video);
}

void ListItemTeacherVideoNotDownloaded::on_btnDownload_clicked()
{
    writeEvent(1);
    ui->btnDownload->hide();
    // A new click after a failure starts a new downloader; the old one stops with it.
    if (m_downloader) {
        // deleteLater acts only once control is back in the event loop, so the signals are cut
        // first; a late failure of the old downloader would otherwise show the button again during
        // the new run.
        m_downloader->disconnect(this);
        m_downloader->deleteLater();
    }
    m_downloader = new MultiFilesDownloadUtil(this);
    connect(m_downloader.data(), &MultiFilesDownloadUtil::signal_downloadProgress, this,
        &ListItemTeacherVideoNotDownloaded::slot_downloadProgress);
    connect(m_downloader.data(), &MultiFilesDownloadUtil::signal_onFailure, this,
        &ListItemTeacherVideoNotDownloaded::slot_onFailure);
    connect(m_downloader.data(), &MultiFilesDownloadUtil::signal_onSuccess, this,
        &ListItemTeacherVideoNotDownloaded::slot_onSuccess);
    // Every material file lives in the resource download folder itself, where the panel looks.
    QList<QPair<QString, QString>> files;
    if (!m_video.voice.isEmpty())
        files.append({m_video.voice, QString()});
    if (!m_video.video.isEmpty())
        files.append({m_video.video, QString()});
    m_downloader->download(files);
}

void ListItemTeacherVideoNotDownloaded::slot_downloadProgress(double percent)
{
    // The clamp keeps the fill within the content: 37.5 percent of a content 300 pixels wide gives
    // 112, and 120 percent counts as 100.
    const double share = qBound(0.0, percent, 100.0) / 100.0;
    MaterialDownloadRow::setFillWidth(ui->widgetProgress, int(share * ui->widgetContent->width()));
}

void ListItemTeacherVideoNotDownloaded::slot_onFailure(int errorCode)
{
    qInfo("ListItemTeacherVideoNotDownloaded slot_onFailure, error:%d", errorCode);
    writeEvent(3);
    ui->btnDownload->show();
}

void ListItemTeacherVideoNotDownloaded::slot_onSuccess()
{
    qInfo("slot_onSuccess download");
    writeEvent(2);
    // The panel replaces this tile; nothing of it is touched after the signal.
    emit signal_onDownloadOk(m_item, m_video);
}
