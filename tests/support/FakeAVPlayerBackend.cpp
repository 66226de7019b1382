/*
 * Acts out playback without a decoder or a real clock. The control calls update a few state fields
 * and emit their signals before returning. Time passes only in advance(), which moves nothing
 * until play() has been called on a loaded file, and which stops at a pause, a stop or the end.
 */
#include "tests/support/FakeAVPlayerBackend.h"

namespace pelto::test {

FakeAVPlayerBackend::FakeAVPlayerBackend(const Script &script)
    : m_script(script)
{ }

void FakeAVPlayerBackend::load(const QString &localFile)
{
    m_journal << QStringLiteral("load(%1)").arg(localFile);
    m_file = localFile;
    m_loaded = true;
    m_position = 0;
    emit mediaStatusChanged(QtAV::LoadedMedia);
    emit durationChanged(m_script.durationMs);
    emit audioAvailableChanged(m_script.hasAudio);
}

void FakeAVPlayerBackend::play()
{
    // Journalled before the check, so a play() that is ignored still shows up.
    m_journal << QStringLiteral("play");
    if (!m_loaded || m_running)
        return;
    m_running = true;
    emit playing();
    emit mediaStatusChanged(QtAV::BufferedMedia);
}

void FakeAVPlayerBackend::pause()
{
    m_journal << QStringLiteral("pause");
    m_running = false;
}

void FakeAVPlayerBackend::stop()
{
    m_journal << QStringLiteral("stop");
    m_running = false;
    m_position = 0;
}

void FakeAVPlayerBackend::seek(qint64 ms)
{
    m_journal << QStringLiteral("seek(%1)").arg(ms);
    // Only the upper end is limited, and the time counted towards the next notification is left as
    // it was.
    m_position = qMin(ms, m_script.durationMs);
    emit positionChanged(m_position);
}

void FakeAVPlayerBackend::setMuted(bool muted)
{
    m_journal << QStringLiteral("setMuted(%1)").arg(muted);
    if (muted == m_muted)
        return;
    m_muted = muted;
    emit mutedChanged(muted);
}

void FakeAVPlayerBackend::setVolume(qreal volume)
{
    m_volume = volume;
    emit volumeChanged(volume);
}

void FakeAVPlayerBackend::advance(qint64 ms)
{
    while (ms > 0 && m_running) {
        // With an interval of 1000 and 400 already counted, advance(1500) takes a step of 600,
        // which reports a position, then one of 900, which doesn't.
        const qint64 step = qMin<qint64>(ms, m_notifyInterval - m_sinceNotify);
        ms -= step;
        m_position = qMin(m_position + step, m_script.durationMs);
        m_sinceNotify += step;
        if (m_sinceNotify >= m_notifyInterval) {
            m_sinceNotify = 0;
            emit positionChanged(m_position);
        }
        // The end can fall between two notify steps, and then no position is reported for it.
        if (m_position >= m_script.durationMs) {
            m_running = false;
            emit mediaStatusChanged(QtAV::EndOfMedia);
            if (m_script.repeatEnd)
                emit mediaStatusChanged(QtAV::EndOfMedia);
        }
    }
}

void FakeAVPlayerBackend::failWith(QtAV::AVError::ErrorCode code, const QString &text)
{
    emit failed(QtAV::AVError(code, text));
}

} // namespace pelto::test
