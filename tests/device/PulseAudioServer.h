// A sound server of the test's own: a PulseAudio daemon in a temporary folder with a null sink as the
// speaker and a 440 Hz tone playing into it, so the sink's monitor is a microphone that hears the tone.
// The process's sound clients reach it (PULSE_SERVER); it ends with the object. A missing daemon skips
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

    PulseAudioServer();
    ~PulseAudioServer();
    PulseAudioServer(const PulseAudioServer &) = delete;
    PulseAudioServer &operator=(const PulseAudioServer &) = delete;

    // Empty when it runs; else why not.
    QString start();
    bool isRunning() const { return m_process.state() == QProcess::Running; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_oldServer;
};

} // namespace pelto::test
