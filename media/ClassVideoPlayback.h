// What the class video players share: the player with its decoder order, the teacher's mixed
// sound track (the player's own sound muted while the engine mixes it), the own microphone kept
// off while the video plays, and, for the students' players, the choice of the local copy or the
// stream with the play that starts by itself when no play command comes in time.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class MediaWithAgoraMixingControlUtil;
class QTimer;
struct VideoMaterial;

namespace QtAV {
class AVPlayer;
}

class ClassVideoPlayback : public QObject
{
    Q_OBJECT
public:
    static constexpr int kNoPlayFallbackMs = 4000;

    // The util belongs to the player window and outlives this piece.
    explicit ClassVideoPlayback(MediaWithAgoraMixingControlUtil *util, QObject *parent = nullptr);

    // Makes the player, a child of owner; logSystem adds the system line the class players log.
    QtAV::AVPlayer *createPlayer(QObject *owner, bool logSystem);
    QtAV::AVPlayer *player() const { return m_player; }

    // Opens the material from the local download when it is there (mixing its sound track when
    // that is downloaded too and mixing is on), else streams it; then starts the fallback timer.
    void openMaterial(const VideoMaterial &material);
    QString localVideoPath() const { return m_localVideoPath; }
    QString localAudioPath() const { return m_localAudioPath; }

    // The engine plays the sound track; the player's own sound is muted.
    void mixAudio(const QString &audioUrl, const QString &audioFilePath);
    bool mixesAudio() const { return m_mixesAudio; }
    void muteMixedPlayerSound();

    // How the own microphone is switched: the class's switch (the class window hands it down), or none
    // outside a class. A restorer, when set, decides instead whether it comes back on unmute.
    void setMicrophone(std::function<void(bool on)> microphone);
    void setMicrophoneRestorer(std::function<void()> restorer);
    void muteSelfAudio();
    // Only a mute this player made is lifted.
    void unmuteSelfAudio();
    bool isSelfAudioMuted() const { return m_selfAudioMuted; }

    QTimer *fallbackTimer() const { return m_fallbackTimer; }
    bool didVideoPlayMsgReceived() const { return m_didVideoPlayMsgReceived; }
    void setVideoPlayMsgReceived(bool received) { m_didVideoPlayMsgReceived = received; }
    // A play command: ignored when one came already.
    void onPlay();
    // The fallback: the player starts by itself unless a play came.
    void playUnlessCommanded();

private:
    void pressPlay();

    MediaWithAgoraMixingControlUtil *m_util = nullptr;
    QtAV::AVPlayer *m_player = nullptr;
    QTimer *m_fallbackTimer = nullptr;
    std::function<void(bool on)> m_microphone;
    std::function<void()> m_microphoneRestorer;
    QString m_localAudioPath;
    QString m_localVideoPath;
    bool m_mixesAudio = false;
    bool m_selfAudioMuted = false;
    bool m_didVideoPlayMsgReceived = false;
};
