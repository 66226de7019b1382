/*
 * Plays sounds by forwarding calls to a QMediaPlayer child and relaying its signals as those of
 * ISoundPlayer. Enum values cross by plain casts, in signals and getters alike, so both sides must
 * keep the same numbers. The initializer at the end registers factories for these classes while
 * statics are initialised, so callers get them through interfaces.
 */
#include "platform/media/QtSoundPlayer.h"

#include "platform/media/MultimediaLibrary.h"
#include "platform/media/QtAudioFileOutput.h"
#include "platform/media/QtAudioRecorder.h"
#include "platform/media/QtMultimediaBackend.h"

#include <QMediaPlayer>

namespace platform {

QtSoundPlayer::QtSoundPlayer(QObject *parent)
    : ISoundPlayer(parent)
    , m_player(new QMediaPlayer(this))
{
    // Both sides number their states, statuses and errors alike.
    connect(
        m_player, &QMediaPlayer::stateChanged, this, [this](QMediaPlayer::State s) { emit stateChanged(State(s)); });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
        [this](QMediaPlayer::MediaStatus s) { emit mediaStatusChanged(QtAV::MediaStatus(s)); });
    // QMediaPlayer has both a getter and a signal named error, so the overload is picked by
    // argument type.
    connect(m_player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this,
        [this](QMediaPlayer::Error e) { emit errorOccurred(Error(e)); });
    // From here on the argument types match, so signal is chained to signal without a lambda to
    // cast.
    connect(m_player, &QMediaPlayer::positionChanged, this, &ISoundPlayer::positionChanged);
    connect(m_player, &QMediaPlayer::durationChanged, this, &ISoundPlayer::durationChanged);
    connect(m_player, &QMediaPlayer::volumeChanged, this, &ISoundPlayer::volumeChanged);
    connect(m_player, &QMediaPlayer::mutedChanged, this, &ISoundPlayer::mutedChanged);
}

void QtSoundPlayer::setMedia(const QUrl &url)
{
    m_player->setMedia(url);
}

QUrl QtSoundPlayer::media() const
{
    // Read back from the player, with no copy kept here; without a medium the address is empty.
    return m_player->media().request().url();
}

void QtSoundPlayer::play()
{
    m_player->play();
}

void QtSoundPlayer::pause()
{
    m_player->pause();
}

void QtSoundPlayer::stop()
{
    m_player->stop();
}

void QtSoundPlayer::setVolume(int volume)
{
    m_player->setVolume(volume);
}

int QtSoundPlayer::volume() const
{
    return m_player->volume();
}

void QtSoundPlayer::setMuted(bool muted)
{
    m_player->setMuted(muted);
}

bool QtSoundPlayer::isMuted() const
{
    return m_player->isMuted();
}

qint64 QtSoundPlayer::position() const
{
    return m_player->position();
}

qint64 QtSoundPlayer::duration() const
{
    return m_player->duration();
}

ISoundPlayer::State QtSoundPlayer::state() const
{
    return State(m_player->state());
}

QtAV::MediaStatus QtSoundPlayer::mediaStatus() const
{
    return QtAV::MediaStatus(m_player->mediaStatus());
}

ISoundPlayer::Error QtSoundPlayer::error() const
{
    // For example, AccessDeniedError is 4 on both sides; renumbering one enum alone would silently
    // change the meaning.
    return Error(m_player->error());
}

QString QtSoundPlayer::errorString() const
{
    return m_player->errorString();
}

namespace {

// The variable exists for its initializer's side effect. The factories are matched by position, so
// their order must stay.
const bool registered = registerMultimedia({
    []() -> QtAV::IAVPlayerBackend * { return new QtAV::QtMultimediaBackend; },
    [](QObject *parent) -> ISoundPlayer * { return new QtSoundPlayer(parent); },
    [](QObject *parent) -> IAudioRecorder * { return new QtAudioRecorder(parent); },
    [](QObject *parent) -> IAudioFileOutput * { return new QtAudioFileOutput(parent); },
});

} // namespace

} // namespace platform
