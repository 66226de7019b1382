/*
 * Drives the library's media player behind the backend interface: calls go straight to the player,
 * and its signals are passed on with volume and errors converted. Video reaches the owner through
 * a surface that turns frames into images and emits them as the backend's signal. The start of
 * playback is reported when the player's state and the medium's status both allow it, as the two
 * change separately.
 */
#include "platform/media/QtMultimediaBackend.h"

#include "platform/media/MultimediaLibrary.h"

#include <QUrl>
#include <QtGlobal>

namespace QtAV {

FrameSurface::FrameSurface(QtMultimediaBackend *owner)
    : m_owner(owner)
{ }

QList<QVideoFrame::PixelFormat> FrameSurface::supportedPixelFormats(QAbstractVideoBuffer::HandleType type) const
{
    // Accepts just frames in ordinary memory, not those held in a graphics handle.
    if (type != QAbstractVideoBuffer::NoHandle)
        return {};
    return {QVideoFrame::Format_RGB32, QVideoFrame::Format_ARGB32, QVideoFrame::Format_YUV420P};
}

bool FrameSurface::present(const QVideoFrame &frame)
{
    // A frame that cannot be converted gives a null image and is skipped. The answer is still
    // true, so the player does not take it for a failed surface.
    const QImage image = frame.image();
    if (!image.isNull())
        emit m_owner->frame(image);
    return true;
}

QObject *QtMultimediaBackend::playerParentWithoutWindowSinks()
{
    // Called while the player's constructor arguments are evaluated, which puts the sink choice
    // ahead of the player's creation. The null returned is the player's parent.
    platform::useSurfaceVideoOutputOnly();
    return nullptr;
}

QtMultimediaBackend::QtMultimediaBackend()
    : m_player(playerParentWithoutWindowSinks(), QMediaPlayer::VideoSurface)
    , m_surface(this)
{
    m_player.setVideoOutput(&m_surface);
    connect(&m_player, &QMediaPlayer::positionChanged, this, &IAVPlayerBackend::positionChanged);
    connect(&m_player, &QMediaPlayer::durationChanged, this, &IAVPlayerBackend::durationChanged);
    connect(&m_player, &QMediaPlayer::audioAvailableChanged, this, &IAVPlayerBackend::audioAvailableChanged);
    connect(&m_player, &QMediaPlayer::mutedChanged, this, &IAVPlayerBackend::mutedChanged);
    connect(&m_player, &QMediaPlayer::volumeChanged, this, [this](int v) { emit volumeChanged(v / 100.0); });
    // Both enumerations number their statuses alike, EndOfMedia 7 included.
    connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
        // Passed on before the check for playing, so listeners learn that the medium is buffered
        // before they hear that it plays.
        emit mediaStatusChanged(MediaStatus(int(s)));
        reportPlayingOnceOpened();
    });
    // The player's state turns to playing at once; playback begins when the medium is open.
    connect(&m_player, &QMediaPlayer::stateChanged, this, &QtMultimediaBackend::reportPlayingOnceOpened);
    connect(&m_player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this, &QtMultimediaBackend::onError);
}

QtMultimediaBackend::~QtMultimediaBackend()
{
    // Signals are cut first, so stopping does not emit through a half-destroyed backend. The
    // surface is then detached, so the player does not keep a pointer to it; the cast picks one of
    // the overloads that take a pointer.
    m_player.disconnect(this);
    m_player.stop();
    m_player.setVideoOutput(static_cast<QAbstractVideoSurface *>(nullptr));
}

void QtMultimediaBackend::reportPlayingOnceOpened()
{
    // Runs on changes of either value, since either can come last. After play() on a medium still
    // loading, the state alone is not enough, and the later buffered status sends the signal.
    // Resuming from a pause sends it again.
    if (m_player.state() == QMediaPlayer::PlayingState && m_player.mediaStatus() == QMediaPlayer::BufferedMedia)
        emit playing();
}

void QtMultimediaBackend::onError(QMediaPlayer::Error error)
{
    // Errors without a case of their own keep this code; the player's text is passed along with
    // it.
    AVError::ErrorCode code = AVError::UnknownError;
    switch (error) {
    case QMediaPlayer::NoError:
        return;
    case QMediaPlayer::ResourceError:
    case QMediaPlayer::AccessDeniedError:
        code = AVError::OpenError;
        break;
    case QMediaPlayer::FormatError:
    case QMediaPlayer::ServiceMissingError:
        code = AVError::FormatError;
        break;
    case QMediaPlayer::NetworkError:
        code = AVError::NetworkError;
        break;
    default:
        break;
    }
    emit failed(AVError(code, m_player.errorString()));
}

void QtMultimediaBackend::load(const QString &localFile)
{
    // Returns before the medium is open; success or failure arrives through the status and error
    // signals.
    m_player.setMedia(QUrl::fromLocalFile(localFile));
}

void QtMultimediaBackend::play()
{
    m_player.play();
}

void QtMultimediaBackend::pause()
{
    m_player.pause();
}

void QtMultimediaBackend::stop()
{
    m_player.stop();
}

void QtMultimediaBackend::seek(qint64 ms)
{
    m_player.setPosition(ms);
}

qint64 QtMultimediaBackend::position() const
{
    return m_player.position();
}

qint64 QtMultimediaBackend::duration() const
{
    return m_player.duration();
}

void QtMultimediaBackend::setNotifyInterval(int ms)
{
    m_player.setNotifyInterval(ms);
}

bool QtMultimediaBackend::hasAudio() const
{
    return m_player.isAudioAvailable();
}

bool QtMultimediaBackend::isMuted() const
{
    return m_player.isMuted();
}

void QtMultimediaBackend::setMuted(bool muted)
{
    m_player.setMuted(muted);
}

qreal QtMultimediaBackend::volume() const
{
    return m_player.volume() / 100.0;
}

void QtMultimediaBackend::setVolume(qreal volume)
{
    // The player counts in whole steps from 0 to 100. Rounding matters: 0.29 * 100 is slightly
    // below 29 in floating point and would be cut to 28. A volume of 1.7 becomes 170 and is held
    // to 100.
    m_player.setVolume(qBound(0, qRound(volume * 100), 100));
}

} // namespace QtAV
