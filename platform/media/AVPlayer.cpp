/*
 * Keeps one playback state over a back-end, from play, pause and stop calls and from what the
 * back-end signals. A local file goes straight to the back-end; an https address is first
 * downloaded whole into a temporary file, which is then loaded like any other. A non-null m_fetch
 * marks a download under way, during which pausing and resuming change only the state. Errors
 * found here, in the download or in the back-end all end in fail(), which brings the player back
 * to stopped.
 */
#include "platform/media/AVPlayer.h"

#include "platform/media/AudioOutput.h"
#include "platform/media/IAVPlayerBackend.h"
#include "platform/media/MultimediaLibrary.h"
#include "platform/media/VideoOutput.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QUrl>

namespace QtAV {

namespace {

AVPlayer::BackendFactory &installedFactory()
{
    // Built on first use, so it exists whether a factory is installed or a player is made first.
    // While it is empty it tests false and makeBackend takes the default.
    static AVPlayer::BackendFactory factory;
    return factory;
}

std::unique_ptr<IAVPlayerBackend> makeBackend()
{
    if (installedFactory())
        return installedFactory()();
    return platform::createAVPlayerBackend();
}

void registerTypes()
{
    static const bool done = [] {
        qRegisterMetaType<QtAV::AVError>("QtAV::AVError");
        qRegisterMetaType<QtAV::MediaStatus>("QtAV::MediaStatus");
        qRegisterMetaType<QtAV::AVPlayer::State>("QtAV::AVPlayer::State");
        return true;
    }();
    Q_UNUSED(done)
}

} // namespace

AVPlayer::AVPlayer(QObject *parent)
    : AVPlayer(makeBackend(), parent)
{ }

AVPlayer::AVPlayer(std::unique_ptr<IAVPlayerBackend> backend, QObject *parent)
    : QObject(parent)
    , m_backend(std::move(backend))
{
    registerTypes();
    // AudioOutput keeps the raw back-end pointer. As a child it is deleted after the destructor
    // body has already reset the back-end, so its own destruction must not touch that pointer.
    m_audio = new AudioOutput(m_backend.get(), this);
    m_backend->setNotifyInterval(m_notifyInterval);
    connectBackend();
}

AVPlayer::~AVPlayer()
{
    // Cuts off a running download before anything is torn down, so its signals no longer reach
    // this object.
    dropFetch();
    // The back-end goes first so no signal of it reaches a half-destroyed player.
    m_backend->disconnect(this);
    m_backend.reset();
}

void AVPlayer::setBackendFactory(BackendFactory factory)
{
    installedFactory() = std::move(factory);
}

void AVPlayer::connectBackend()
{
    IAVPlayerBackend *b = m_backend.get();
    // Progress is reported while playing only: a back-end may still report a settling position
    // after a pause or a stop.
    connect(b, &IAVPlayerBackend::positionChanged, this, [this](qint64 ms) {
        if (m_state == PlayingState)
            emit positionChanged(ms);
    });
    connect(b, &IAVPlayerBackend::durationChanged, this, &AVPlayer::durationChanged);
    connect(b, &IAVPlayerBackend::audioAvailableChanged, this, [this](bool available) {
        // A report of no sound settles nothing yet; for a silent medium onBackendPlaying sets the
        // flag once playback begins.
        if (available)
            m_tracksKnown = true;
    });
    connect(b, &IAVPlayerBackend::mediaStatusChanged, this, &AVPlayer::onBackendStatus);
    connect(b, &IAVPlayerBackend::playing, this, &AVPlayer::onBackendPlaying);
    connect(b, &IAVPlayerBackend::failed, this, &AVPlayer::fail);
    // Frames may come from a decoder thread; renderers take them there.
    connect(b, &IAVPlayerBackend::frame, this, &AVPlayer::onFrame, Qt::DirectConnection);
}

void AVPlayer::setRenderer(VideoOutput *renderer)
{
    // onFrame walks this list on whatever thread emits the frame, hence the lock. Renderers
    // deleted meanwhile have become null pointers and are swept out here, and one added twice is
    // kept once so it gets each picture once.
    QMutexLocker lock(&m_renderersMutex);
    m_renderers.removeAll(nullptr);
    if (renderer && !m_renderers.contains(renderer))
        m_renderers.append(renderer);
}

void AVPlayer::clearVideoRenderers()
{
    QMutexLocker lock(&m_renderersMutex);
    m_renderers.clear();
}

void AVPlayer::onFrame(const QImage &image)
{
    // Held while the renderers take the picture, so clearVideoRenderers returns only after a frame
    // in progress is handed out. The mutex is not recursive: a renderer must not change the list
    // from inside receive().
    QMutexLocker lock(&m_renderersMutex);
    for (const QPointer<VideoOutput> &renderer : qAsConst(m_renderers)) {
        if (renderer)
            renderer->receive(image);
    }
}

void AVPlayer::setFile(const QString &path)
{
    m_file = path;
}

void AVPlayer::play(const QString &path)
{
    // The same path while playing or paused skips the restart: play() then resumes a paused medium
    // and leaves a playing one alone. With "a.mp3" paused, play("a.mp3") resumes it and
    // play("b.mp3") stops it and starts the other.
    if (path != m_file || m_state == StoppedState) {
        stop();
        m_file = path;
    }
    play();
}

void AVPlayer::play()
{
    if (m_state == PausedState) {
        pause(false);
        return;
    }
    if (m_state == PlayingState)
        return;
    m_endReported = false;
    m_startReported = false;
    m_tracksKnown = false;
    const QUrl url(m_file);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) {
        // The player counts as playing from here, before any data has come. A failed download
        // therefore passes through fail() as the end of a playback and emits stopped.
        setState(PlayingState);
        setStatus(LoadingMedia);
        startNetworkFetch(url);
        return;
    }
    // A drive letter parses as a one-letter scheme; it is still a local path.
    const bool local = scheme.isEmpty() || scheme == QLatin1String("file") || scheme.size() == 1;
    if (!local) {
        fail(AVError(AVError::UnsupportedUrl, QStringLiteral("unsupported address: %1").arg(url.scheme())));
        return;
    }
    // Only file addresses are converted. Other local paths are used as given, because the parsed
    // form of "C:/a.mp3" has "c" as its scheme.
    const QString path = scheme == QLatin1String("file") ? url.toLocalFile() : m_file;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || !info.isReadable()) {
        fail(AVError(AVError::OpenError, QStringLiteral("cannot open file: %1").arg(QDir::toNativeSeparators(path))));
        return;
    }
    // Set before the back-end is touched: positions, the start and the end it reports are dropped
    // while the state is stopped, even if it signals from within load() or play().
    setState(PlayingState);
    m_backend->load(info.absoluteFilePath());
    m_backend->play();
}

