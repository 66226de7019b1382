/*
 * Drives one AVPlayer and mirrors it in a button, a slider and two time labels. init binds the
 * player and connects its signals; position reports then move the slider and, near the end, arm a
 * guard timer. The end of the medium and the guard both lead to reset, which unbinds the player,
 * stops it, finishes the state and emits signal_onFinished. After that, init must bind a player
 * again before the next play can reach one. The slider counts in notify intervals, while positions
 * are in milliseconds.
 */
#include "media/MediaControlUtil.h"

#include "media/EngineAudioMixing.h"
#include "platform/media/AVPlayer.h"
#include "platform/media/AudioOutput.h"
#include "widgets/StyleSheetUtil.h"

#include <QLabel>
#include <QSlider>
#include <QTime>
#include <QTimerEvent>

QString formatPlayTime(qint64 ms)
{
    // 3725000 ms is 3725 s: 1 hour, and the 125 s left make 2 minutes and 5 s, so the text is
    // 01:02:05. 65000 ms gives 01:05. Parts of a second are dropped.
    const qint64 seconds = ms / 1000;
    const qint64 hours = ms / 3600000;
    const qint64 minutes = (seconds - 3600 * hours) / 60;
    const qint64 rest = (seconds - 3600 * hours) % 60;
    qInfo("duration:%lld, durationSeconds:%lld, minutes:%lld, seconds:%lld", ms, seconds, minutes, rest);
    if (seconds < 3600)
        return QString::asprintf("%02lld:%02lld", minutes, rest);
    qInfo("hours:%lld", hours);
    return QString::asprintf("%02lld:%02lld:%02lld", hours, minutes, rest);
}

MediaControlUtil::MediaControlUtil(QObject *parent)
    : MediaPlayPauseControlUtil(parent)
{ }

MediaControlUtil::~MediaControlUtil()
{
    if (m_endGuardTimer != 0)
        killTimer(m_endGuardTimer);
}

void MediaControlUtil::setEndGuardTiming(int intervalMs, int marginMs)
{
    m_endGuardIntervalMs = intervalMs;
    m_endGuardMarginMs = marginMs;
}

void MediaControlUtil::init(QtAV::AVPlayer *player, QWidget *playButton, QSlider *slider, QLabel *curTimeLabel,
    QLabel *totalTimeLabel, int iconSet, bool trackStartAndNotify)
{
    m_mediaPlayer = player;
    m_playButton = playButton;
    m_slider = slider;
    m_curTimeLabel = curTimeLabel;
    m_totalTimeLabel = totalTimeLabel;
    m_iconSet = iconSet;
    m_trackStartAndNotify = trackStartAndNotify;
    if (slider)
        slider->setMinimum(1);
    if (player) {
        using QtAV::AVPlayer;
        // UniqueConnection keeps a second init with the same player from connecting the slots
        // again, which would handle each signal twice.
        connect(player, &AVPlayer::error, this, &MediaControlUtil::slot_mediaplayer_error, Qt::UniqueConnection);
        connect(
            player, &AVPlayer::positionChanged, this, &MediaControlUtil::slot_positionChanged, Qt::UniqueConnection);
        connect(player, &AVPlayer::mediaStatusChanged, this, &MediaControlUtil::slot_mediaStatusChanged,
            Qt::UniqueConnection);
        connect(
            player, &AVPlayer::durationChanged, this, &MediaControlUtil::slot_durationChanged, Qt::UniqueConnection);
        // Without this flag init leaves the slider's drag unconnected, so dragging does not seek,
        // and changes of the player's notify interval do not reach m_notifyInterval.
        if (trackStartAndNotify) {
            connect(player, &AVPlayer::started, this, &MediaControlUtil::slot_onStartPlay, Qt::UniqueConnection);
            connect(player, &AVPlayer::notifyIntervalChanged, this, &MediaControlUtil::slot_onNotifyChanged,
                Qt::UniqueConnection);
            if (slider)
                connect(
                    slider, &QSlider::sliderMoved, this, &MediaControlUtil::slot_onSlideMoved, Qt::UniqueConnection);
        }
        if (QtAV::AudioOutput *audio = player->audio()) {
            connect(audio, &QtAV::AudioOutput::muteChanged, this, &MediaControlUtil::slot_audio_mute_changed,
                Qt::UniqueConnection);
            connect(audio, &QtAV::AudioOutput::volumeChanged, this, &MediaControlUtil::slot_audio_vol_changed,
                Qt::UniqueConnection);
        }
    }
    if (iconSet == 1)
        setPlayButton(m_playButton, QStringLiteral("url(:/image/class/tool_start.png)"),
            QStringLiteral("url(:/image/class/tool_pause.png)"));
    else if (iconSet == 0)
        setPlayButton(m_playButton, QStringLiteral("url(:/image/class/icon_audio_play.png)"),
            QStringLiteral("url(:/image/class/icon_audio_pause.png)"));
    else
        setPlayButton(m_playButton, QString(), QString());
}

