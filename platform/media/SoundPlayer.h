// A player for sounds and voice clips, so that callers need not link the multimedia library: the
// program makes one through createSoundPlayer (platform/media/MultimediaLibrary.h).
#pragma once

#include "platform/media/AVError.h"

#include <QObject>
#include <QString>
#include <QUrl>

namespace platform {

class ISoundPlayer : public QObject
{
    Q_OBJECT
public:
    // The numbers of the multimedia library's player, so that logged values read the same; so has
    // QtAV::MediaStatus, which the medium's status is given in.
    enum State
    {
        StoppedState = 0,
        PlayingState = 1,
        PausedState = 2,
    };
    Q_ENUM(State)
    enum Error
    {
        NoError = 0,
        ResourceError = 1,
        FormatError = 2,
        NetworkError = 3,
        AccessDeniedError = 4,
        ServiceMissingError = 5,
        MediaIsPlaylist = 6,
    };
    Q_ENUM(Error)

    using QObject::QObject;

    // An empty address: no medium.
    virtual void setMedia(const QUrl &url) = 0;
    virtual QUrl media() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void setVolume(int volume) = 0; // 0 .. 100
    virtual int volume() const = 0;
    virtual void setMuted(bool muted) = 0;
    virtual bool isMuted() const = 0;
    virtual qint64 position() const = 0;
    virtual qint64 duration() const = 0;
    virtual State state() const = 0;
    virtual QtAV::MediaStatus mediaStatus() const = 0;
    virtual Error error() const = 0;
    virtual QString errorString() const = 0;

signals:
    void stateChanged(platform::ISoundPlayer::State state);
    void mediaStatusChanged(QtAV::MediaStatus status);
    void positionChanged(qint64 position);
    void durationChanged(qint64 duration);
    void volumeChanged(int volume);
    void mutedChanged(bool muted);
    void errorOccurred(platform::ISoundPlayer::Error error);
};

} // namespace platform
