// The sound side of a player: mute and volume, forwarded to its back-end.
#pragma once

#include <QObject>

namespace QtAV {

class IAVPlayerBackend;

class AudioOutput : public QObject
{
    Q_OBJECT
public:
    AudioOutput(IAVPlayerBackend *backend, QObject *parent);

    // True while the medium's sound can be played out.
    bool isOpen() const { return true; }
    bool isMute() const;
    void setMute(bool mute);
    qreal volume() const;
    void setVolume(qreal volume);

signals:
    void muteChanged(bool mute);
    void volumeChanged(qreal volume);

private:
    IAVPlayerBackend *m_backend;
};

} // namespace QtAV
