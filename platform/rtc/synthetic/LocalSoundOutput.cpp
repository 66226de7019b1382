/*
 * Keeps the one installed factory for sound outputs and runs a speaker test on an output made from
 * it. start() makes the output once and reuses it, and the other methods report on it while the
 * test is playing.
 */
#include "platform/rtc/synthetic/LocalSoundOutput.h"

namespace synthrtc {

namespace {

std::mutex &factoryMutex()
{
    static std::mutex mutex;
    return mutex;
}

LocalSoundOutputFactory &factory()
{
    static LocalSoundOutputFactory f;
    return f;
}

} // namespace

void setLocalSoundOutputFactory(LocalSoundOutputFactory f)
{
    std::lock_guard<std::mutex> guard(factoryMutex());
    factory() = std::move(f);
}

std::unique_ptr<LocalSoundOutput> makeLocalSoundOutput()
{
    LocalSoundOutputFactory f;
    {
        std::lock_guard<std::mutex> guard(factoryMutex());
        f = factory();
    }
    // Called on a copy after the lock is released, so a factory may itself install another one
    // without a deadlock.
    return f ? f() : nullptr;
}

bool LocalSpeakerTest::start(const std::string &file)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_output)
        m_output = makeLocalSoundOutput();
    if (!m_output)
        return false;
    m_output->start(file);
    m_playing = true;
    m_failureTold = false;
    return true;
}

void LocalSpeakerTest::stop()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_output && m_playing)
        m_output->stop();
    m_playing = false;
}

bool LocalSpeakerTest::isPlaying() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_playing;
}

int LocalSpeakerTest::level() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_output && m_playing ? m_output->level() : 0;
}

bool LocalSpeakerTest::takeFailure(std::string *error)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    // hasFailed() comes last, so error is not touched after stop() or once the failure was told.
    if (!m_output || !m_playing || m_failureTold || !m_output->hasFailed(error))
        return false;
    m_failureTold = true;
    return true;
}

} // namespace synthrtc
