/*
 * Records sound through the library's recorder, which is created and used on a thread of its own.
 * The setters just store values; record() copies them into a request and queues it with a new
 * serial, and stop() queues the current serial. The worker checks codec and container, starts the
 * recorder and reports the start and the end, an empty error meaning success. The caller's side
 * passes on reports with the current serial and answers questions about inputs from a list the
 * worker sent after its set-up.
 */
#include "platform/media/QtAudioRecorder.h"
#include "platform/media/DeviceThreads.h"

#include <QAudioEncoderSettings>
#include <QAudioRecorder>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace platform {

// A copy of the settings as they were when record() was called, so later setter calls do not touch
// a recording already queued and the threads share no settings.
struct RecordingRequest
{
    QUrl location;
    QString input;
    AudioEncoderSettings settings;
    QString container;
};

// Owns the library's recorder on the recording thread; tells the other side through queued signals.
class RecorderWorker final : public QObject
{
    Q_OBJECT
public:
    void setUp()
    {
        // Created here and not in a constructor, which runs on the caller's thread. This call is
        // queued before the first record(), so the recorder exists by then.
        m_recorder = new QAudioRecorder(this);
        connect(m_recorder, &QMediaRecorder::statusChanged, this, &RecorderWorker::statusChanged);
        connect(m_recorder, QOverload<QMediaRecorder::Error>::of(&QMediaRecorder::error), this,
            [this](QMediaRecorder::Error) { fail(m_recorder->errorString()); });
        QStringList descriptions;
        const QStringList names = m_recorder->audioInputs();
        for (const QString &name : names)
            descriptions.append(m_recorder->audioInputDescription(name));
        // The two lists run in parallel: a description belongs to the name at the same index.
        emit inputsFound(names, descriptions);
    }

    void record(int serial, const RecordingRequest &request)
    {
        m_serial = serial;
        // Set before the checks below, as fail() reports nothing while it is false.
        m_active = true;
        m_stopping = false;
        m_recorded = false;
        m_file = request.location.toLocalFile();
        // The library only finds out when the pipeline is built, and then names neither.
        if (!m_recorder->supportedAudioCodecs().contains(request.settings.codec)) {
            fail(QStringLiteral("The audio codec \"%1\" is not available").arg(request.settings.codec));
            return;
        }
        if (!m_recorder->supportedContainers().contains(request.container)) {
            fail(QStringLiteral("The container format \"%1\" is not available").arg(request.container));
            return;
        }
        // A file left from an earlier recording must not pass for this one.
        QFile::remove(m_file);
        QAudioEncoderSettings audio;
        audio.setCodec(request.settings.codec);
        audio.setSampleRate(request.settings.sampleRate);
        audio.setBitRate(request.settings.bitRate);
        audio.setChannelCount(request.settings.channelCount);
        // Quality and mode are handed over by number, so their values in the settings must agree
        // with the library's enumerations.
        audio.setQuality(static_cast<QMultimedia::EncodingQuality>(request.settings.quality));
        audio.setEncodingMode(static_cast<QMultimedia::EncodingMode>(request.settings.encodingMode));
        m_recorder->setAudioInput(request.input);
        m_recorder->setEncodingSettings(audio, QVideoEncoderSettings(), request.container);
        m_recorder->setOutputLocation(request.location);
        m_recorder->record();
    }

    void stop(int serial)
    {
        // A recording that failed has already told its end, so a stop that arrives later does
        // nothing.
        if (serial != m_serial || !m_active)
            return;
        // Must be set before the recorder is stopped, because status changes count as the end only
        // while it is true, and one may come during the call.
        m_stopping = true;
        m_recorder->stop();
        // The recorder may already be at rest, with no further status change to come. If the
        // change did come during stop(), m_active is false by now and this does nothing.
        statusChanged(m_recorder->status());
    }

signals:
    void inputsFound(const QStringList &names, const QStringList &descriptions);
    void recording(int serial);
    void ended(int serial, const QString &error);

private:
    void statusChanged(QMediaRecorder::Status status)
    {
        if (status == QMediaRecorder::RecordingStatus && m_active && !m_recorded) {
            m_recorded = true;
            emit recording(m_serial);
        }
        // The loaded and unloaded states also occur before a recording gets going, so they mean
        // its end only after a stop was asked for.
        if (!m_active || !m_stopping
            || (status != QMediaRecorder::LoadedStatus && status != QMediaRecorder::UnloadedStatus))
            return;
        m_active = false;
        // An input that never delivered leaves a file with a header and nothing else, and no error.
        const QFileInfo file(m_file);
        // The recorder must have reached the recording state and the file must hold more than the
        // header: 44 bytes count as nothing recorded, 46 as a recording.
        const bool written = m_recorded && file.exists() && file.size() > kWavHeaderBytes;
        emit ended(m_serial, written ? QString() : QStringLiteral("Nothing was recorded from the input"));
    }

