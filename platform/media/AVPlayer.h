// A media player over a replaceable decoding back-end: local files and https addresses, one medium
// at a time. Rules every back-end shares: isPlaying is true while playing or paused, isPaused only
// while paused; EndOfMedia is reported once per playback; stop emits stopped; positions are
// notified every notifyInterval ms (1000 by default). Failures arrive as error() with a code and text.
#pragma once

#include "platform/media/AVError.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryFile;

namespace QtAV {

class AudioOutput;
class IAVPlayerBackend;
class VideoOutput;

class AVPlayer : public QObject
{
    Q_OBJECT
public:
    enum State
    {
        StoppedState,
        PlayingState,
        PausedState,
    };
    Q_ENUM(State)

    using BackendFactory = std::function<std::unique_ptr<IAVPlayerBackend>()>;
    static constexpr int kDefaultNotifyIntervalMs = 1000;

    // Uses the installed factory's back-end, else QtMultimedia.
    explicit AVPlayer(QObject *parent = nullptr);
    AVPlayer(std::unique_ptr<IAVPlayerBackend> backend, QObject *parent = nullptr);
    ~AVPlayer() override;

    // Replaces the back-end of players made from now on; an empty factory restores QtMultimedia.
    static void setBackendFactory(BackendFactory factory);
    IAVPlayerBackend *backend() const { return m_backend.get(); }

    // Kept for callers that rank decoders; the back-end chooses its own.
    void setVideoDecoderPriority(const QStringList &names) { m_decoderPriority = names; }
    QStringList videoDecoderPriority() const { return m_decoderPriority; }
    void setRenderer(VideoOutput *renderer);
    void clearVideoRenderers();

    // A local file path (or file: URL) or an https address; takes effect at the next play from stopped.
    void setFile(const QString &path);
    QString file() const { return m_file; }
    void play();
    void play(const QString &path);
    void pause(bool p = true);
    void stop();
    void seek(qint64 ms);

    qint64 position() const;
    qint64 duration() const;
    qint64 mediaStopPosition() const { return duration(); }
    int notifyInterval() const { return m_notifyInterval; }
    void setNotifyInterval(int ms);

    State state() const { return m_state; }
    bool isPlaying() const { return m_state != StoppedState; }
    bool isPaused() const { return m_state == PausedState; }
    MediaStatus mediaStatus() const { return m_status; }
    // Null while stopped without a sound track and once a started medium shows it has none.
    AudioOutput *audio() const;

signals:
    void started();
    void stopped();
    void paused(bool p);
    void stateChanged(QtAV::AVPlayer::State state);
    void positionChanged(qint64 position);
    void durationChanged(qint64 duration);
    void mediaStatusChanged(QtAV::MediaStatus status);
    void notifyIntervalChanged();
    void error(const QtAV::AVError &e);

private:
    void connectBackend();
    void setState(State state);
    void setStatus(MediaStatus status);
    void fail(const AVError &e);
    void startNetworkFetch(const QUrl &url);
    void onFetchFinished();
    void dropFetch();
    void onBackendStatus(MediaStatus status);
    void onBackendPlaying();
    void onFrame(const QImage &image);

    std::unique_ptr<IAVPlayerBackend> m_backend;
    AudioOutput *m_audio = nullptr;
    QStringList m_decoderPriority;
    mutable QMutex m_renderersMutex;
    QList<QPointer<VideoOutput>> m_renderers;
    QString m_file;
    State m_state = StoppedState;
    MediaStatus m_status = NoMedia;
    int m_notifyInterval = kDefaultNotifyIntervalMs;
    bool m_endReported = false;
    bool m_startReported = false;
    bool m_tracksKnown = false; // the playing medium's tracks are known (it has started)
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_fetch;
    std::unique_ptr<QTemporaryFile> m_fetched;
};

} // namespace QtAV

Q_DECLARE_METATYPE(QtAV::AVPlayer::State)
