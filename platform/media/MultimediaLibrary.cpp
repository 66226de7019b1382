/*
 * Hands out players, recorders and outputs made by a plugin that is loaded at the first request,
 * so the program need not link the multimedia library. Once loaded, the plugin passes its
 * factories to registerMultimedia, and the create functions take them from the shared state under
 * its lock. Where a factory is missing they return a substitute that does nothing but report an
 * error, so callers get an object either way and learn of the failure through its usual signals.
 */
#include "platform/media/MultimediaLibrary.h"

#include "platform/media/AudioFileOutput.h"
#include "platform/media/AudioRecorder.h"
#include "platform/media/IAVPlayerBackend.h"
#include "platform/media/SoundPlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>
#include <QtDebug>

namespace platform {

namespace {

const QString kUnavailable = QStringLiteral("The media library is not available");

struct LibraryState
{
    // Recursive: loading the plugin registers its factories on this thread while the lock is held.
    QRecursiveMutex mutex;
    MultimediaFactories factories;
    bool loadTried = false;
    QString dir; // empty: the program's folder
};

LibraryState &state()
{
    static LibraryState s;
    return s;
}

// Returns a copy, so the create functions call a factory after the lock is released. The sound
// player's factory stands for the whole set: while it is null the plugin counts as not registered.
MultimediaFactories loadedFactories()
{
    LibraryState &s = state();
    QMutexLocker lock(&s.mutex);
    if (s.factories.createSoundPlayer == nullptr && !s.loadTried) {
        // Set before the attempt, so a missing plugin is looked for and warned about once, not at
        // each create call.
        s.loadTried = true;
        // Never unloaded: players made from it may live until the program ends.
        const QString dir = s.dir.isEmpty() ? QCoreApplication::applicationDirPath() : s.dir;
        QLibrary library(QDir(dir).filePath(QLatin1String(kMultimediaPlugin)));
        if (!library.load())
            qWarning().noquote() << QStringLiteral("Media library not loaded: %1").arg(library.errorString());
        else if (s.factories.createSoundPlayer == nullptr)
            qWarning().noquote() << QStringLiteral("Media library %1 registered nothing").arg(library.fileName());
    }
    return s.factories;
}

// Errors are reported after the call that caused them returns, as the real ones are.
template<typename Emit> void reportLater(QObject *object, Emit emitError)
{
    // The object is also the context of the queued call: if it is deleted before its event loop
    // gets there, the report is dropped with it.
    QMetaObject::invokeMethod(object, emitError, Qt::QueuedConnection);
}

// Fails from load(), not play(): AVPlayer calls both in a row, and the queued failure then takes
// it back to stopped with an invalid medium. Mute and volume are remembered so that reading them
// gives back what was set.
class UnavailableAVBackend final : public QtAV::IAVPlayerBackend
{
public:
    void load(const QString &) override
    {
        reportLater(this, [this] { emit failed(QtAV::AVError(QtAV::AVError::FormatError, kUnavailable)); });
    }
    void play() override { }
    void pause() override { }
    void stop() override { }
    void seek(qint64) override { }
    qint64 position() const override { return 0; }
    qint64 duration() const override { return 0; }
    void setNotifyInterval(int) override { }
    bool hasAudio() const override { return false; }
    bool isMuted() const override { return m_muted; }
    void setMuted(bool muted) override { m_muted = muted; }
    qreal volume() const override { return m_volume; }
    void setVolume(qreal volume) override { m_volume = volume; }

private:
    bool m_muted = false;
    qreal m_volume = 1.0;
};

class UnavailableSoundPlayer final : public ISoundPlayer
{
public:
    using ISoundPlayer::ISoundPlayer;
    void setMedia(const QUrl &url) override { m_media = url; }
    QUrl media() const override { return m_media; }
    void play() override
    {
        // Stored at once, so error() and errorString() already answer before the queued signal
        // arrives.
        m_error = ServiceMissingError;
        reportLater(this, [this] { emit errorOccurred(ServiceMissingError); });
    }
    void pause() override { }
    void stop() override { }
    // Keeps the volume within 0 to 100: 150 becomes 100 and -5 becomes 0.
    void setVolume(int volume) override { m_volume = qBound(0, volume, 100); }
    int volume() const override { return m_volume; }
    void setMuted(bool muted) override { m_muted = muted; }
    bool isMuted() const override { return m_muted; }
    qint64 position() const override { return 0; }
    qint64 duration() const override { return 0; }
    State state() const override { return StoppedState; }
    // A medium that was set can never load here, so it shows as invalid from the start; an empty
    // address means no medium.
    QtAV::MediaStatus mediaStatus() const override { return m_media.isEmpty() ? QtAV::NoMedia : QtAV::InvalidMedia; }
    Error error() const override { return m_error; }
    QString errorString() const override { return m_error == NoError ? QString() : kUnavailable; }

private:
    QUrl m_media;
    int m_volume = 100;
    bool m_muted = false;
    Error m_error = NoError;
};

// Answers each record() with one errorOccurred and emits nothing from stop(), so a recording still
// ends in a single signal.
class UnavailableAudioRecorder final : public IAudioRecorder
{
public:
    using IAudioRecorder::IAudioRecorder;
    void setOutputLocation(const QUrl &) override { }
    void setAudioInput(const QString &) override { }
    void setEncodingSettings(const AudioEncoderSettings &, const QString &) override { }
    void record() override
    {
        reportLater(this, [this] { emit errorOccurred(); });
    }
    void stop() override { }
    QStringList audioInputs() const override { return {}; }
    QString audioInputDescription(const QString &) const override { return {}; }
    QString errorString() const override { return kUnavailable; }
};

// Each play() ends in errorOccurred; level and played time stay at 0 because no sound ever reaches
// an output.
class UnavailableAudioFileOutput final : public IAudioFileOutput
{
public:
    using IAudioFileOutput::IAudioFileOutput;
    void play(const QString &) override
    {
        reportLater(this, [this] { emit errorOccurred(); });
    }
    void stop() override { }
    int level() const override { return 0; }
    qint64 playedUs() const override { return 0; }
    QString errorString() const override { return kUnavailable; }
};

} // namespace

bool registerMultimedia(const MultimediaFactories &factories)
{
    LibraryState &s = state();
    QMutexLocker lock(&s.mutex);
    // Replaces the whole set, so the last registration wins, and a factory left null in it falls
    // back to the substitute. Registering a sound player factory before the first create call
    // keeps the plugin from being loaded at all.
    s.factories = factories;
    return true;
}

std::unique_ptr<QtAV::IAVPlayerBackend> createAVPlayerBackend()
{
    const MultimediaFactories f = loadedFactories();
    if (f.createAVBackend != nullptr)
        return std::unique_ptr<QtAV::IAVPlayerBackend>(f.createAVBackend());
    return std::make_unique<UnavailableAVBackend>();
}

ISoundPlayer *createSoundPlayer(QObject *parent)
{
    // Queued connections and signal spies find the signals' types by name.
    static const bool registered = [] {
        qRegisterMetaType<ISoundPlayer::State>("platform::ISoundPlayer::State");
        qRegisterMetaType<QtAV::MediaStatus>("QtAV::MediaStatus");
        qRegisterMetaType<ISoundPlayer::Error>("platform::ISoundPlayer::Error");
        return true;
    }();
    Q_UNUSED(registered)
    const MultimediaFactories f = loadedFactories();
    // Each factory is tested by itself, so a plugin may offer some kinds of object and leave out
    // others. Real or substitute, the object gets the caller's parent.
    return f.createSoundPlayer != nullptr ? f.createSoundPlayer(parent) : new UnavailableSoundPlayer(parent);
}

IAudioRecorder *createAudioRecorder(QObject *parent)
{
    const MultimediaFactories f = loadedFactories();
    return f.createAudioRecorder != nullptr ? f.createAudioRecorder(parent) : new UnavailableAudioRecorder(parent);
}

IAudioFileOutput *createAudioFileOutput(QObject *parent)
{
    const MultimediaFactories f = loadedFactories();
    return f.createAudioFileOutput != nullptr ? f.createAudioFileOutput(parent)
                                              : new UnavailableAudioFileOutput(parent);
}

void useSurfaceVideoOutputOnly()
{
    for (const char *name : {"QT_GSTREAMER_WINDOW_VIDEOSINK", "QT_GSTREAMER_WIDGET_VIDEOSINK"}) {
        // A sink already named in the environment is kept; only unset or empty variables are
        // filled in.
        if (qEnvironmentVariableIsEmpty(name))
            qputenv(name, kNoWindowSink);
    }
}

void setMultimediaPluginDirForTesting(const QString &dir)
{
    LibraryState &s = state();
    QMutexLocker lock(&s.mutex);
    s.dir = dir;
    // Lets the next create call try again in the new folder. That happens only while no sound
    // player factory is registered; factories already there stay in use.
    s.loadTried = false;
}

} // namespace platform
