/*
 * Plays a class video in a window that follows the teacher's commands, or plays it as a preview
 * without messages and toasts. init builds the player and its output and then the control helper;
 * openVideoMaterial loads the video, reports that the student is ready and starts a fallback
 * timer. Commands come in through onPlay, onPause, onResume and onFinished, while the slot_on
 * methods adjust sound and stacking. Closing runs through closeEvent, which stops the timer,
 * resets the helper and gives the student's own audio back. setPreview has to come before init,
 * which already reads the flag.
 */
#include "media/StudentVideoPlayerWidget.h"

#include "core/SignalQueueMgr.h"
#include "media/VideoControlMessages.h"
#include "platform/media/AVPlayer.h"
#include "platform/media/VideoOutput.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/promptMessageWidget.h"

#include "ui_StudentVideoPlayerWidget.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace {

QString materialText(const VideoMaterial &m)
{
    return QStringLiteral("VideoMaterial:id:%1, video:%2, video_sm:%3, pic:%4, name:%5, voice:%6")
        .arg(m.id, m.video, m.video_sm, m.pic, m.name, m.voice);
}

} // namespace

StudentVideoPlayerWidget::StudentVideoPlayerWidget(QWidget *parent)
    : BaseMainWidget(parent)
    , ui(std::make_unique<Ui::StudentVideoPlayerWidget>())
{
    ui->setupUi(this);
    // Opened from a class window it is that window's frameless tool window: the window manager keeps it
    // over the class window alone, not over other programs, and it goes with the class window.
    if (parent != nullptr)
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
}

StudentVideoPlayerWidget::~StudentVideoPlayerWidget() = default;

void StudentVideoPlayerWidget::setClassWindow(QWidget *classWindow)
{
    m_classWindow = classWindow;
}

void StudentVideoPlayerWidget::setClassLink(const ClassVideoLink &link)
{
    // Needed before openVideoMaterial, whose ready message goes out through m_link.outbox.
    m_link = link;
    m_playback.setMicrophone(link.microphone);
}

void StudentVideoPlayerWidget::setMicrophoneRestorer(std::function<void()> restorer)
{
    // An empty restorer is handed on as empty. Wrapped in the lambda below it would look set, and
    // calling it would throw std::bad_function_call.
    if (!restorer) {
        m_playback.setMicrophoneRestorer({});
        return;
    }
    // The class window keeps the microphone off while the teacher's mute or a highlight holds.
    m_playback.setMicrophoneRestorer([this, restorer = std::move(restorer)] {
        // Checked at call time, not when the restorer is set: StudentVideoControlUtil clears the
        // class window when it goes away, and the restorer belongs to that window.
        if (m_classWindow)
            restorer();
    });
}

void StudentVideoPlayerWidget::setPreview(bool preview)
{
    qInfo() << "preview: bPreview: " << preview;
    m_preview = preview;
}

void StudentVideoPlayerWidget::init(QWidget *playButton, QSlider *slider, QLabel *curTimeLabel)
{
    qInfo("init");
    setWindowTitle(QStringLiteral("播放视频"));
    if (const QScreen *desktop = QGuiApplication::primaryScreen()) {
        const QRect area = desktop->geometry();
        qInfo("width:%d, height:%d", area.width(), area.height());
        // Takes 70 percent of a screen larger than 800x600 in both directions, so 1920x1080 gives
        // 1344x756. On a smaller screen the form's own size stays.
        if (area.width() > 800 && area.height() > 600)
            resize(int(area.width() * 0.7), int(area.height() * 0.7));
    } else {
        qCritical("desktop is null");
    }
    // The order matters: initVideoWidget creates the player that initMediaPlayUtil then fetches
    // from m_playback.
    initVideoWidget();
    initMediaPlayUtil(playButton, slider, curTimeLabel);
    if (!m_preview)
        showPromptMessage(QStringLiteral("老师正在播放教学视频哦"), this, kToastSeconds, false);
}

void StudentVideoPlayerWidget::initVideoWidget()
{
    qInfo("initVideoWidget");
    QtAV::AVPlayer *player = m_playback.createPlayer(this, true);
    m_videoOutput = new QtAV::VideoOutput(QtAV::VideoRendererId_Widget, this);
    if (m_videoOutput->widget() == nullptr) {
        qCritical("videoWidget->widget() is null");
        MessageBoxGate::critical(this, QStringLiteral("Pelto"), QStringLiteral("视频播放器创建失败,请关闭重试"));
        return;
    }
    ui->verticalLayout->insertWidget(0, m_videoOutput->widget());
    player->setRenderer(m_videoOutput);
}

void StudentVideoPlayerWidget::initMediaPlayUtil(QWidget *playButton, QSlider *slider, QLabel *curTimeLabel)
{
    qInfo("initMediaPlayUtil");
    followControl(m_mediaUtil, this);
    SignalQueueMgr *hub = SignalQueueMgr::instance();
    connect(hub, &SignalQueueMgr::signal_class_widget_closed, this, &StudentVideoPlayerWidget::slot_to_close);
    // StudentVideoControlUtil raises this signal before it creates the next player, so it closes
    // the older window and not the new one.
    connect(hub, &SignalQueueMgr::signal_student_video_play, this, &StudentVideoPlayerWidget::slot_to_close);
    m_mediaUtil.init(m_playback.player(), playButton, slider, curTimeLabel, nullptr, 0, false);
    m_mediaUtil.setIsOnlyLocalhasVoice(true);
}

