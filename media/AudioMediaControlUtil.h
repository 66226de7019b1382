// An audio row's state, button, progress slider and time labels over a sound player.
#pragma once

#include "media/AudioMediaPlayPauseControlUtil.h"
#include "platform/media/SoundPlayer.h"

#include <QPointer>

class QLabel;
class QSlider;

class AudioMediaControlUtil : public AudioMediaPlayPauseControlUtil
{
    Q_OBJECT
public:
    explicit AudioMediaControlUtil(QObject *parent = nullptr);

    // Before any transition; the transitions use the player.
    void init(platform::ISoundPlayer *player, QWidget *playButton, QSlider *slider, QLabel *curTimeLabel,
        QLabel *totalTimeLabel);
    void reset();
    void onWholeDuation(int durationMs);

    int wholeDuration() const { return m_wholeDuration; }

signals:
    void signal_onFinished();

public slots:
    void onPlay() override;
    void onPause() override;
    void onResume() override;

    void slot_positionChanged(qlonglong position);
    void slot_mediaStatusChanged(QtAV::MediaStatus status);
    void slot_durationChanged(qlonglong duration);
    void slot_mediaplayer_error(platform::ISoundPlayer::Error error);
    void slot_onCurAudioSuccess_getAudioInfos(const QString &voiceId, int duration);

protected:
    void setHandleColour(const QString &colour);
    void finishSteps();

    QPointer<QSlider> m_slider;
    QPointer<QLabel> m_curTimeLabel;
    QPointer<QLabel> m_totalTimeLabel;
    int m_wholeDuration = 1;
    QPointer<platform::ISoundPlayer> m_mediaPlayer;
    QString m_audioUrl;
    // The handle colour last written, so a position update reparses the sheet only on a change.
    QString m_handleColour;
};