void AVPlayer::pause(bool p)
{
    if (p && m_state == PlayingState) {
        // During a download the back-end does not hold the new medium yet. Only the state changes,
        // and onFetchFinished reads it to decide whether to pause after loading.
        if (!m_fetch)
            m_backend->pause();
        setState(PausedState);
        emit paused(true);
    } else if (!p && m_state == PausedState) {
        if (!m_fetch)
            m_backend->play();
        setState(PlayingState);
        emit paused(false);
    }
}

void AVPlayer::stop()
{
    // Comes before the state check, so a leftover download is dropped even when the player is
    // already stopped.
    dropFetch();
    if (m_state == StoppedState)
        return;
    m_backend->stop();
    setState(StoppedState);
    emit stopped();
}

void AVPlayer::seek(qint64 ms)
{
    if (m_state != StoppedState)
        m_backend->seek(qMax<qint64>(0, ms));
}

qint64 AVPlayer::position() const
{
    return m_backend->position();
}

qint64 AVPlayer::duration() const
{
    return m_backend->duration();
}

void AVPlayer::setNotifyInterval(int ms)
{
    if (ms <= 0 || ms == m_notifyInterval)
        return;
    m_notifyInterval = ms;
    m_backend->setNotifyInterval(ms);
    emit notifyIntervalChanged();
}

