/*
 * Plays one video address in a frameless window with its own title bar and controls. The slider
 * counts in steps of m_unit milliseconds, the player's notify interval: position updates divide by
 * it and seeks multiply by it. The constructor loads the form and then initPlayer puts the
 * renderer into it and connects the player's signals, which keep slider and time labels current.
 * openUrl starts playback, and the button slots pause, resize or close.
 */
#include "media/PeltoVideoPlayer.h"

#include "media/MediaControlUtil.h"
#include "platform/media/VideoOutput.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/StyleSheetUtil.h"

#include "ui_PeltoVideoPlayer.h"

#include <QPainter>
#include <QtDebug>

namespace {

const QString kPauseImage = QStringLiteral("url(:/image/class/tool_pause.png)");
const QString kStartImage = QStringLiteral("url(:/image/class/tool_start.png)");

} // namespace

PeltoVideoPlayer::PeltoVideoPlayer(QWidget *parent)
    : BaseMainWidget(parent)
    , m_background(QStringLiteral(":/image/oldpreview/videobase.png"))
    , ui(std::make_unique<Ui::PeltoVideoPlayer>())
{
    // The generated setupUi also connects slots by name, which is why the on_..._clicked slots
    // have no connect here. Renaming a button or its slot breaks that link silently.
    ui->setupUi(this);
    ui->MainTitleBar->setAttribute(Qt::WA_StyledBackground);
    ui->TitleIcon->setAttribute(Qt::WA_StyledBackground);
    ui->widget_video_tool->setAttribute(Qt::WA_StyledBackground);
    StyleSheetUtil::setBorderImage(ui->btnPlayPreviewVideo, QStringLiteral("QPushButton"),
        QStringLiteral("url(:/image/class/icon_audio_play.png)"));
    StyleSheetUtil::setBorderImage(
        ui->btnShowMaximmum, QStringLiteral("QPushButton"), QStringLiteral("url(:/image/class/tool_full_screen.png)"));
    setWindowFlag(Qt::FramelessWindowHint);
    // Needs the finished form, because it replaces one of its widgets.
    initPlayer();
}

PeltoVideoPlayer::~PeltoVideoPlayer()
{
    // The renderer goes with the window; the player must not paint into it meanwhile.
    if (m_player)
        m_player->clearVideoRenderers();
}

QSlider *PeltoVideoPlayer::slider() const
{
    return ui->videoPlaySlider;
}

QLabel *PeltoVideoPlayer::currentTimeLabel() const
{
    return ui->labelCurrentTime;
}

QLabel *PeltoVideoPlayer::endTimeLabel() const
{
    return ui->labelEndTime;
}

QPushButton *PeltoVideoPlayer::playButton() const
{
    return ui->btnPlayPreviewVideo;
}

QPushButton *PeltoVideoPlayer::maximumButton() const
{
    return ui->btnShowMaximmum;
}

void PeltoVideoPlayer::initPlayer()
{
    m_player = new QtAV::AVPlayer(this);
    // A list of one: no other decoder is tried.
    m_player->setVideoDecoderPriority({QStringLiteral("FFmpeg")});
    m_videoOutput = new QtAV::VideoOutput(QtAV::VideoRendererId_Widget, this);
    QWidget *video = m_videoOutput->widget();
    if (!video) {
        MessageBoxGate::warning(nullptr, QStringLiteral("QtAV error"), tr("Can not create video renderer"));
        // The player exists but has no renderer and none of the connections below, so slider and
        // labels stay still.
        return;
    }
    // The form's placeholder gives up its place at index 1 of the root layout; the video takes it,
    // with stretch 1 so that it gets the spare height.
    ui->verticalLayoutRoot->removeWidget(ui->widget);
    ui->widget->hide();
    ui->verticalLayoutRoot->insertWidget(1, video, 1);
    video->adjustSize();
    m_player->setRenderer(m_videoOutput);
    // sliderMoved and sliderPressed come from the user's hand, not from setValue. Updates during
    // playback therefore do not trigger a seek; valueChanged would feed them back.
    connect(ui->videoPlaySlider, &QSlider::sliderMoved, this, qOverload<int>(&PeltoVideoPlayer::seekBySlider));
    connect(ui->videoPlaySlider, &QSlider::sliderPressed, this, qOverload<>(&PeltoVideoPlayer::seekBySlider));
    connect(m_player, &QtAV::AVPlayer::positionChanged, this, &PeltoVideoPlayer::updateSlider);
    connect(m_player, &QtAV::AVPlayer::positionChanged, this, &PeltoVideoPlayer::onPositionChange);
    connect(m_player, &QtAV::AVPlayer::started, this, &PeltoVideoPlayer::onStartPlay);
    connect(m_player, &QtAV::AVPlayer::stopped, this, &PeltoVideoPlayer::onStopPlay);
    connect(m_player, &QtAV::AVPlayer::notifyIntervalChanged, this, &PeltoVideoPlayer::updateSliderUnit);
    connect(m_player, &QtAV::AVPlayer::stateChanged, this, &PeltoVideoPlayer::onStateChanged);
}

