#include "media/TeacherVideoListWidget.h"

#include "core/Paths.h"
#include "core/SignalQueueMgr.h"
#include "media/TeacherVideoPlayerWidget.h"
#include "net/HttpUtil.h"
#include "net/MultiFilesDownloadUtil.h"

#include <QFileInfo>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

bool isOnDisk(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

} // namespace

TeacherVideoListWidget::TeacherVideoListWidget(QWidget *parent)
    : BaseMainWidget(parent)
{
    setObjectName(QStringLiteral("TeacherVideoListWidget"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("listVideo"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    resize(300, 240);
    connect(m_list, &QListWidget::itemClicked, this, &TeacherVideoListWidget::slot_rowClicked);
}

QString TeacherVideoListWidget::videoFilePath(const VideoMaterial &video)
{
    return video.video.isEmpty() ? QString() : localFilePathForUrl(video.video, downloadResourceDir());
}

QString TeacherVideoListWidget::audioFilePath(const VideoMaterial &video)
{
    return video.voice.isEmpty() ? QString() : localFilePathForUrl(video.voice, downloadResourceDir());
}

void TeacherVideoListWidget::bindData(const ClassInfoEntity &classInfo, const QVector<VideoMaterial> &videos)
{
    m_classInfo = classInfo;
    m_videos = videos;
    m_list->clear();
    if (videos.isEmpty()) {
        m_list->addItem(tr("no video"));
        return;
    }
    for (int i = 0; i < videos.size(); ++i) {
        auto *item = new QListWidgetItem(videos.at(i).name, m_list);
        item->setData(Qt::UserRole, i);
    }
}

void TeacherVideoListWidget::slot_rowClicked(QListWidgetItem *item)
{
    if (item == nullptr || !item->data(Qt::UserRole).isValid())
        return;
    const int index = item->data(Qt::UserRole).toInt();
    if (index < 0 || index >= m_videos.size())
        return;
    const VideoMaterial video = m_videos.at(index);
    const bool videoReady = isOnDisk(videoFilePath(video));
    const bool audioReady = video.voice.isEmpty() || isOnDisk(audioFilePath(video));
    if (videoReady && audioReady) {
        playVideo(video);
        return;
    }
    if (m_download) {
        qInfo("video list: a download is running");
        return;
    }
    QList<QPair<QString, QString>> files;
    if (!video.voice.isEmpty())
        files.append({video.voice, QString()});
    if (!video.video.isEmpty())
        files.append({video.video, QString()});
    if (files.isEmpty())
        return;
    qInfo("video list: download video id:%s", qUtf8Printable(video.id));
    m_download = new MultiFilesDownloadUtil(this);
    connect(m_download.data(), &MultiFilesDownloadUtil::signal_onSuccess, this, [this, video] {
        m_download->deleteLater();
        playVideo(video);
    });
    connect(m_download.data(), &MultiFilesDownloadUtil::signal_onFailure, this, [this](int errorCode) {
        qCritical("video list: download failed, error:%d", errorCode);
        m_download->deleteLater();
    });
    m_download->download(files);
}

TeacherVideoPlayerWidget *TeacherVideoListWidget::playerWidget() const
{
    return m_player;
}

void TeacherVideoListWidget::playVideo(const VideoMaterial &video)
{
    qInfo("playVideo");
    // A newer player closes the one that is open.
    SignalQueueMgr::instance()->signalVideoPlayerStart();
    auto *player = new TeacherVideoPlayerWidget(nullptr);
    m_player = player;
    player->setClassWindow(parentWidget());
    player->setVideoMaterial(m_classInfo, video, videoFilePath(video), audioFilePath(video), video.voice);
    player->showNormal();
}
