#include "media/PeltoVideoPlayer.h"

#include "media/MediaControlUtil.h"
#include "platform/media/VideoOutput.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/StyleSheetUtil.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

const QString kPauseImage = QStringLiteral("url(:/image/class/tool_pause.png)");
const QString kStartImage = QStringLiteral("url(:/image/class/tool_start.png)");

QPushButton *button(const QString &name, QWidget *parent, const QSize &size)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    b->setFixedSize(size);
    return b;
}

QLabel *timeLabel(const QString &name, const QString &text, QWidget *parent, int width)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFixedSize(width, 25);
    return label;
}

} // namespace

PeltoVideoPlayer::PeltoVideoPlayer(QWidget *parent)
    : BaseMainWidget(parent)
    , m_background(QStringLiteral(":/image/oldpreview/videobase.png"))
{
    buildForm();
    setWindowFlag(Qt::FramelessWindowHint);
    initPlayer();
}

PeltoVideoPlayer::~PeltoVideoPlayer()
{
    // The renderer goes with the window; the player must not paint into it meanwhile.
    if (m_player)
        m_player->clearVideoRenderers();
}

void PeltoVideoPlayer::buildForm()
{
    setObjectName(QStringLiteral("peltovideoplayer"));
    setWindowTitle(QStringLiteral("Pelto视频播放"));
    resize(1026, 690);
    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(1);
    m_layout->setContentsMargins(1, 1, 1, 0);

    auto *title = new QWidget(this);
    title->setObjectName(QStringLiteral("MainTitleBar"));
    title->setAttribute(Qt::WA_StyledBackground);
    title->setMinimumSize(1024, 40);
    title->setFixedHeight(40);
    auto *titleRow = new QHBoxLayout(title);
    titleRow->addStretch();
    auto *icon = new QWidget(title);
    icon->setObjectName(QStringLiteral("TitleIcon"));
    icon->setAttribute(Qt::WA_StyledBackground);
    icon->setFixedSize(110, 30);
    titleRow->addWidget(icon);
    titleRow->addStretch();
    QPushButton *minimise = button(QStringLiteral("btnMin"), title, QSize(20, 20));
    titleRow->addWidget(minimise);
    QPushButton *close = button(QStringLiteral("btnClose"), title, QSize(20, 20));
    titleRow->addWidget(close);
    m_layout->addWidget(title);

    m_placeholder = new QWidget(this);
    m_placeholder->setObjectName(QStringLiteral("widget"));
    m_placeholder->setMinimumSize(1024, 600);
    m_layout->addWidget(m_placeholder, 1);

    auto *tools = new QWidget(this);
    tools->setObjectName(QStringLiteral("widget_video_tool"));
    tools->setAttribute(Qt::WA_StyledBackground);
    tools->setMinimumSize(1024, 42);
    tools->setFixedHeight(42);
    auto *row = new QHBoxLayout(tools);
    // Only the fixed spacers separate the controls: with the style's spacing on top, the row is wider than
    // the window and the slider runs into the time labels.
    row->setSpacing(0);
    row->setContentsMargins(12, 0, 12, 0);
    m_btnPlay = button(QStringLiteral("btnPlayPreviewVideo"), tools, QSize(24, 24));
    StyleSheetUtil::setBorderImage(
        m_btnPlay, QStringLiteral("QPushButton"), QStringLiteral("url(:/image/class/icon_audio_play.png)"));
    row->addWidget(m_btnPlay);
    row->addSpacing(10);
    m_slider = new QSlider(Qt::Horizontal, tools);
    m_slider->setObjectName(QStringLiteral("videoPlaySlider"));
    m_slider->setMinimumWidth(803);
    row->addWidget(m_slider, 1);
    row->addSpacing(10);
    m_labelCurrentTime = timeLabel(QStringLiteral("labelCurrentTime"), QStringLiteral("00:00"), tools, 48);
    row->addWidget(m_labelCurrentTime);
    row->addWidget(timeLabel(QStringLiteral("labelTime_3"), QStringLiteral("/"), tools, 10));
    m_labelEndTime = timeLabel(QStringLiteral("labelEndTime"), QStringLiteral("00:00"), tools, 48);
    row->addWidget(m_labelEndTime);
    row->addSpacing(10);
    m_btnShowMaximum = button(QStringLiteral("btnShowMaximmum"), tools, QSize(28, 28));
    m_btnShowMaximum->setCheckable(true);
    StyleSheetUtil::setBorderImage(
        m_btnShowMaximum, QStringLiteral("QPushButton"), QStringLiteral("url(:/image/class/tool_full_screen.png)"));
    row->addWidget(m_btnShowMaximum);
    m_layout->addWidget(tools);

    connect(minimise, &QPushButton::clicked, this, &PeltoVideoPlayer::on_btnMin_clicked);
    connect(close, &QPushButton::clicked, this, &PeltoVideoPlayer::on_btnClose_clicked);
    connect(m_btnPlay, &QPushButton::clicked, this, &PeltoVideoPlayer::on_btnPlayPreviewVideo_clicked);
    connect(m_btnShowMaximum, &QPushButton::clicked, this, &PeltoVideoPlayer::on_btnShowMaximmum_clicked);
}

