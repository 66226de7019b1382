/*
 * Shows one tile per video of a lesson, playable if the video file is on disk and otherwise
 * offering the download. bindData stores the class record and hands the videos to the base list,
 * while createItemWidget chooses and fills a tile. A finished download comes back through
 * slot_onDownloadOk, which runs the same choice again and swaps the tile in its item. The class
 * link is copied into a playable tile when it is made, so setClassLink has to precede bindData.
 */
#include "media/TeacherVideoListWidget.h"

#include "core/Paths.h"
#include "media/ListItemTeacherVideo.h"
#include "media/ListItemTeacherVideoNotDownloaded.h"
#include "net/HttpUtil.h"
#include "widgets/LoadingWidget.h"

#include <QPushButton>
#include <QVBoxLayout>

TeacherVideoListWidget::TeacherVideoListWidget(QWidget *parent)
    : BaseListWidgetContainer<VideoMaterial>(parent)
{
    setObjectName(QStringLiteral("TeacherVideoListWidget"));
    ui.setupUi(this, tr("Video"), QStringLiteral("verticalLayout_3"));
    m_loading = new LoadingWidget(ui.vlayoutContent, ui.widgetContent);
    m_loading->setObjectName(QStringLiteral("widgetVideoListLoading"));
}

TeacherVideoListWidget::~TeacherVideoListWidget() = default;

QString TeacherVideoListWidget::videoFilePath(const VideoMaterial &video)
{
    return localFilePathForUrl(video.video, resourceDirFor(QString()));
}

QString TeacherVideoListWidget::audioFilePath(const VideoMaterial &video)
{
    return localFilePathForUrl(video.voice, resourceDirFor(QString()));
}

void TeacherVideoListWidget::bindData(const ClassInfoEntity &classInfo, const QVector<VideoMaterial> &videos)
{
    // Stored before the list is built, because createItemWidget takes the folder and the tile's
    // class record from it.
    m_classInfo = classInfo;
    BaseListWidgetContainer<VideoMaterial>::bindData(videos);
    if (videos.isEmpty()) {
        m_loading->setNoDataImage();
        m_loading->setStateText(tr("no video"), LoadingWidget::NoData);
        m_loading->setState(LoadingWidget::NoData);
    }
}

// Decides by the video file alone. A missing sound file does not block playing: its path is still
// passed on, and the player checks for the file itself before mixing.
QWidget *TeacherVideoListWidget::createItemWidget(QListWidgetItem *item, const VideoMaterial &video)
{
    const QString folder = m_classInfo.material.mid;
    const QString videoPath = localFilePathForUrl(video.video, resourceDirFor(folder));
    const QString audioPath = localFilePathForUrl(video.voice, resourceDirFor(folder));
    // A video without a URL has no file, and an empty file is an unfinished one.
    const bool videoExists = !video.video.isEmpty() && isFileAlreadyDownloaded(video.video, resourceDirFor(folder));
    // Used only in the log line below.
    const bool audioExists = !video.voice.isEmpty() && isFileAlreadyDownloaded(video.voice, resourceDirFor(folder));
    if (videoExists) {
        qInfo("video file:%s exists", qUtf8Printable(videoPath));
        auto *tile = new ListItemTeacherVideo(ui.listWidget);
        tile->bindData(m_classInfo, item, video, videoPath, audioPath);
        tile->setClassLink(m_link);
        connect(tile, &ListItemTeacherVideo::signal_playVideo, this, &TeacherVideoListWidget::slot_playVideo);
        return tile;
    }
    // The first value is a fixed 0 because this point is reached only when the video file was not
    // found.
    qInfo("not both exists. videoFileExists:%d, audioFileExists:%d", 0, int(audioExists));
    auto *tile = new ListItemTeacherVideoNotDownloaded(ui.listWidget);
    connect(tile, &ListItemTeacherVideoNotDownloaded::signal_onDownloadOk, this,
        &TeacherVideoListWidget::slot_onDownloadOk);
    tile->bindData(folder, item, video);
    return tile;
}

// Looks at the disk again instead of trusting the report, so if the file is still not found the
// item simply gets a new download tile.
void TeacherVideoListWidget::slot_onDownloadOk(QListWidgetItem *item, VideoMaterial source)
{
    // Ignores a report whose item is null or does not sit in this list.
    if (item == nullptr || item->listWidget() != ui.listWidget)
        return;
    QWidget *widget = createItemWidget(item, source);
    // The download tile that reported goes once its signal has returned.
    ui.listWidget->setItemWidget(item, widget);
    // The item takes its size from the new tile, as the two kinds need not be equally large.
    item->setSizeHint(widget->size());
    // Gives the base class the widget that now stands in the item, in place of the replaced one.
    onItemCreated(source, item, widget);
}

void TeacherVideoListWidget::on_closePushButton_clicked()
{
    close();
}

void TeacherVideoListWidget::slot_playVideo() { }
