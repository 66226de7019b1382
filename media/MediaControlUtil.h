// A video player's state, button, progress slider and time labels, bound to one AVPlayer at a time,
// with a guard that finishes the play when the player never reports its end.
#pragma once

#include "media/MediaPlayPauseControlUtil.h"
#include "platform/media/AVPlayer.h"

#include <QPointer>

class QLabel;
class QSlider;

// "mm:ss" below an hour, else "hh:mm:ss".
QString formatPlayTime(qint64 ms);

class MediaControlUtil : public MediaPlayPauseControlUtil
{
    Q_OBJECT
public:
    static constexpr int kEndGuardIntervalMs = 5000;
    static constexpr int kEndGuardMarginMs = 1000;

    explicit MediaControlUtil(QObject *parent = nullptr);
    ~MediaControlUtil() override;

    // Any widget may be null. iconSet 1: tool images, 0: audio images, else none.
    void init(QtAV::AVPlayer *player, QWidget *playButton, QSlider *slider, QLabel *curTimeLabel,
        QLabel *totalTimeLabel, int iconSet = 99, bool trackStartAndNotify = false);
    // Stops and unbinds the player, clears the labels and the slider, finishes and reports it.
    void reset();
    void updateWholeTime(int durationMs);
    void updateSlider(qint64 position);

    int wholeDuration() const { return m_wholeDuration; }
    int notifyInterval() const { return m_notifyInterval; }
    QtAV::AVPlayer *mediaPlayer() const { return m_mediaPlayer; }
    int endGuardTimer() const { return m_endGuardTimer; }
    // Tick and margin of the end guard; takes effect when the guard is armed.
    void setEndGuardTiming(int intervalMs, int marginMs);

signals:
    void signal_onFinished();

public slots:
    void onPlay() override;
    void onPause() override;
    void onResume() override;

    void slot_positionChanged(qlonglong position);
    void slot_mediaStatusChanged(QtAV::MediaStatus status);
    void slot_durationChanged(qlonglong duration);
    void slot_mediaplayer_error(const QtAV::AVError &error);
    void slot_onStartPlay();
    void slot_onNotifyChanged();
    void slot_audio_mute_changed(bool mute);
    void slot_audio_vol_changed(double val);
    void slot_onSlideMoved(int value);

protected:
    void timerEvent(QTimerEvent *event) override;
    void logPlayerState();

    int m_notifyInterval = 1000;
    bool m_trackStartAndNotify = false;
    QPointer<QSlider> m_slider;
    QPointer<QLabel> m_curTimeLabel;
    QPointer<QLabel> m_totalTimeLabel;
    int m_wholeDuration = 1;
    QPointer<QtAV::AVPlayer> m_mediaPlayer;
    int m_endGuardTimer = 0;
    int m_iconSet = 99;
    int m_endGuardIntervalMs = kEndGuardIntervalMs;
    int m_endGuardMarginMs = kEndGuardMarginMs;
};