void PeltoVideoPlayer::initPlayer()
{
    m_player = new QtAV::AVPlayer(this);
    m_player->setVideoDecoderPriority({QStringLiteral("FFmpeg")});
    m_videoOutput = new QtAV::VideoOutput(QtAV::VideoRendererId_Widget, this);
    QWidget *video = m_videoOutput->widget();
    if (!video) {
        MessageBoxGate::warning(nullptr, QStringLiteral("QtAV error"), tr("Can not create video renderer"));
        return;
    }
    m_layout->removeWidget(m_placeholder);
    m_placeholder->hide();
    m_layout->insertWidget(1, video, 1);
    video->adjustSize();
    m_player->setRenderer(m_videoOutput);
    connect(m_slider, &QSlider::sliderMoved, this, qOverload<int>(&PeltoVideoPlayer::seekBySlider));
    connect(m_slider, &QSlider::sliderPressed, this, qOverload<>(&PeltoVideoPlayer::seekBySlider));
    connect(m_player, &QtAV::AVPlayer::positionChanged, this, &PeltoVideoPlayer::updateSlider);
    connect(m_player, &QtAV::AVPlayer::positionChanged, this, &PeltoVideoPlayer::onPositionChange);
    connect(m_player, &QtAV::AVPlayer::started, this, &PeltoVideoPlayer::onStartPlay);
    connect(m_player, &QtAV::AVPlayer::stopped, this, &PeltoVideoPlayer::onStopPlay);
    connect(m_player, &QtAV::AVPlayer::notifyIntervalChanged, this, &PeltoVideoPlayer::updateSliderUnit);
    connect(m_player, &QtAV::AVPlayer::stateChanged, this, &PeltoVideoPlayer::onStateChanged);
}

void PeltoVideoPlayer::openUrl(const QString &url)
{
    if (url.isEmpty()) {
        qCritical("Open video url is empty.");
        return;
    }
    qInfo().noquote() << "Open video url is :" << url;
    m_videoUrl = url;
    m_player->play(url);
    showPlayImage(kPauseImage);
}

void PeltoVideoPlayer::setSliderRange(qint64 position)
{
    m_slider->setRange(0, int(m_player->duration() / m_unit));
    m_slider->setValue(int(position / m_unit));
}

void PeltoVideoPlayer::onStartPlay()
{
    m_labelEndTime->setText(formatPlayTime(m_player->mediaStopPosition()));
    setSliderRange(m_player->position());
}

void PeltoVideoPlayer::updateSlider(qlonglong value)
{
    setSliderRange(value);
}

void PeltoVideoPlayer::updateSliderUnit()
{
    // A zero interval would divide by zero; the last unit stays.
    if (m_player->notifyInterval() > 0)
        m_unit = m_player->notifyInterval();
    setSliderRange(m_player->position());
}

void PeltoVideoPlayer::onPositionChange(qlonglong pos)
{
    m_labelCurrentTime->setText(formatPlayTime(pos));
}

void PeltoVideoPlayer::onStopPlay()
{
    m_slider->setRange(0, int(m_player->duration() / m_unit));
    m_slider->setValue(0);
    m_labelCurrentTime->setText(QStringLiteral("00:00"));
    showPlayImage(kStartImage);
}

void PeltoVideoPlayer::seekBySlider(int value)
{
    if (!m_player->isPlaying())
        return;
    m_player->seek(qint64(value) * m_unit);
}

void PeltoVideoPlayer::seekBySlider()
{
    seekBySlider(m_slider->value());
}

void PeltoVideoPlayer::onStateChanged(QtAV::AVPlayer::State state)
{
    qInfo() << "Current state : " << state;
}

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

void PeltoVideoPlayer::on_btnShowMaximmum_clicked(bool checked)
{
    if (checked) {
        showMaximized();
        StyleSheetUtil::setBorderImage(m_btnShowMaximum, QStringLiteral("QPushButton"),
            QStringLiteral("url(:/image/class/tool_no_full_screen.png)"));
    } else {
        showNormal();
        StyleSheetUtil::setBorderImage(
            m_btnShowMaximum, QStringLiteral("QPushButton"), QStringLiteral("url(:/image/class/tool_full_screen.png)"));
    }
    m_maximized = checked;
}

void PeltoVideoPlayer::on_btnClose_clicked()
{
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
    StyleSheetUtil::setBorderImage(m_btnPlay, QStringLiteral("QPushButton"), image);
}

void PeltoVideoPlayer::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(rect(), m_background);
}
