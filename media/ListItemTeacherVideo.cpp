#include "media/ListItemTeacherVideo.h"

#include "core/SignalQueueMgr.h"
#include "core/Translatelanguage.h"
#include "media/ClassVideoRoster.h"
#include "media/PlayerPlacement.h"
#include "media/TeacherVideoPlayerWidget.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/NetworkImageReplyHolder.h"

#include "ui_ListItemTeacherVideo.h"

#include <QLabel>
#include <QPushButton>

ListItemTeacherVideo::ListItemTeacherVideo(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::ListItemTeacherVideo>())
{
    ui->setupUi(this);
    // Plain widgets paint their sheet's background only when asked to.
    for (QWidget *styled : {static_cast<QWidget *>(this), ui->widgetItem, ui->widgetContent})
        styled->setAttribute(Qt::WA_StyledBackground);
}

ListItemTeacherVideo::~ListItemTeacherVideo()
{
    // The open player stays; it only stops reporting to this tile.
    if (m_playerWidget)
        disconnect(m_playerWidget.data(), &TeacherVideoPlayerWidget::signal_close, this,
            &ListItemTeacherVideo::slot_player_close);
}

QPushButton *ListItemTeacherVideo::playButton() const
{
    return ui->btnPlay;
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
    ui->labelName->setText(video.name);
    if (!video.pic.isEmpty())
        NetworkImageReplyHolder::downloadImage(
            this, video.pic, ui->widgetItem, QStringLiteral("QWidget#widgetItem"), true, true, QString(), QString());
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
    // The class window answers the students' readiness: the nearest ancestor that keeps the roster.
    QWidget *classWindow = nullptr;
    for (QWidget *w = parentWidget(); w != nullptr && classWindow == nullptr; w = w->parentWidget()) {
        if (dynamic_cast<ClassVideoRoster *>(w) != nullptr)
            classWindow = w;
    }
    // A window of its own that belongs to the class window (it outlives this list): the window manager keeps
    // it over the class window, and the windows behind (the schedule) stay behind the class window while it
    // opens, plays and closes.
    auto *player = new TeacherVideoPlayerWidget(classWindow);
    player->setAttribute(Qt::WA_DeleteOnClose);
    m_playerWidget = player;
    connect(player, &TeacherVideoPlayerWidget::signal_close, this, &ListItemTeacherVideo::slot_player_close);
    player->setClassWindow(classWindow);
    player->setClassLink(m_link);
    player->setVideoMaterial(m_classInfo, m_video, m_videoFilePath, m_audioFilePath, m_audioUrl);
    // Over the class window and whole on its screen: an 800 x 600 window does not fit every screen. Beside the
    // list when there is room: over it, the player would leave only the list's empty lower part showing.
    QRect list;
    for (const QWidget *w = this; w != nullptr && w->parentWidget() != nullptr; w = w->parentWidget()) {
        if (w->parentWidget() == classWindow && w->isVisible())
            list = QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    }
    // Never over the video tiles: the teacher watches her students while the video plays.
    const auto *roster = dynamic_cast<const ClassVideoRoster *>(classWindow);
    PlayerPlacement::placeBesideTiles(player, classWindow, PlayerPlacement::screenRoom(classWindow),
        roster != nullptr ? roster->videoTilesArea() : QRect(), list);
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
