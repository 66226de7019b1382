// The player back-end over QMediaPlayer (GStreamer on Linux). Pictures reach the player through a
// video surface of our own, so no window-system or GL sink is ever opened and it runs offscreen.
// Part of the multimedia plugin (platform/media/MultimediaLibrary.h).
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