AudioOutput *AVPlayer::audio() const
{
    if (m_backend->hasAudio())
        return m_audio;
    // While a medium opens its tracks are not known yet; mute and volume set now still apply.
    return m_state != StoppedState && !m_tracksKnown ? m_audio : nullptr;
}

void AVPlayer::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void AVPlayer::setStatus(MediaStatus status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit mediaStatusChanged(status);
}

void AVPlayer::fail(const AVError &e)
{
    qWarning("AVPlayer error code:%d, text:%s", int(e.error()), qUtf8Printable(e.string()));
    // Listeners see a settled player: the download is gone, the state is stopped and the status
    // invalid before error is emitted. An unsupported address fails while still stopped, so it
    // gives error without stopped.
    dropFetch();
    if (m_state != StoppedState) {
        m_backend->stop();
        setState(StoppedState);
        emit stopped();
    }
    setStatus(InvalidMedia);
    emit error(e);
}

void AVPlayer::onBackendStatus(MediaStatus status)
{
    if (status == EndOfMedia) {
        // Back-ends may repeat the end (and report it after a stop); one per playback reaches callers.
        if (m_endReported || m_state == StoppedState)
            return;
        m_endReported = true;
        setState(StoppedState);
        emit stopped();
        m_status = UnknownMediaStatus; // so the end is always announced
        setStatus(EndOfMedia);
        return;
    }
    setStatus(status);
}

void AVPlayer::onBackendPlaying()
{
    // A back-end may report playing again, for example after a pause; started is emitted once per
    // playback, and a late report after a stop is ignored.
    if (m_startReported || m_state == StoppedState)
        return;
    m_startReported = true;
    m_tracksKnown = true;
    emit started();
}

void AVPlayer::startNetworkFetch(const QUrl &url)
{
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        // Never from https down to plain http.
        m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    // Replacing the pointer deletes the previous download's file. The new one is kept after
    // loading because the back-end opens it by name.
    m_fetched = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("pelto-media-XXXXXX")));
    if (!m_fetched->open()) {
        fail(AVError(AVError::OpenError, QStringLiteral("cannot write temporary file")));
        return;
    }
    // The default TLS configuration carries the program's trust (and a develop build's own CA).
    QNetworkRequest request(url);
    m_fetch = m_network->get(request);
    QNetworkReply *reply = m_fetch;
    // Writes the data as it arrives rather than holding the whole medium in memory. The comparison
    // with m_fetch ignores a reply that has since been dropped.
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (m_fetched && reply == m_fetch && m_fetched->write(reply->readAll()) < 0)
            fail(AVError(AVError::OpenError, QStringLiteral("cannot write temporary file")));
    });
    connect(reply, &QNetworkReply::finished, this, &AVPlayer::onFetchFinished);
}

void AVPlayer::onFetchFinished()
{
    QNetworkReply *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply || reply != m_fetch)
        return;
    // Cleared first: from here pause() must reach the back-end again, and fail() must not abort a
    // reply that has already finished.
    m_fetch = nullptr;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        fail(AVError(AVError::NetworkError, reply->errorString()));
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) {
        fail(AVError(AVError::NetworkError, QStringLiteral("http status %1").arg(status)));
        return;
    }
    // Takes the bytes readyRead did not deliver, then flushes so that the back-end, reading
    // through the file's name, finds the complete medium.
    if (m_fetched->write(reply->readAll()) < 0 || !m_fetched->flush()) {
        fail(AVError(AVError::OpenError, QStringLiteral("cannot write temporary file")));
        return;
    }
    if (m_state == StoppedState)
        return;
    m_backend->load(m_fetched->fileName());
    m_backend->play();
    // Paused during the download: the medium is loaded and started, then paused at once, so
    // resuming needs only the back-end's play().
    if (m_state == PausedState)
        m_backend->pause();
}

void AVPlayer::dropFetch()
{
    if (m_fetch) {
        QNetworkReply *reply = m_fetch;
        // Cleared and disconnected before abort(), which emits finished at once and would
        // otherwise enter onFetchFinished for a download nobody wants.
        m_fetch = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

} // namespace QtAV
