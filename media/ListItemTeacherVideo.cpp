#include "media/ListItemTeacherVideo.h"

#include "core/SignalQueueMgr.h"
#include "core/Translatelanguage.h"
#include "media/ClassVideoRoster.h"
#include "media/TeacherVideoPlayerWidget.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/NetworkImageReplyHolder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

ListItemTeacherVideo::ListItemTeacherVideo(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ListItemTeacherVideo"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedSize(300, 90);
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setContentsMargins(10, 10, 10, 0);
    m_widgetItem = new QWidget(this);
    m_widgetItem->setObjectName(QStringLiteral("widgetItem"));
    m_widgetItem->setAttribute(Qt::WA_StyledBackground);
    layout->addWidget(m_widgetItem);
    auto *itemLayout = new QHBoxLayout(m_widgetItem);
    itemLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    itemLayout->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget(m_widgetItem);
    content->setObjectName(QStringLiteral("widgetContent"));
    content->setAttribute(Qt::WA_StyledBackground);
    itemLayout->addWidget(content);
    m_labelName = new QLabel(content);
    m_labelName->setObjectName(QStringLiteral("labelName"));
    m_labelName->setGeometry(20, 50, 181, 16);
    m_btnPlay = new QPushButton(content);
    m_btnPlay->setObjectName(QStringLiteral("btnPlay"));
    m_btnPlay->setGeometry(120, 25, 34, 34);
    m_btnPlay->setCursor(Qt::PointingHandCursor);
    connect(m_btnPlay, &QPushButton::clicked, this, &ListItemTeacherVideo::on_btnPlay_clicked);
}

ListItemTeacherVideo::~ListItemTeacherVideo()
{
    // The open player stays; it only stops reporting to this tile.
    if (m_playerWidget)
        disconnect(m_playerWidget.data(), &TeacherVideoPlayerWidget::signal_close, this,
            &ListItemTeacherVideo::slot_player_close);
}

TeacherVideoPlayerWidget *ListItemTeacherVideo::playerWidget() const
{
    return m_playerWidget.data();
}

void ListItemTeacherVideo::bindData(const ClassInfoEntity &classInfo, QListWidgetItem *item, const VideoMaterial &video,
    const QString &videoFilePath, const QString &audioFilePath)
{
    qInfo("bindData, audioFilePath:%s, videoFilePath:%s", qUtf8Printable(audioFilePath), qUtf8Printable(videoFilePath));
    m_classInfo = classInfo;
    m_video = video;
    m_item = item;
    m_videoFilePath = videoFilePath;
    m_audioFilePath = audioFilePath;
    m_audioUrl = video.voice;
    m_labelName->setText(video.name);
    if (!video.pic.isEmpty())
        NetworkImageReplyHolder::downloadImage(
            this, video.pic, m_widgetItem, QStringLiteral("QWidget#widgetItem"), true, true, QString(), QString());
}

void ListItemTeacherVideo::on_btnPlay_clicked()
{
    MessageBoxGate::warning(this, Translatelanguage::instance()->translate(QStringLiteral("pelto"), 0),
        tr("students will be unable to hear your voice when playing the video, vice versa .") + QLatin1Char('\n')
            + tr("Pausing the video will make both sides be able to hear the other side again"));
    // Every open teacher video player closes, this tile's own among them.
    SignalQueueMgr::instance()->signalVideoPlayerStart();
    if (m_playerWidget) {
        qInfo("playerWidget is playing, bPlayLater");
        m_bPlayLater = true;
    } else {
        qInfo("playerWidget is null, play it immediately");
        playVideo();
    }
}

void ListItemTeacherVideo::playVideo()
{
    qInfo("playVideo");
    m_bPlayLater = false;
    auto *player = new TeacherVideoPlayerWidget(nullptr);
    player->setAttribute(Qt::WA_DeleteOnClose);
    m_playerWidget = player;
    connect(player, &TeacherVideoPlayerWidget::signal_close, this, &ListItemTeacherVideo::slot_player_close);
    // The class window answers the students' readiness: the nearest ancestor that keeps the roster.
    QWidget *classWindow = nullptr;
    for (QWidget *w = parentWidget(); w != nullptr && classWindow == nullptr; w = w->parentWidget()) {
        if (dynamic_cast<ClassVideoRoster *>(w) != nullptr)
            classWindow = w;
    }
    player->setClassWindow(classWindow);
    player->setVideoMaterial(m_classInfo, m_video, m_videoFilePath, m_audioFilePath, m_audioUrl);
    player->showNormal();
    emit signal_playVideo();
}

void ListItemTeacherVideo::slot_player_close()
{
    qInfo("slot_player_close");
    m_playerWidget = nullptr;
    if (m_bPlayLater) {
        qInfo("bPlayLater is true");
        playVideo();
    }
}