void MediaControlUtil::logPlayerState()
{
    qInfo("isPlaying:%d, isPaused:%d", int(m_mediaPlayer->isPlaying()), int(m_mediaPlayer->isPaused()));
}

void MediaControlUtil::onPlay()
{
    qInfo("MediaControlUtil:mediaPlayer:play");
    // The player is driven first and the state follows, so receivers of signal_onPlay find a
    // player already told to play. Without a player the state and the button still change.
    if (m_mediaPlayer) {
        logPlayerState();
        m_mediaPlayer->play();
        logPlayerState();
    }
    MediaPlayPauseControlUtil::onPlay();
    if (m_mediaPlayer) {
        if (QtAV::AudioOutput *audio = m_mediaPlayer->audio()) {
            qInfo("open:%d", int(audio->isOpen()));
            qInfo("mute:%d", int(audio->isMute()));
        }
    }
}

void MediaControlUtil::onPause()
{
    qInfo("MediaControlUtil:mediaPlayer:pause");
    if (m_mediaPlayer) {
        logPlayerState();
        m_mediaPlayer->pause(true);
        logPlayerState();
    }
    MediaPlayPauseControlUtil::onPause();
}

void MediaControlUtil::onResume()
{
    qInfo("MediaControlUtil:mediaPlayer:resume");
    if (m_mediaPlayer) {
        logPlayerState();
        m_mediaPlayer->pause(false);
        logPlayerState();
    }
    MediaPlayPauseControlUtil::onResume();
}

void MediaControlUtil::reset()
{
    qInfo("reset");
    // A repeated call ends here, so one binding is reported once even when the end of the medium
    // and the guard timer both ask for it.
    if (!m_mediaPlayer) {
        qWarning("mediaPlayer is null");
        return;
    }
    qInfo("mediaPlayer:stop");
    QtAV::AVPlayer *player = m_mediaPlayer;
    // Unbound before the stop so signals of the stop find no player.
    m_mediaPlayer = nullptr;
    player->stop();
    qInfo("resetCurTime");
    if (m_curTimeLabel)
        m_curTimeLabel->setText(formatPlayTime(0));
    if (m_slider) {
        StyleSheetUtil::setBackgroundColor(m_slider, QStringLiteral("QSlider::handle"), QStringLiteral("#ffffff"));
        m_slider->setValue(1);
    }
    // The call is virtual: a subclass finishes its own part here, before signal_onFinished tells
    // the listeners.
    onFinished();
    emit signal_onFinished();
    qInfo("reset leaves");
}

void MediaControlUtil::updateSlider(qint64 position)
{
    if (!m_slider || !m_mediaPlayer || m_notifyInterval <= 0)
        return;
    // Slider steps are whole notify intervals: at 1000 ms, a medium of 90000 ms gives the range 0
    // to 90, and position 45500 gives step 45. This replaces the millisecond maximum set by
    // updateWholeTime.
    m_slider->setRange(0, int(m_mediaPlayer->duration() / m_notifyInterval));
    m_slider->setValue(int(position / m_notifyInterval));
}

