// A sound server of the test's own: a PulseAudio daemon in a temporary folder with a null sink as the
// speaker and, unless asked otherwise, a 440 Hz tone playing into it, so the sink's monitor is a
// microphone that hears the tone (without the tone it hears only what the process plays). The
// process's sound clients reach it (PULSE_SERVER); it ends with the object. A missing daemon skips
// locally and fails when CI is set.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace pelto::test {

class PulseAudioServer
{
public:
    static constexpr int kToneHz = 440;

    explicit PulseAudioServer(bool tone = true);
    ~PulseAudioServer();
    PulseAudioServer(const PulseAudioServer &) = delete;
    PulseAudioServer &operator=(const PulseAudioServer &) = delete;

    // Empty when it runs; else why not.
    QString start();
    bool isRunning() const { return m_process.state() == QProcess::Running; }

private:
    bool m_tone;
    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_oldServer;
};

} // namespace pelto::test
