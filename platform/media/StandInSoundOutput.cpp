/*
 * Plays an engine's speaker test on the machine's sound output. The installed factory makes
 * objects that wrap a file output living on the home thread, and start and stop are queued to that
 * thread when called from another. Playback errors land in a mutex-guarded Failure, which
 * hasFailed reads from the engine's side.
 */
#include "platform/media/StandInSoundOutput.h"

#include "platform/media/AudioFileOutput.h"
#include "platform/media/MultimediaLibrary.h"
#include "platform/rtc/synthetic/LocalSoundOutput.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QtDebug>

#include <memory>

namespace platform {

namespace {

// Why the last start could not be played; shared with the output's handler, which may outlive the engine's
// object for a moment.
struct Failure
{
    QMutex mutex;
    bool failed = false;
    QString error;
};

// An engine may start, read and drop its output on any thread; the file output itself is used on the
// GUI thread only, and goes only with this object.
class StandInSound final : public synthrtc::LocalSoundOutput
{
public:
    explicit StandInSound(QThread *home)
        : m_home(home)
        , m_output(createAudioFileOutput(nullptr))
    {
        // An object can be moved only from its current thread and without a parent, hence the null
        // parent and the move right after creation.
        if (m_output->thread() != home)
            m_output->moveToThread(home);
        IAudioFileOutput *output = m_output;
        std::shared_ptr<Failure> failure = m_failure;
        QObject::connect(output, &IAudioFileOutput::errorOccurred, output, [output, failure] {
            qWarning().noquote() << QStringLiteral("Stand-in speaker test not played: %1").arg(output->errorString());
            QMutexLocker lock(&failure->mutex);
            failure->error = output->errorString();
            failure->failed = true;
        });
    }

    ~StandInSound() override
    {
        // The pointer is copied because a queued call may run after this object is gone.
        // Disconnecting first keeps stop from reporting an error.
        onHome([output = m_output] {
            output->disconnect();
            output->stop();
            output->deleteLater();
        });
    }

    void start(const std::string &file) override
    {
        {
            // Cleared before play is requested; clearing afterwards could wipe out an error this
            // very start has reported.
            QMutexLocker lock(&m_failure->mutex);
            m_failure->failed = false;
            m_failure->error.clear();
        }
        onHome([output = m_output, path = QString::fromStdString(file)] { output->play(path); });
    }

    void stop() override
    {
        onHome([output = m_output] { output->stop(); });
    }

    int level() const override { return m_output->level(); }

    // The text is written only after a failure; otherwise the caller's string stays as it was. A
    // null pointer asks for the flag alone.
    bool hasFailed(std::string *error) const override
    {
        QMutexLocker lock(&m_failure->mutex);
        if (m_failure->failed && error != nullptr)
            *error = m_failure->error.toStdString();
        return m_failure->failed;
    }

private:
    // Queued calls from one thread keep their order, so a stop stays behind the start before it.
    // Since f may run later, it must capture values, not this object.
    template<typename F> void onHome(F &&f)
    {
        if (QThread::currentThread() == m_home)
            f();
        else
            QMetaObject::invokeMethod(m_output, std::forward<F>(f), Qt::QueuedConnection);
    }

    QThread *m_home;
    IAudioFileOutput *m_output;
    std::shared_ptr<Failure> m_failure = std::make_shared<Failure>();
};

} // namespace

void installStandInSoundOutput()
{
    QThread *home = QCoreApplication::instance() ? QCoreApplication::instance()->thread() : QThread::currentThread();
    synthrtc::setLocalSoundOutputFactory(
        [home]() -> std::unique_ptr<synthrtc::LocalSoundOutput> { return std::make_unique<StandInSound>(home); });
}

void removeStandInSoundOutput()
{
    synthrtc::setLocalSoundOutputFactory({});
}

} // namespace platform
