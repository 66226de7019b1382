/*
 * Passes mute and volume through to the back-end and relays its change signals. Nothing is cached
 * here, so the back-end must be alive whenever one of these methods is called.
 */
#include "platform/media/AudioOutput.h"

#include "platform/media/IAVPlayerBackend.h"

namespace QtAV {

AudioOutput::AudioOutput(IAVPlayerBackend *backend, QObject *parent)
    : QObject(parent)
    , m_backend(backend)
{
    connect(m_backend, &IAVPlayerBackend::mutedChanged, this, &AudioOutput::muteChanged);
    connect(m_backend, &IAVPlayerBackend::volumeChanged, this, &AudioOutput::volumeChanged);
}

bool AudioOutput::isMute() const
{
    return m_backend->isMuted();
}

void AudioOutput::setMute(bool mute)
{
    m_backend->setMuted(mute);
}

qreal AudioOutput::volume() const
{
    return m_backend->volume();
}

void AudioOutput::setVolume(qreal volume)
{
    m_backend->setVolume(volume);
}

} // namespace QtAV
