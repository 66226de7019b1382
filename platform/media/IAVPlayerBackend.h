// What the player needs of a decoding back-end. The back-end reports raw facts; the player keeps the
// state rules (paused counts as playing, one end per playback) so every back-end behaves alike.
#pragma once

#include "platform/media/AVError.h"

#include <QImage>
#include <QObject>

namespace QtAV {

class IAVPlayerBackend : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // A readable local file; the player checks it exists before.
    virtual void load(const QString &localFile) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void seek(qint64 ms) = 0;
    virtual qint64 position() const = 0;
    virtual qint64 duration() const = 0;
    virtual void setNotifyInterval(int ms) = 0;
    // Known once the medium is loaded.
    virtual bool hasAudio() const = 0;
    virtual bool isMuted() const = 0;
    virtual void setMuted(bool muted) = 0;
    virtual qreal volume() const = 0; // 0 .. 1
    virtual void setVolume(qreal volume) = 0;

signals:
    void positionChanged(qint64 ms);
    void durationChanged(qint64 ms);
    void mediaStatusChanged(QtAV::MediaStatus status);
    void audioAvailableChanged(bool available);
    void mutedChanged(bool muted);
    void volumeChanged(qreal volume);
    // Playback really began (first frame or sample on its way).
    void playing();
    void failed(QtAV::AVError error);
    // A decoded picture; may come from a back-end thread.
    void frame(const QImage &image);
};

} // namespace QtAV