    void fail(const QString &error)
    {
        // Errors outside a recording, such as during set-up, are dropped here.
        if (!m_active)
            return;
        // Cleared before the recorder is stopped, so the status change this causes does not report
        // a second end.
        m_active = false;
        // The device is let go at once, not when the caller stops.
        if (m_recorder->state() != QMediaRecorder::StoppedState)
            m_recorder->stop();
        emit ended(m_serial, error.isEmpty() ? QStringLiteral("The recording failed") : error);
    }

    static constexpr qint64 kWavHeaderBytes = 44;
    QAudioRecorder *m_recorder = nullptr; // a child
    int m_serial = 0;
    bool m_active = false; // a recording runs whose end was not yet told
    bool m_stopping = false;
    bool m_recorded = false; // the recorder reached the recording state
    QString m_file;
};

// The worker has no parent, which moving it to the thread requires. Its signals are connected
// before setUp() is queued, so the list of inputs is not missed.
QtAudioRecorder::QtAudioRecorder(QObject *parent)
    : IAudioRecorder(parent)
    , m_worker(new RecorderWorker)
{
    m_thread.setObjectName(QStringLiteral("audio recorder"));
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &RecorderWorker::inputsFound, this, &QtAudioRecorder::takeInputs);
    connect(m_worker, &RecorderWorker::recording, this, &QtAudioRecorder::takeStart);
    connect(m_worker, &RecorderWorker::ended, this, &QtAudioRecorder::takeEnd);
    m_thread.start();
    QMetaObject::invokeMethod(m_worker, &RecorderWorker::setUp, Qt::QueuedConnection);
    devicethreads::track(&m_thread);
}

QtAudioRecorder::~QtAudioRecorder()
{
    // The recorder closes its device on its own thread before the thread ends.
    devicethreads::end(&m_thread);
}

void QtAudioRecorder::setOutputLocation(const QUrl &location)
{
    m_location = location;
}

void QtAudioRecorder::setAudioInput(const QString &name)
{
    m_input = name;
}

void QtAudioRecorder::setEncodingSettings(const AudioEncoderSettings &settings, const QString &container)
{
    m_settings = settings;
    m_container = container;
}

void QtAudioRecorder::record()
{
    // The serial goes along with the request and comes back in the reports on it.
    const int serial = ++m_serial;
    const RecordingRequest request {m_location, m_input, m_settings, m_container};
    RecorderWorker *worker = m_worker;
    QMetaObject::invokeMethod(
        m_worker, [worker, serial, request] { worker->record(serial, request); }, Qt::QueuedConnection);
}

void QtAudioRecorder::stop()
{
    // The serial is not advanced here: the end of the recording is reported after the stop and
    // must still be taken as current.
    const int serial = m_serial;
    RecorderWorker *worker = m_worker;
    QMetaObject::invokeMethod(
        m_worker, [worker, serial] { worker->stop(serial); }, Qt::QueuedConnection);
}

QStringList QtAudioRecorder::audioInputs() const
{
    // Empty until the worker's set-up has finished and its report was delivered to this thread.
    return m_inputs;
}

QString QtAudioRecorder::audioInputDescription(const QString &name) const
{
    return m_descriptions.value(name);
}

QString QtAudioRecorder::errorString() const
{
    return m_error;
}

void QtAudioRecorder::takeInputs(const QStringList &names, const QStringList &descriptions)
{
    m_inputs = names;
    m_descriptions.clear();
    // A name without a description gets an empty one, since value() accepts an index past the end.
    for (int i = 0; i < names.size(); ++i)
        m_descriptions.insert(names.at(i), descriptions.value(i));
}

void QtAudioRecorder::takeStart(int serial)
{
    if (serial == m_serial)
        emit started();
}

void QtAudioRecorder::takeEnd(int serial, const QString &error)
{
    if (serial != m_serial)
        return;
    // Stored before either signal, so a slot reads the right text; a success clears the error of
    // an earlier recording.
    m_error = error;
    if (error.isEmpty())
        emit finished();
    else
        emit errorOccurred();
}

} // namespace platform

#include "QtAudioRecorder.moc"
