/*
 * Decodes a sound file into memory, plays it in a loop on the default output device and measures
 * its level. The caller's side queues a play to the worker, which checks file and device, gathers
 * up to kMaxSeconds of samples in one buffer, then opens the output over that buffer. Start and
 * failure come back as signals with the play's serial, and the caller's side drops those whose
 * serial is no longer current. Level and played time go another way: the worker writes them to
 * shared atomics, which can be read without waiting for its thread.
 */
#include "platform/media/QtAudioFileOutput.h"
#include "platform/media/DeviceThreads.h"

#include <QAudioBuffer>
#include <QAudioDecoder>
#include <QAudioDeviceInfo>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QFileInfo>
#include <QIODevice>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace platform {

namespace {

bool isPlayableFormat(const QAudioFormat &format)
{
    // The level measurement steps through the buffer two bytes at a time as little-endian signed
    // values, so another sample layout would give nonsense there.
    return format.isValid() && format.sampleSize() == 16 && format.sampleType() == QAudioFormat::SignedInt
        && format.byteOrder() == QAudioFormat::LittleEndian && format.channelCount() > 0;
}

// 0-255 over -60..0 dB of full scale, as the engines' levels.
int levelOf(double rms)
{
    // The logarithm of zero is minus infinity, so silence is answered before it.
    if (rms <= 0)
        return 0;
    // An rms of 1 is 0 dB and gives 255; 0.1 is -20 dB and gives 40 / 60 * 255 = 170; 0.001 is -60
    // dB and gives 0, as does anything quieter.
    const double db = 20 * std::log10(rms);
    return qBound(0, int(std::lround((db + 60) / 60 * 255)), 255);
}

// Hands the decoded sound to the output over and over.
class LoopingSource final : public QIODevice
{
public:
    // The byte array is implicitly shared, so this takes a reference to the worker's samples, not
    // a second copy, and keeps them when the worker clears its own.
    LoopingSource(const QByteArray &pcm, QObject *parent)
        : QIODevice(parent)
        , m_pcm(pcm)
    { }
    bool isSequential() const override { return true; }
    // Stays above zero however much was read, so the output does not take the sound for finished.
    qint64 bytesAvailable() const override { return m_pcm.size() + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        qint64 done = 0;
        // Fills the whole request, wrapping as often as needed. With 10 bytes of sound, m_at at 8
        // and 5 bytes wanted, it copies 2, wraps to 0, copies 3 and leaves m_at at 3. An empty
        // buffer would make the remainder below a division by zero.
        while (done < maxSize) {
            const qint64 chunk = qMin<qint64>(maxSize - done, m_pcm.size() - m_at);
            std::memcpy(data + done, m_pcm.constData() + m_at, size_t(chunk));
            done += chunk;
            m_at = (m_at + chunk) % m_pcm.size();
        }
        return done;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray m_pcm; // never empty
    qint64 m_at = 0;
};

} // namespace

// Owns the decoder and the output on the output thread; tells the other side through queued signals.
class FileOutputWorker final : public QObject
{
    Q_OBJECT
public:
    explicit FileOutputWorker(std::shared_ptr<FileOutputMeter> meter)
        : m_meter(std::move(meter))
    { }
    ~FileOutputWorker() override { end(); }

    void play(int serial, const QString &file)
    {
        // A new play replaces the running one. This must come before m_active is set, because
        // end() clears it.
        end();
        m_serial = serial;
        // Set before the checks: fail() reports nothing while it is false.
        m_active = true;
        const QFileInfo info(file);
        if (!info.isFile() || !info.isReadable()) {
            fail(QStringLiteral("The sound file cannot be read: %1").arg(file));
            return;
        }
        // Looked up anew for each play, so a changed default device is used from the next play on.
        m_device = QAudioDeviceInfo::defaultOutputDevice();
        if (m_device.isNull()) {
            fail(QStringLiteral("There is no sound output device"));
            return;
        }
        // Starts from what the device prefers and changes just what the level measurement and the
        // loop need: 16-bit little-endian samples, at most two channels.
        QAudioFormat format = m_device.preferredFormat();
        format.setCodec(QStringLiteral("audio/pcm"));
        format.setSampleSize(16);
        format.setSampleType(QAudioFormat::SignedInt);
        format.setByteOrder(QAudioFormat::LittleEndian);
        if (format.sampleRate() <= 0)
            format.setSampleRate(44100);
        if (format.channelCount() <= 0 || format.channelCount() > 2)
            format.setChannelCount(2);
        if (!m_device.isFormatSupported(format))
            format = m_device.nearestFormat(format);
        // The nearest format may have moved away from 16-bit samples again, hence a check of the
        // result.
        if (!isPlayableFormat(format)) {
            fail(QStringLiteral("The sound output \"%1\" takes no 16-bit samples").arg(m_device.deviceName()));
            return;
        }
        m_format = format;
        // For 44100 Hz stereo, 4 bytes a frame, this is 176400 * 60 = 10584000 bytes.
        m_maxBytes = m_format.bytesForDuration(qint64(QtAudioFileOutput::kMaxSeconds) * 1000000);
        m_decoder = new QAudioDecoder(this);
        m_decoder->setAudioFormat(m_format);
        connect(m_decoder, &QAudioDecoder::bufferReady, this, &FileOutputWorker::takeBuffers);
        // Queued, as every step from the decoder's signals: the decoder goes once its signal returned.
        connect(m_decoder, &QAudioDecoder::finished, this, &FileOutputWorker::startOutput, Qt::QueuedConnection);
        connect(
            m_decoder, QOverload<QAudioDecoder::Error>::of(&QAudioDecoder::error), this, [this](QAudioDecoder::Error) {
                // The error text is read before fail() releases the decoder and sets the pointer
                // to null.
                fail(QStringLiteral("The sound file cannot be decoded: %1").arg(m_decoder->errorString()));
            });
        m_decoder->setSourceFilename(file);
        m_decoder->start();
    }

