// The file output over the multimedia library; part of its plugin. The file is decoded and played on
// a thread of its own: finding and opening the output device can block for seconds, which the caller
// (the GUI thread) must not.
#pragma once

#include "platform/media/AudioFileOutput.h"

#include <QThread>

#include <atomic>
#include <memory>

namespace platform {

class FileOutputWorker;

// What the output thread measures, read on any thread.
struct FileOutputMeter
{
    std::atomic<int> level {0};
    std::atomic<qint64> playedUs {0};
};

class QtAudioFileOutput final : public IAudioFileOutput
{
    Q_OBJECT
public:
    // Sound beyond this length is not decoded: a file of hours would fill the memory.
    static constexpr int kMaxSeconds = 60;
    // How often the level is measured.
    static constexpr int kLevelIntervalMs = 50;

    explicit QtAudioFileOutput(QObject *parent);
    ~QtAudioFileOutput() override;

    void play(const QString &file) override;
    void stop() override;
    int level() const override;
    qint64 playedUs() const override;
    QString errorString() const override;

private:
    void takeStart(int serial);
    void takeFailure(int serial, const QString &error);

    QThread m_thread;
    std::shared_ptr<FileOutputMeter> m_meter;
    FileOutputWorker *m_worker; // lives on m_thread, deleted there when it ends
    // Numbers the plays, so that what a stopped one reports late is not taken for the current one's.
    int m_serial = 0;
    QString m_error;
};

} // namespace platform
