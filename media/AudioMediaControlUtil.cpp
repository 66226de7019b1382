/*
 * Ties a sound player to a play button, a slider and two time labels. Reported positions move the
 * slider and the current time, and the end of the media rewinds both. The total length comes from
 * RequestAudioInfos, matched by voice id, and not from the player's own duration signal. init()
 * must run first, as it stores the widgets and makes the connections.
 */
#include "media/AudioMediaControlUtil.h"

#include "media/EngineAudioMixing.h"
#include "media/MediaControlUtil.h"
#include "net/ElapsedTimeLog.h"
#include "net/RequestAudioInfos.h"
#include "widgets/StyleSheetUtil.h"

#include <QLabel>
#include <QSlider>

AudioMediaControlUtil::AudioMediaControlUtil(QObject *parent)
    : AudioMediaPlayPauseControlUtil(parent)
{ }

void AudioMediaControlUtil::init(
    platform::ISoundPlayer *player, QWidget *playButton, QSlider *slider, QLabel *curTimeLabel, QLabel *totalTimeLabel)
{
    m_mediaPlayer = player;
    m_playButton = playButton;
    m_slider = slider;
    m_curTimeLabel = curTimeLabel;
    m_totalTimeLabel = totalTimeLabel;
    if (slider)
        slider->setMinimum(1);
    // Unique connections let init() run again with the same player without a slot being called
    // twice per signal.
    if (player) {
        connect(player, &platform::ISoundPlayer::errorOccurred, this, &AudioMediaControlUtil::slot_mediaplayer_error,
            Qt::UniqueConnection);
        connect(player, &platform::ISoundPlayer::positionChanged, this, &AudioMediaControlUtil::slot_positionChanged,
            Qt::UniqueConnection);
        connect(player, &platform::ISoundPlayer::mediaStatusChanged, this,
            &AudioMediaControlUtil::slot_mediaStatusChanged, Qt::UniqueConnection);
        connect(player, &platform::ISoundPlayer::durationChanged, this, &AudioMediaControlUtil::slot_durationChanged,
            Qt::UniqueConnection);
    }
    connect(RequestAudioInfos::instance(), &RequestAudioInfos::signal_onCurAudioSuccess, this,
        &AudioMediaControlUtil::slot_onCurAudioSuccess_getAudioInfos, Qt::UniqueConnection);
    setPlayButton(m_playButton, QStringLiteral("url(:/image/class/icon_audio_play.png)"),
        QStringLiteral("url(:/image/class/icon_audio_pause.png)"));
}

void AudioMediaControlUtil::onPlay()
{
    qInfo("mediaPlayer:play");
    if (m_mediaPlayer)
        m_mediaPlayer->play();
    AudioMediaPlayPauseControlUtil::onPlay();
}

void AudioMediaControlUtil::onPause()
{
    qInfo("mediaPlayer:pause");
    if (m_mediaPlayer)
        m_mediaPlayer->pause();
    AudioMediaPlayPauseControlUtil::onPause();
}

// Resuming uses the same play() as a fresh start; only the base class step differs.
void AudioMediaControlUtil::onResume()
{
    qInfo("mediaPlayer:resume");
    if (m_mediaPlayer)
        m_mediaPlayer->play();
    AudioMediaPlayPauseControlUtil::onResume();
}

// Positions arrive repeatedly, so the sheet is rebuilt only on a change: the first position sets
// #ff8278, and the next ones return early until finishSteps() sets #ffffff.
void AudioMediaControlUtil::setHandleColour(const QString &colour)
{
    if (!m_slider || m_handleColour == colour)
        return;
    m_handleColour = colour;
    StyleSheetUtil::setBackgroundColor(m_slider, QStringLiteral("QSlider::handle"), colour);
}

// Shared by reset() and the end of the media. The player is stopped first, so a position reported
// during stop() is overwritten by the zero time and the slider's rest value. The signal goes last,
// and its receivers find everything already reset.
void AudioMediaControlUtil::finishSteps()
{
    qInfo("mediaPlayer:stop");
    if (m_mediaPlayer)
        m_mediaPlayer->stop();
    qInfo("resetCurTime");
    if (m_curTimeLabel)
        m_curTimeLabel->setText(formatPlayTime(0));
    if (m_slider) {
        setHandleColour(QStringLiteral("#ffffff"));
        // The rest position is 1, the minimum set in init().
        m_slider->setValue(1);
    }
    onFinished();
    emit signal_onFinished();
}

void AudioMediaControlUtil::reset()
{
    qInfo("reset");
    finishSteps();
}

// When showPlayPosition() returns false, the slider is left alone too.
void AudioMediaControlUtil::slot_positionChanged(qlonglong position)
{
    if (!showPlayPosition(m_curTimeLabel, position))
        return;
    if (m_slider) {
        setHandleColour(QStringLiteral("#ff8278"));
        // Limited before the cast: a position of 3000000000 becomes 2147483647 instead of turning
        // negative.
        m_slider->setValue(int(qMin<qlonglong>(position, std::numeric_limits<int>::max())));
    }
}

void AudioMediaControlUtil::slot_mediaStatusChanged(QtAV::MediaStatus status)
{
    qInfo("slot_mediaStatusChanged status:%d", int(status));
    if (status == QtAV::EndOfMedia) {
        qInfo("reach the end");
        qInfo("mediaPlayer:EndOfMedia");
        finishSteps();
    }
}

void AudioMediaControlUtil::slot_durationChanged(qlonglong duration)
{
    Q_UNUSED(duration)
}

void AudioMediaControlUtil::slot_mediaplayer_error(platform::ISoundPlayer::Error error)
{
    qCritical("slot_mediaplayer_error error:%d", int(error));
}

// The sender is a shared instance that may answer for other audio, so only the id of the current
// one is accepted.
void AudioMediaControlUtil::slot_onCurAudioSuccess_getAudioInfos(const QString &voiceId, int duration)
{
    if (voiceId == m_audioUrl)
        onWholeDuation(duration);
}

void AudioMediaControlUtil::onWholeDuation(int durationMs)
{
    ElapsedTimeLog timeLog(QStringLiteral("OpenAudioWidget"),
        QStringLiteral("%1:%2").arg(QStringLiteral("AudioMediaControlUtil::onWholeDuation")).arg(__LINE__));
    m_wholeDuration = durationMs;
    // The slider's range is the length in milliseconds, so 65000 gives a maximum of 65000 and
    // positions are set without scaling.
    if (m_slider)
        m_slider->setMaximum(durationMs);
    const QString text = formatPlayTime(durationMs);
    qInfo("updateWholeTime, audioTotalDuration:%d, durationString:%s", durationMs, qUtf8Printable(text));
    if (m_totalTimeLabel)
        m_totalTimeLabel->setText(text);
    timeLog.print();
}