void StudentVideoPlayerWidget::openVideoMaterial(const ClassInfoEntity &classInfo, const VideoMaterial &material)
{
    qInfo("open VideoMaterial:%s", qUtf8Printable(materialText(material)));
    // Both are stored before the ready message is sent, because sendVideoControlProtocol builds it
    // from them.
    m_classInfo = classInfo;
    m_material = material;
    m_playback.openMaterial(material);
    if (!m_preview) {
        qInfo("sendReadyMsg");
        sendVideoControlProtocol(VideoControlMessages::VIDEO_STUDENT_READY);
    }
    qInfo("onplay:start timer for preventing not recevied the play message");
    // Started for a preview too, where no ready message asks the teacher for a play command.
    m_playback.fallbackTimer()->start();
}

void StudentVideoPlayerWidget::slot_timer_on_no_video_play_msg()
{
    m_playback.playUnlessCommanded();
}

void StudentVideoPlayerWidget::onPlay()
{
    m_playback.onPlay();
}

void StudentVideoPlayerWidget::onPause()
{
    qInfo("onPause");
    // isPlaying has to hold for a paused video as well: onResume goes on only when isPlaying and
    // isPaused are both true. A repeated pause stops at the second check, so its toast is not
    // shown twice.
    if (!m_mediaUtil.isPlaying()) {
        qCritical("not playing");
        return;
    }
    if (m_mediaUtil.isPaused()) {
        qCritical("already paused");
        return;
    }
    if (!m_preview)
        showPromptMessage(QStringLiteral("老师暂停了教学视频哦"), this, kToastSeconds, false);
    m_mediaUtil.onPause();
}

void StudentVideoPlayerWidget::onResume()
{
    qInfo("onResume");
    if (!m_mediaUtil.isPlaying()) {
        qCritical("not playing");
        return;
    }
    if (!m_mediaUtil.isPaused()) {
        qCritical("not paused");
        return;
    }
    m_mediaUtil.onResume();
    show();
    raise();
}

void StudentVideoPlayerWidget::onFinished(const QString &videoId)
{
    qInfo("onFinished");
    // A finish meant for another video leaves this window open.
    if (videoId == m_material.id)
        slot_to_close();
    else
        qCritical("different video id, not this video");
}

void StudentVideoPlayerWidget::bringToTop()
{
    qInfo("bringToTop");
    // Raised over its class window; a stay-on-top hint would put it over every program on the desktop.
    show();
    raise();
}

void StudentVideoPlayerWidget::slot_onPlay()
{
    qInfo("slot_onPlay");
    m_playback.muteMixedPlayerSound();
    bringToTop();
}

void StudentVideoPlayerWidget::slot_onPause()
{
    qInfo("slot_onPause");
    m_playback.unmuteSelfAudio();
    bringToTop();
}

void StudentVideoPlayerWidget::slot_onResume()
{
    qInfo("slot_onResume");
    m_playback.muteMixedPlayerSound();
    // slot_onPause gave the student's own audio back, so resuming has to mute it again.
    m_playback.muteSelfAudio();
    bringToTop();
}

void StudentVideoPlayerWidget::slot_onFinished()
{
    qInfo("slot_onFinished");
    // closeEvent makes the same call again on this path, so unmuteSelfAudio has to bear being
    // repeated.
    m_playback.unmuteSelfAudio();
    close();
}

void StudentVideoPlayerWidget::slot_to_close()
{
    qInfo("slot_to_close");
    close();
}

void StudentVideoPlayerWidget::closeEvent(QCloseEvent *event)
{
    // Stopped first, so the fallback cannot fire for a window that is closing.
    m_playback.fallbackTimer()->stop();
    if (!m_preview) {
        // The toast belongs to the class window, since this one is closing and may be deleted on
        // close; without a class window it gets no parent.
        QWidget *toastParent = m_classWindow ? m_classWindow.data() : nullptr;
        showPromptMessage(QStringLiteral("教学视频播放结束"), toastParent, kToastSeconds, false);
    }
    BaseMainWidget::closeEvent(event);
    m_mediaUtil.reset();
    // Done here so that the audio comes back however the window was closed, also when the video
    // was cut short and slot_onFinished did not run.
    m_playback.unmuteSelfAudio();
}

void StudentVideoPlayerWidget::sendVideoControlProtocol(int type)
{
    // Keeps a preview silent towards the class whatever the caller checked.
    if (m_preview)
        return;
    qInfo("sendVideoControlProtocol window:%p", static_cast<void *>(this));
    VideoControlMessages::send(m_link.outbox, VideoControlMessages::make(type, m_classInfo, m_material));
}
