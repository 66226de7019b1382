// The sound player and recorder over the multimedia library; part of its plugin.
#pragma once

#include "platform/media/AudioRecorder.h"
#include "platform/media/SoundPlayer.h"

class QAudioRecorder;
class QMediaPlayer;

namespace platform {

class QtSoundPlayer final : public ISoundPlayer
{
    Q_OBJECT
public:
    explicit QtSoundPlayer(QObject *parent);

    void setMedia(const QUrl &url) override;
    QUrl media() const override;
    void play() override;
    void pause() override;
    void stop() override;
    void setVolume(int volume) override;
    int volume() const override;
    void setMuted(bool muted) override;
    bool isMuted() const override;
    qint64 position() const override;
    qint64 duration() const override;
    State state() const override;
    QtAV::MediaStatus mediaStatus() const override;
    Error error() const override;
    QString errorString() const override;

private:
    QMediaPlayer *m_player; // a child
};

class QtAudioRecorder final : public IAudioRecorder
{
    Q_OBJECT
public:
    explicit QtAudioRecorder(QObject *parent);

    void setOutputLocation(const QUrl &location) override;
    void setAudioInput(const QString &name) override;
    void setEncodingSettings(const AudioEncoderSettings &settings, const QString &container) override;
    void record() override;
    void stop() override;
    QStringList audioInputs() const override;
    QString audioInputDescription(const QString &name) const override;
    QString errorString() const override;

private:
    QAudioRecorder *m_recorder; // a child
};

} // namespace platform
