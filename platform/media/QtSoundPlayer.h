// The sound player over the multimedia library; part of its plugin.
#pragma once

#include "platform/media/SoundPlayer.h"

// Declared only, so that includers need not pull in the multimedia headers.
class QMediaPlayer;

namespace platform {

class QtSoundPlayer final : public ISoundPlayer
{
    Q_OBJECT
public:
    // The parent has no default, so callers must decide who owns the player; null leaves that to
    // them.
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
    // Set in the constructor and not replaced later, so the methods use it without a null check.
    QMediaPlayer *m_player; // a child
};

} // namespace platform
