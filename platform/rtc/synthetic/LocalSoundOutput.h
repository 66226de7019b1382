// The machine's sound output, which the synthetic engines play a speaker test's file to when no live
// back-end stands behind them. The program installs how one is made; without that the engines stay
// silent.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace synthrtc {

class LocalSoundOutput
{
public:
    virtual ~LocalSoundOutput() = default;
    // Plays the file over and over until stop(), in place of what played; returns at once.
    virtual void start(const std::string &file) = 0;
    virtual void stop() = 0;
    // The level of what goes to the output now, 0-255 (-60..0 dB). Any thread.
    virtual int level() const = 0;
    // Whether the sound of the last start could not be played, and why. Any thread.
    virtual bool hasFailed(std::string *error) const = 0;
};

using LocalSoundOutputFactory = std::function<std::unique_ptr<LocalSoundOutput>()>;
void setLocalSoundOutputFactory(LocalSoundOutputFactory factory);
// Null while none is installed.
std::unique_ptr<LocalSoundOutput> makeLocalSoundOutput();

// One engine's speaker test on the local output, which is made at the first start and kept. Started
// and stopped on the caller's thread, read from the event thread.
class LocalSpeakerTest
{
public:
    LocalSpeakerTest() = default;
    LocalSpeakerTest(const LocalSpeakerTest &) = delete;
    LocalSpeakerTest &operator=(const LocalSpeakerTest &) = delete;

    // False when no output is installed: the test stays silent.
    bool start(const std::string &file);
    void stop();
    bool isPlaying() const;
    int level() const;
    // True once per start, the first time it is asked after the sound could not be played.
    bool takeFailure(std::string *error);

private:
    mutable std::mutex m_mutex;
    std::unique_ptr<LocalSoundOutput> m_output;
    bool m_playing = false;
    bool m_failureTold = false;
};

} // namespace synthrtc