    void stop(int serial)
    {
        // A second stop in a row carries a serial that no play was given, and is ignored here.
        if (serial == m_serial)
            end();
    }

signals:
    void started(int serial);
    void failed(int serial, const QString &error);

private:
    void takeBuffers()
    {
        while (m_active && m_decoder != nullptr && m_decoder->bufferAvailable()) {
            const QAudioBuffer buffer = m_decoder->read();
            if (!buffer.isValid() || buffer.byteCount() <= 0)
                continue;
            // One buffer holds one format, so a switch is accepted just before the first samples
            // are stored. The byte limit depends on the format and is worked out again.
            if (buffer.format() != m_format) {
                // The decoder may keep its own sample format: taken when the output plays it too.
                if (!m_pcm.isEmpty() || !isPlayableFormat(buffer.format())
                    || !m_device.isFormatSupported(buffer.format())) {
                    fail(QStringLiteral("The sound file decodes to a format the output does not play"));
                    return;
                }
                m_format = buffer.format();
                m_maxBytes = m_format.bytesForDuration(qint64(QtAudioFileOutput::kMaxSeconds) * 1000000);
            }
            const qint64 room = m_maxBytes - m_pcm.size();
            m_pcm.append(buffer.constData<char>(), int(qMin<qint64>(room, buffer.byteCount())));
            if (m_pcm.size() >= m_maxBytes) {
                // The decoder is inside its own signal here, so it is merely silenced;
                // startOutput() releases it later.
                m_decoder->disconnect(this);
                QMetaObject::invokeMethod(this, &FileOutputWorker::startOutput, Qt::QueuedConnection);
                return;
            }
        }
    }

    void startOutput()
    {
        // A stop may have run since this call was queued, and then no device may be opened. An
        // output that exists already means the play has got past this step.
        if (!m_active || m_output != nullptr)
            return;
        releaseDecoder();
        // Cuts a partial frame off the end: with 4-byte frames, 10 bytes become 8. Otherwise the
        // channels would shift against each other each time the loop wraps.
        m_pcm.truncate(m_pcm.size() - m_pcm.size() % qMax(1, m_format.bytesPerFrame()));
        if (m_pcm.isEmpty()) {
            fail(QStringLiteral("The sound file holds no sound"));
            return;
        }
        m_output = new QAudioOutput(m_device, m_format, this);
        // A child of the output: it goes after the output closed.
        auto *source = new LoopingSource(m_pcm, m_output);
        source->open(QIODevice::ReadOnly);
        m_output->setNotifyInterval(QtAudioFileOutput::kLevelIntervalMs);
        connect(m_output, &QAudioOutput::notify, this, &FileOutputWorker::measure);
        connect(m_output, &QAudioOutput::stateChanged, this, &FileOutputWorker::outputStateChanged);
        // Starting can signal a state at once, and a failure there ends the play and clears
        // m_output. The state is therefore looked at by hand only if the play survived; m_started
        // keeps a start from being told twice.
        m_output->start(source);
        if (m_active && m_output != nullptr)
            outputStateChanged(m_output->state());
    }

    void outputStateChanged(QAudio::State state)
    {
        if (!m_active || m_output == nullptr)
            return;
        // An underrun while the output still runs is no failure. Open and fatal errors count in
        // whatever state, other errors once the output has stopped.
        if (m_output->error() == QAudio::OpenError || m_output->error() == QAudio::FatalError
            || (state == QAudio::StoppedState && m_output->error() != QAudio::NoError)) {
            fail(QStringLiteral("The sound output \"%1\" failed (error %2)")
                     .arg(m_device.deviceName())
                     .arg(int(m_output->error())));
            return;
        }
        if (state == QAudio::ActiveState && !m_started) {
            m_started = true;
            emit started(m_serial);
        }
    }