void PeltoVideoPlayer::openUrl(const QString &url)
{
    // An empty address leaves a video already open, and m_videoUrl, untouched.
    if (url.isEmpty()) {
        qCritical("Open video url is empty.");
        return;
    }
    qInfo().noquote() << "Open video url is :" << url;
    m_videoUrl = url;
    m_player->play(url);
    showPlayImage(kPauseImage);
}

// With a duration of 60000, a unit of 500 and a position of 15250, the range is 0 to 120 and the
// value 30; the remainder is dropped.
void PeltoVideoPlayer::setSliderRange(qint64 position)
{
    ui->videoPlaySlider->setRange(0, int(m_player->duration() / m_unit));
    ui->videoPlaySlider->setValue(int(position / m_unit));
}

void PeltoVideoPlayer::onStartPlay()
{
    ui->labelEndTime->setText(formatPlayTime(m_player->mediaStopPosition()));
    setSliderRange(m_player->position());
}

// The range is renewed with the value, so a duration that changes during playback is picked up.
void PeltoVideoPlayer::updateSlider(qlonglong value)
{
    setSliderRange(value);
}

void PeltoVideoPlayer::updateSliderUnit()
{
    // A zero interval would divide by zero; the last unit stays.
    if (m_player->notifyInterval() > 0)
        m_unit = m_player->notifyInterval();
    // Rescales at once: position 15000 is step 30 at unit 500 but step 15 at unit 1000.
    setSliderRange(m_player->position());
}

void PeltoVideoPlayer::onPositionChange(qlonglong pos)
{
    ui->labelCurrentTime->setText(formatPlayTime(pos));
}

// Leaves the controls ready for another start: isPlaying is then false, so the next press on the
// button calls play.
void PeltoVideoPlayer::onStopPlay()
{
    ui->videoPlaySlider->setRange(0, int(m_player->duration() / m_unit));
    ui->videoPlaySlider->setValue(0);
    ui->labelCurrentTime->setText(QStringLiteral("00:00"));
    showPlayImage(kStartImage);
}

// Ignored while stopped. Step 30 at unit 500 seeks to 15000; widening to qint64 before multiplying
// keeps long videos from overflowing int.
void PeltoVideoPlayer::seekBySlider(int value)
{
    if (!m_player->isPlaying())
        return;
    m_player->seek(qint64(value) * m_unit);
}

void PeltoVideoPlayer::seekBySlider()
{
    seekBySlider(ui->videoPlaySlider->value());
}

void PeltoVideoPlayer::onStateChanged(QtAV::AVPlayer::State state)
{
    qInfo() << "Current state : " << state;
}

// A paused player still counts as playing, so the pause test has to come second. The icon shows
// what the next press will do.
void PeltoVideoPlayer::on_btnPlayPreviewVideo_clicked()
{
    if (!m_player->isPlaying()) {
        m_player->play();
        showPlayImage(kPauseImage);
    } else if (m_player->isPaused()) {
        m_player->pause(false);
        showPlayImage(kPauseImage);
    } else {
        m_player->pause(true);
        showPlayImage(kStartImage);
    }
}

// The argument is the button's checked state after the click, so the switch depends on the button
// being checkable.
void PeltoVideoPlayer::on_btnShowMaximmum_clicked(bool checked)
{
    if (checked) {
        showMaximized();
        StyleSheetUtil::setBorderImage(ui->btnShowMaximmum, QStringLiteral("QPushButton"),
            QStringLiteral("url(:/image/class/tool_no_full_screen.png)"));
    } else {
        showNormal();
        StyleSheetUtil::setBorderImage(ui->btnShowMaximmum, QStringLiteral("QPushButton"),
            QStringLiteral("url(:/image/class/tool_full_screen.png)"));
    }
    m_maximized = checked;
}

void PeltoVideoPlayer::on_btnClose_clicked()
{
    // Playback ends before the signal, so receivers find the player stopped when they get the
    // address.
    if (m_player->isPlaying())
        m_player->stop();
    emit signal_Closed(m_videoUrl);
    close();
}

void PeltoVideoPlayer::on_btnMin_clicked()
{
    showMinimized();
}

void PeltoVideoPlayer::showPlayImage(const QString &image)
{
    StyleSheetUtil::setBorderImage(ui->btnPlayPreviewVideo, QStringLiteral("QPushButton"), image);
}

void PeltoVideoPlayer::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Stretched to the window's current size; child widgets paint over it afterwards.
    painter.drawPixmap(rect(), m_background);
}
