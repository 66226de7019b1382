// The player back-end over QMediaPlayer (GStreamer on Linux). Pictures reach the player through a
// video surface of our own, so no window-system or GL sink is ever opened and it runs offscreen.
#pragma once

#include "platform/media/IAVPlayerBackend.h"

#include <QAbstractVideoSurface>
#include <QMediaPlayer>

namespace QtAV {

class QtMultimediaBackend;

class FrameSurface : public QAbstractVideoSurface
{
    Q_OBJECT
public:
    explicit FrameSurface(QtMultimediaBackend *owner);
    QList<QVideoFrame::PixelFormat> supportedPixelFormats(
        QAbstractVideoBuffer::HandleType type = QAbstractVideoBuffer::NoHandle) const override;
    bool present(const QVideoFrame &frame) override;

private:
    QtMultimediaBackend *m_owner;
};

class QtMultimediaBackend : public IAVPlayerBackend
{
    Q_OBJECT
public:
    QtMultimediaBackend();
    ~QtMultimediaBackend() override;

    // Frames reach us through our own surface, so the player needs no window or widget sink. Unless
    // the user names one, names none: choosing one probes the window system's sinks (GL, DRM,
    // Wayland), which blocks the creating thread for seconds where no graphics device answers.
    // Runs before the first player; the program calls it at start-up, before any thread reads the
    // environment.
    static void useSurfaceOutputOnly();
    static constexpr char kNoWindowSink[] = "none";

    void load(const QString &localFile) override;
    void play() override;
    void pause() override;
    void stop() override;
    void seek(qint64 ms) override;
    qint64 position() const override;
    qint64 duration() const override;
    void setNotifyInterval(int ms) override;
    bool hasAudio() const override;
    bool isMuted() const override;
    void setMuted(bool muted) override;
    qreal volume() const override;
    void setVolume(qreal volume) override;

private:
    void onError(QMediaPlayer::Error error);
    void reportPlayingOnceOpened();
    // Null parent of the player, after its window sinks are ruled out.
    static QObject *playerParentWithoutWindowSinks();

    QMediaPlayer m_player;
    FrameSurface m_surface;
};

} // namespace QtAV