    // The level of the sound the output takes now.
    void measure()
    {
        if (m_output == nullptr || m_pcm.isEmpty())
            return;
        // Counts on through the repeats; the remainder by the buffer's size finds the place in the
        // sound. At 176400 bytes a second, 12 s into a 10 s sound is byte 2116800 % 1764000 =
        // 352800, which is 2 s in.
        const qint64 playedUs = m_output->processedUSecs();
        m_meter->playedUs = playedUs;
        const qint64 total = m_pcm.size();
        const qint64 frame = qMax(1, m_format.bytesPerFrame());
        qint64 at = m_format.bytesForDuration(playedUs);
        at = (at - at % frame) % total;
        qint64 window = m_format.bytesForDuration(qint64(QtAudioFileOutput::kLevelIntervalMs) * 1000);
        // At least one frame, so the mean below does not divide by zero, and at most the whole
        // sound, so a short one is not counted twice. At 44100 Hz stereo, 50 ms are 8820 bytes.
        window = qBound(frame, window - window % frame, total);
        double sum = 0;
        // Takes the samples of both channels together, and wraps at the end of the sound as the
        // playback does.
        for (qint64 i = 0; i < window; i += 2) {
            const double sample = qFromLittleEndian<qint16>(m_pcm.constData() + (at + i) % total) / 32768.0;
            sum += sample * sample;
        }
        m_meter->level = levelOf(std::sqrt(sum / double(window / 2)));
    }

    void fail(const QString &error)
    {
        if (!m_active)
            return;
        // The play is ended before the failure is told, so the device is already released when the
        // signal goes out. A further error of the same play finds m_active false.
        const int serial = m_serial;
        end();
        emit failed(serial, error);
    }

    // Either may be inside one of its signals: each goes once that returned.
    void releaseDecoder()
    {
        if (m_decoder == nullptr)
            return;
        m_decoder->disconnect(this);
        m_decoder->deleteLater();
        m_decoder = nullptr;
    }

    // The device is let go at once.
    void end()
    {
        m_active = false;
        m_started = false;
        releaseDecoder();
        if (m_output != nullptr) {
            // Disconnected before stopping, so the state change caused by stop() is not handled as
            // news of the play.
            m_output->disconnect(this);
            m_output->stop();
            m_output->deleteLater();
            m_output = nullptr;
        }
        m_pcm.clear();
        // The caller's side zeroes the level as well, but a measurement could still follow that;
        // this one comes after the last. The played time is kept until the next play.
        m_meter->level = 0;
    }

    // Shared with the object on the caller's side, so it outlives whichever of the two goes first.
    std::shared_ptr<FileOutputMeter> m_meter;
    int m_serial = 0;
    bool m_active = false; // a play runs that was neither stopped nor failed
    bool m_started = false;
    QAudioDeviceInfo m_device;
    // What the decoder is asked for at first, then the format m_pcm really holds.
    QAudioFormat m_format;
    qint64 m_maxBytes = 0;
    QByteArray m_pcm;
    QAudioDecoder *m_decoder = nullptr; // children
    QAudioOutput *m_output = nullptr;
};

// The worker gets no parent, since an object with a parent cannot be moved to another thread. The
// meter must exist before the worker that takes it.
QtAudioFileOutput::QtAudioFileOutput(QObject *parent)
    : IAudioFileOutput(parent)
    , m_meter(std::make_shared<FileOutputMeter>())
    , m_worker(new FileOutputWorker(m_meter))
{
    m_thread.setObjectName(QStringLiteral("audio file output"));
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &FileOutputWorker::started, this, &QtAudioFileOutput::takeStart);
    connect(m_worker, &FileOutputWorker::failed, this, &QtAudioFileOutput::takeFailure);
    m_thread.start();
    devicethreads::track(&m_thread);
}

QtAudioFileOutput::~QtAudioFileOutput()
{
    // The output closes its device on its own thread before the thread ends.
    devicethreads::end(&m_thread);
}

void QtAudioFileOutput::play(const QString &file)
{
    // From here on, reports of the earlier play carry an old serial and are dropped.
    const int serial = ++m_serial;
    m_error.clear();
    m_meter->level = 0;
    m_meter->playedUs = 0;
    FileOutputWorker *worker = m_worker;
    QMetaObject::invokeMethod(
        m_worker, [worker, serial, file] { worker->play(serial, file); }, Qt::QueuedConnection);
}

void QtAudioFileOutput::stop()
{
    // What the stopped play still reports is no longer taken.
    const int serial = m_serial++;
    m_meter->level = 0;
    FileOutputWorker *worker = m_worker;
    QMetaObject::invokeMethod(
        m_worker, [worker, serial] { worker->stop(serial); }, Qt::QueuedConnection);
}

int QtAudioFileOutput::level() const
{
    return m_meter->level;
}

qint64 QtAudioFileOutput::playedUs() const
{
    return m_meter->playedUs;
}

QString QtAudioFileOutput::errorString() const
{
    return m_error;
}

void QtAudioFileOutput::takeStart(int serial)
{
    if (serial == m_serial)
        emit started();
}

void QtAudioFileOutput::takeFailure(int serial, const QString &error)
{
    if (serial != m_serial)
        return;
    // Stored before the signal, so that a slot can read errorString().
    m_error = error;
    emit errorOccurred();
}

} // namespace platform

#include "QtAudioFileOutput.moc"
