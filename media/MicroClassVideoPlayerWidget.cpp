/*
 * Builds the player in two steps and then steers it. initAll makes the player, its renderer and
 * the tool bar's place, then binds m_mediaUtil to them; openVideoMaterial, which does nothing
 * while there is no player, hands over the material and starts the fallback timer. Play commands
 * go through m_playback, pause goes to m_mediaUtil, and the slot_on handlers adjust sound,
 * microphone and stacking order. Closing always passes through closeEvent, which stops the timer
 * and resets m_mediaUtil before an embedded player reports to its window.
 */
#include "media/MicroClassVideoPlayerWidget.h"

#include "core/SignalQueueMgr.h"
#include "media/WidgetPlayerTool.h"
#include "platform/media/AVPlayer.h"
#include "rtc/SDKProxy.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/StyleSheetUtil.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

// One value shared by all players, returned by reference so that setRendererId can overwrite it.
// It is read while a player is being built, so existing players keep the renderer they have.
QtAV::VideoRendererId &rendererId()
{
    static QtAV::VideoRendererId id = QtAV::VideoRendererId_Widget;
    return id;
}

const QString kPauseImage = QStringLiteral("url(:/image/class/tool_pause.png)");
const QString kStartImage = QStringLiteral("url(:/image/class/tool_start.png)");

} // namespace

MicroClassVideoPlayerWidget::MicroClassVideoPlayerWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("videoPlayerWidget"));
    setAttribute(Qt::WA_StyledBackground);
    move(0, 0);
    // No class here: the engine's own microphone is switched directly while a lesson video plays.
    m_playback.setMicrophone([](bool on) { SDKProxy::instance()->enableLocalAudio(on); });
    // The video widget that will hold the bar exists only after initAll, but its buttons can be
    // connected already.
    m_tool = new WidgetPlayerTool;
    connect(m_tool->fullScreenButton(), &QPushButton::clicked, this,
        &MicroClassVideoPlayerWidget::slot_MaxOrMinVideoWidget);
    connect(
        m_tool->playButton(), &QPushButton::clicked, this, &MicroClassVideoPlayerWidget::slot_PlayOrPauseVideoWidget);
}

MicroClassVideoPlayerWidget::~MicroClassVideoPlayerWidget()
{
    // m_videoOutput is a child of this widget and is destroyed after this body, so the player has
    // to let go of it first.
    if (QtAV::AVPlayer *player = m_playback.player())
        player->clearVideoRenderers();
    // Without a parent the bar was never placed: initAll did not run or the video widget failed.
    // Otherwise the video widget deletes it.
    if (m_tool && !m_tool->parent())
        delete m_tool;
}

void MicroClassVideoPlayerWidget::setRendererId(QtAV::VideoRendererId id)
{
    rendererId() = id;
}

QWidget *MicroClassVideoPlayerWidget::videoWidget() const
{
    return m_videoOutput ? m_videoOutput->widget() : nullptr;
}

void MicroClassVideoPlayerWidget::initAll(bool embedded)
{
    qInfo("initAll");
    m_embedded = embedded;
    setWindowTitle(QStringLiteral("播放视频"));
    if (const QScreen *desktop = QGuiApplication::primaryScreen()) {
        const QRect area = desktop->geometry();
        // Both sides must exceed the limit: 1920x1080 gives 1344x756, while 800x600 leaves the
        // size alone. MicroClassWidget sets its own geometry afterwards.
        if (area.width() > 800 && area.height() > 600)
            resize(int(area.width() * 0.7), int(area.height() * 0.7));
    } else {
        qCritical("desktop is null");
    }
    // Comes before initMediaPlayUtil, which needs the player created here.
    initMicroClassVideoWidget();
    initMediaPlayUtil();
    // The button merely emits signals for a surrounding window to carry out, so a player standing
    // alone hides it.
    m_tool->fullScreenButton()->setVisible(embedded);
}

void MicroClassVideoPlayerWidget::initMicroClassVideoWidget()
{
    qInfo("initMicroClassVideoWidget");
    QtAV::AVPlayer *player = m_playback.createPlayer(this, false);
    m_videoOutput = new QtAV::VideoOutput(rendererId(), this);
    QWidget *video = m_videoOutput->widget();
    if (video == nullptr) {
        qCritical("videoWidget->widget() is null");
        MessageBoxGate::critical(this, QStringLiteral("Pelto"), QStringLiteral("视频播放器创建失败,请关闭重试"));
        // initAll carries on after this return, so whoever handles the signal must not delete the
        // widget on the spot; MicroClassWidget uses deleteLater.
        emit signal_recoverMicroClass();
        return;
    }
    video->setParent(this);
    // The embedded size leaves a 2 pixel edge inside the 924x464 that MicroClassWidget gives the
    // player: 924 - 4 = 920, 464 - 4 = 460.
    video->setGeometry(m_embedded ? QRect(2, 2, 920, 460) : QRect(0, 0, 1022, 650));
    m_tool->setParent(video);
    // The tool bar runs along the bottom of the picture at every size the window gives the video.
    video->installEventFilter(this);
    // Places the bar for the size just set instead of waiting for a resize event.
    placeToolBar();
    video->show();
    m_tool->show();
    player->setRenderer(m_videoOutput);
}

// A 920x460 video puts the bar at y = 416, 44 high. A video lower than the bar keeps it at y = 0,
// and without a video widget nothing moves.
void MicroClassVideoPlayerWidget::placeToolBar()
{
    if (const QWidget *video = videoWidget())
        m_tool->setGeometry(0, qMax(0, video->height() - kToolBarHeight), video->width(), kToolBarHeight);
}

bool MicroClassVideoPlayerWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == videoWidget())
        placeToolBar();
    // The resize is only observed; passing it on lets the video widget handle it as well.
    return QWidget::eventFilter(watched, event);
}

void MicroClassVideoPlayerWidget::initMediaPlayUtil()
{
    qInfo("initMediaPlayUtil");
    followControl(m_mediaUtil, this);
    SignalQueueMgr *hub = SignalQueueMgr::instance();
    connect(hub, &SignalQueueMgr::signal_class_widget_closed, this, &MicroClassVideoPlayerWidget::slot_to_close);
    connect(hub, &SignalQueueMgr::signal_student_video_play, this, &MicroClassVideoPlayerWidget::slot_to_close);
    m_mediaUtil.init(m_playback.player(), m_tool->playButton(), m_tool->slider(), m_tool->currentTimeLabel(),
        m_tool->endTimeLabel(), 1, true);
    m_mediaUtil.setIsOnlyLocalhasVoice(true);
}

void MicroClassVideoPlayerWidget::openVideoMaterial(const VideoMaterial &material)
{
    qInfo("open VideoMaterial:id:%s, video:%s", qUtf8Printable(material.id), qUtf8Printable(material.video));
    m_material = material;
    if (!m_playback.player())
        return;
    m_playback.openMaterial(material);
    // Nobody waits for a ready message outside a class.
    qInfo("sendReadyMsg");
    m_playback.fallbackTimer()->start();
}

void MicroClassVideoPlayerWidget::slot_timer_on_no_video_play_msg()
{
    m_playback.playUnlessCommanded();
}

void MicroClassVideoPlayerWidget::onPlay()
{
    m_playback.onPlay();
}

// The id must match the opened material. MicroClassWidget leaves the material's id at its default
// and passes a default QString, so its call matches and closes the player.
void MicroClassVideoPlayerWidget::onFinished(const QString &videoId)
{
    qInfo("onFinished");
    if (videoId == m_material.id)
        slot_to_close();
    else
        qCritical("different video id, not this video");
}

void MicroClassVideoPlayerWidget::setFullScreenState(bool fullScreen)
{
    m_fullScreen = fullScreen;
    StyleSheetUtil::setBorderImage(m_tool->fullScreenButton(), QStringLiteral("QPushButton"),
        fullScreen ? QStringLiteral("url(:/image/class/tool_no_full_screen.png)")
                   : QStringLiteral("url(:/image/class/tool_full_screen.png)"));
}

// The surrounding window does the resizing in its slots; the flag and the icon follow once the
// signal has been delivered.
void MicroClassVideoPlayerWidget::slot_MaxOrMinVideoWidget()
{
    if (m_fullScreen) {
        emit signal_minVideoWidget();
        setFullScreenState(false);
    } else {
        emit signal_maxVideoWidget();
        setFullScreenState(true);
    }
}

void MicroClassVideoPlayerWidget::showPlayImage(const QString &image)
{
    StyleSheetUtil::setBorderImage(m_tool->playButton(), QStringLiteral("QPushButton"), image);
}

// The play-message flag, not the player's state, decides what a press does. A successful pause
// clears it, so the next press takes the play path below.
void MicroClassVideoPlayerWidget::slot_PlayOrPauseVideoWidget()
{
    if (m_playback.didVideoPlayMsgReceived()) {
        qInfo("onPause");
        if (!m_mediaUtil.isPlaying()) {
            qCritical("not playing");
        } else if (m_mediaUtil.isPaused()) {
            qCritical("already paused");
        } else {
            m_playback.setVideoPlayMsgReceived(false);
            m_mediaUtil.onPause();
        }
        showPlayImage(kStartImage);
        return;
    }
    onPlay();
    showPlayImage(kPauseImage);
}

void MicroClassVideoPlayerWidget::slot_onPlay()
{
    qInfo("slot_onPlay");
    m_playback.muteMixedPlayerSound();
    raise();
}

// Counterpart of slot_onResume: a pause gives the microphone back and a resume takes it away
// again.
void MicroClassVideoPlayerWidget::slot_onPause()
{
    qInfo("slot_onPause");
    m_playback.unmuteSelfAudio();
}

void MicroClassVideoPlayerWidget::slot_onResume()
{
    qInfo("slot_onResume");
    m_playback.muteMixedPlayerSound();
    m_playback.muteSelfAudio();
    raise();
}

void MicroClassVideoPlayerWidget::slot_onFinished()
{
    qInfo("slot_onFinished");
    m_playback.unmuteSelfAudio();
    if (!m_embedded)
        return;
    // closeEvent normally reports already, which makes the call after it a no-op. WA_DeleteOnClose
    // deletes through deleteLater, so the members still exist here.
    close();
    reportClosed();
}

void MicroClassVideoPlayerWidget::reportClosed()
{
    // The end and the close handling both report; the window hears it once.
    if (m_closeReported)
        return;
    // Set before the signal, so a receiver that closes the player again cannot cause a second
    // report.
    m_closeReported = true;
    emit signal_closeWidget();
}

void MicroClassVideoPlayerWidget::slot_to_close()
{
    qInfo("slot_to_close");
    close();
}

void MicroClassVideoPlayerWidget::closeEvent(QCloseEvent *event)
{
    qInfo("MicroClassVideoPlayerWidgetPP");
    // Stopped first, so the fallback cannot start playback in a closed player.
    m_playback.fallbackTimer()->stop();
    m_mediaUtil.reset();
    QWidget::closeEvent(event);
    if (m_embedded)
        reportClosed();
}