void MediaControlUtil::slot_positionChanged(qlonglong position)
{
    if (!showPlayPosition(m_curTimeLabel, position))
        return;
    if (m_slider)
        updateSlider(position);
    // m_wholeDuration starts at 1, so the guard stays off until updateWholeTime brings a real
    // length. With 60000 ms and the default margin of 1000, the first position above 59000 starts
    // the timer, and its nonzero id keeps later positions from starting another. The default
    // interval leaves the player 5000 ms to report its own end.
    if (m_wholeDuration > 1 && position > m_wholeDuration - m_endGuardMarginMs && m_endGuardTimer == 0) {
        qInfo("<VideoPlayer>begin endGuardTimer");
        m_endGuardTimer = startTimer(m_endGuardIntervalMs, Qt::CoarseTimer);
    }
}

void MediaControlUtil::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_endGuardTimer || m_endGuardTimer == 0) {
        MediaPlayPauseControlUtil::timerEvent(event);
        return;
    }
    // A player still bound at this point has not been through reset, so the guard finishes the
    // play itself; after a reported end the pointer is already null.
    if (m_mediaPlayer) {
        qCritical("<VideoPlayer>not meet video end");
        reset();
    } else {
        qInfo("maybe already finished");
    }
}

void MediaControlUtil::slot_mediaStatusChanged(QtAV::MediaStatus status)
{
    qInfo("slot_mediaStatusChanged status:%d", int(status));
    if (status == QtAV::EndOfMedia) {
        qInfo("reach the end");
        qInfo("mediaPlayer:EndOfMedia");
        reset();
    }
}

void MediaControlUtil::slot_durationChanged(qlonglong duration)
{
    Q_UNUSED(duration)
}

void MediaControlUtil::slot_mediaplayer_error(const QtAV::AVError &error)
{
    qCritical("slot_mediaplayer_error code:%d, description:%s", int(error.error()), qUtf8Printable(error.string()));
}

void MediaControlUtil::slot_onStartPlay()
{
    if (!m_totalTimeLabel || !m_mediaPlayer)
        return;
    const QTime stop = QTime(0, 0).addMSecs(int(m_mediaPlayer->mediaStopPosition()));
    m_totalTimeLabel->setText(stop.toString(QStringLiteral("mm:ss")));
}

void MediaControlUtil::slot_onNotifyChanged()
{
    if (!m_mediaPlayer || !m_slider)
        return;
    m_notifyInterval = m_mediaPlayer->notifyInterval();
    // The interval is the slider's scale, so range and value are set again at once instead of at
    // the next position report.
    updateSlider(m_mediaPlayer->position());
}

void MediaControlUtil::slot_audio_mute_changed(bool mute)
{
    qInfo("arg:%d", int(mute));
}

void MediaControlUtil::slot_audio_vol_changed(double val)
{
    qInfo("arg:%f", val);
}

void MediaControlUtil::slot_onSlideMoved(int value)
{
    // The inverse of updateSlider: step 45 at 1000 ms seeks to 45000 ms.
    if (m_mediaPlayer && m_mediaPlayer->isPlaying())
        m_mediaPlayer->seek(qint64(value) * m_notifyInterval);
}

void MediaControlUtil::updateWholeTime(int durationMs)
{
    m_wholeDuration = durationMs;
    if (m_slider) {
        m_slider->setMaximum(durationMs);
        qInfo("%s", qUtf8Printable(QStringLiteral("<PlayingProgress> maxDuration:%1").arg(durationMs)));
    }
    const QString text = formatPlayTime(durationMs);
    qInfo("%s",
        qUtf8Printable(
            QStringLiteral("updateWholeTime, audioTotalDuration:%1, durationString:%2").arg(durationMs).arg(text)));
    if (m_totalTimeLabel)
        m_totalTimeLabel->setText(text);
}
