/*
 * Lists speakers, microphones and cameras as registry entries, and records a microphone test
 * through the media framework. Each of the three managers holds one vendor interface from
 * construction to destruction and feeds its collection through the shared helpers. The microphone
 * manager also owns a recorder, made on first need, and turns its callbacks into signals. The
 * chosen input is copied when a recording starts, so setRecordInput has to come before startRecord
 * to affect that recording.
 */
#include "rtc/AgoraDeviceMgr.h"

#include "core/Paths.h"
#include "platform/media/MultimediaLibrary.h"
#include "rtc/AgoraDeviceQuery.h"

#include <QDebug>

namespace {

// Reads a vendor device collection into registry entries; empty when the collection is missing.
template<typename Collection> DeviceEntryList readCollection(Collection *collection, int type, const char *missingText)
{
    DeviceEntryList list;
    if (!collection) {
        qWarning() << missingText;
        return list;
    }
    readDeviceCollection(collection, [&](int index, const QString &id, const QString &name) {
        // The list index is not set here; updateDeviceIndex numbers the entries in a separate
        // step.
        DeviceEntry entry;
        entry.deviceId = id;
        entry.deviceName = name;
        entry.deviceType = type;
        list.append(entry);
        qInfo().noquote() << QStringLiteral("<DeviceManager> outputDeviceList index:%1, item[ %2 ]")
                                 .arg(index)
                                 .arg(entry.description());
    });
    return list;
}

// A kind manager's list: its vendor manager's collection, or nothing after the missing-manager line.
template<typename Manager, typename Enumerate>
DeviceEntryList listOf(Manager *manager, Enumerate &&enumerate, int type, const char *missingText)
{
    // A missing manager and a missing collection both give an empty list, so the result alone does
    // not prove that there are no devices; only the log line tells the cases apart.
    if (!manager) {
        qCritical() << "<DeviceManager> deviceMgr is NULL.";
        return {};
    }
    return readCollection(enumerate(manager), type, missingText);
}

// Takes an untyped pointer so that audio and video managers can share the check, which looks at
// nothing but null.
bool validOrLog(const void *manager, const char *failedText)
{
    if (manager)
        return true;
    qInfo() << failedText;
    return false;
}

template<typename Manager> void releaseManager(Manager *manager)
{
    if (manager)
        manager->release();
}

// Adapts the platform recorder to IMicRecorder: its three signals are folded into the two
// callbacks, started and ended. An error ends the recording with the recorder's error text, a
// normal finish with an empty one.
class QtMicRecorder final : public IMicRecorder
{
public:
    explicit QtMicRecorder(QObject *owner)
        : m_recorder(platform::createAudioRecorder(owner))
    {
        // The recorder is both sender and context of these connections, so they vanish when the
        // destructor deletes it and the captured this is not used afterwards. The callbacks are
        // tested on each signal because setRecorder fills them in only after construction.
        QObject::connect(m_recorder, &platform::IAudioRecorder::errorOccurred, m_recorder, [this]() {
            if (ended)
                ended(m_recorder->errorString());
        });
        QObject::connect(m_recorder, &platform::IAudioRecorder::started, m_recorder, [this]() {
            if (started)
                started();
        });
        QObject::connect(m_recorder, &platform::IAudioRecorder::finished, m_recorder, [this]() {
            if (ended)
                ended(QString());
        });
    }
    // The recorder goes with it, also when a test replaces it.
    ~QtMicRecorder() override { delete m_recorder; }
    QtMicRecorder(const QtMicRecorder &) = delete;
    QtMicRecorder &operator=(const QtMicRecorder &) = delete;
    void record(const MicRecording &recording) override
    {
        // Everything is set again for each recording, since the input may have changed since the
        // last one, and it is set before record() starts the work.
        m_recorder->setOutputLocation(recording.outputLocation);
        m_recorder->setAudioInput(recording.audioInput);
        m_recorder->setEncodingSettings(recording.audioSettings, recording.container);
        m_recorder->record();
    }
    void stop() override { m_recorder->stop(); }
    QVector<QPair<QString, QString>> audioInputs() const override
    {
        QVector<QPair<QString, QString>> inputs;
        // The name comes first because it is what setAudioInput is given; the description serves
        // only for matching in setRecordInput.
        for (const QString &name : m_recorder->audioInputs())
            inputs.append({name, m_recorder->audioInputDescription(name)});
        return inputs;
    }

private:
    // Deleting a QObject also takes it off its parent's child list, so the owner does not delete
    // it a second time.
    platform::IAudioRecorder *m_recorder; // a child of the microphone manager
};

} // namespace

AgoraDeviceMgr::AgoraDeviceMgr(int type, QObject *parent)
    : QObject(parent)
    , m_type(type)
{ }

// Overwrites whatever index an entry had: three entries get 0, 1 and 2. After entries are added,
// removed or moved, it has to run again for the numbers to match the positions.
void AgoraDeviceMgr::updateDeviceIndex(DeviceEntryList &list)
{
    for (int i = 0; i < list.size(); ++i) {
        list[i].index = i;
        qInfo().noquote() << QStringLiteral("Updated device index: %1, item: %2").arg(i).arg(list[i].deviceId);
    }
}

SpeakerMgr::SpeakerMgr(agora::rtc::IRtcEngine *engine, QObject *parent)
    : AgoraDeviceMgr(1, parent)
    , m_audioDeviceMgr(
          queryDeviceInterface<agora::rtc::IAudioDeviceManager>(engine, agora::rtc::AGORA_IID_AUDIO_DEVICE_MANAGER))
{
    qInfo() << "<DeviceManager> SpeakerMgr audioDeviceMgr:" << static_cast<const void *>(m_audioDeviceMgr);
}

SpeakerMgr::~SpeakerMgr()
{
    releaseManager(m_audioDeviceMgr);
}

DeviceEntryList SpeakerMgr::enumerateDevices()
{
    // This 1 must equal the type given to the base constructor: the entries carry this one, while
    // deviceType() returns the other. The microphone and camera managers repeat their 2 and 3 in
    // the same way.
    return listOf(
        m_audioDeviceMgr, [](auto *mgr) { return mgr->enumeratePlaybackDevices(); }, 1, "enumerator is NULL.");
}

bool SpeakerMgr::isValid()
{
    return validOrLog(m_audioDeviceMgr, "<DeviceManager> speakerMgr maybe inited failed.");
}

MicrophoneMgr::MicrophoneMgr(agora::rtc::IRtcEngine *engine, QObject *parent)
    : AgoraDeviceMgr(2, parent)
    , m_audioDeviceMgr(
          queryDeviceInterface<agora::rtc::IAudioDeviceManager>(engine, agora::rtc::AGORA_IID_AUDIO_DEVICE_MANAGER))
{
    qInfo() << "<DeviceManager> MicrophoneMgr audioDeviceMgr:" << static_cast<const void *>(m_audioDeviceMgr);
}

// Only the vendor manager needs a release here; the unique_ptr member deletes the recorder
// afterwards, before the QObject base deletes its remaining children.
MicrophoneMgr::~MicrophoneMgr()
{
    releaseManager(m_audioDeviceMgr);
}

DeviceEntryList MicrophoneMgr::enumerateDevices()
{
    return listOf(
        m_audioDeviceMgr, [](auto *mgr) { return mgr->enumerateRecordingDevices(); }, 2, "enumerator is NULL.");
}

bool MicrophoneMgr::isValid()
{
    return validOrLog(m_audioDeviceMgr, "<DeviceManager> MicrophoneMgr maybe inited failed.");
}

MicRecording MicrophoneMgr::recordingSettings()
{
    // Leaves audioInput empty, which stands for the default input; startRecord fills in the chosen
    // one.
    MicRecording recording;
    recording.outputLocation = QUrl::fromLocalFile(recordingFilePath());
    platform::AudioEncoderSettings audio;
    // Plain samples in WAV: both come with the media framework's base plugins.
    audio.codec = QStringLiteral("audio/x-raw");
    audio.sampleRate = 44100;
    audio.bitRate = 32000;
    audio.channelCount = 1;
    audio.quality = 60;
    audio.encodingMode = platform::AudioEncoderSettings::ConstantQualityEncoding;
    recording.audioSettings = audio;
    recording.container = QStringLiteral("audio/x-wav");
    return recording;
}

IMicRecorder *MicrophoneMgr::recorder()
{
    // A recorder that is already there is kept, including one passed in by a test. A new one goes
    // through setRecorder so that its callbacks are connected.
    if (!m_recorder)
        setRecorder(std::make_unique<QtMicRecorder>(this));
    return m_recorder.get();
}

void MicrophoneMgr::prepareRecorder()
{
    // Called only for its side effect of creating the recorder; once one exists, this does
    // nothing.
    recorder();
}

void MicrophoneMgr::recordEnded(const QString &error)
{
    // An empty text is the sole mark of success, so a recorder that fails has to report some error
    // text.
    if (error.isEmpty()) {
        qInfo().noquote() << QStringLiteral("<DeviceManager> recording written");
        emit signal_recordWritten();
        return;
    }
    // A recording that cannot start must not look like one that runs.
    qWarning().noquote() << QStringLiteral("<DeviceManager> recording failed: %1").arg(error);
    emit signal_recordFailed(error);
}

void MicrophoneMgr::startRecord()
{
    MicRecording recording = recordingSettings();
    // Copies the choice now; a later setRecordInput applies to the next recording.
    recording.audioInput = m_recordInput;
    recorder()->record(recording);
}

void MicrophoneMgr::setRecordInput(const QString &deviceName)
{
    // Cleared first, so that neither an empty name nor a failed match leaves an earlier choice in
    // force.
    m_recordInput.clear();
    if (deviceName.isEmpty())
        return;
    const auto inputs = recorder()->audioInputs();
    // An exact name first; else the first input whose name or description contains the other.
    for (const auto &input : inputs) {
        // Case is ignored, and either field may match, but it is the input's name that is stored,
        // as the recorder selects by name.
        if (input.first.compare(deviceName, Qt::CaseInsensitive) == 0
            || input.second.compare(deviceName, Qt::CaseInsensitive) == 0) {
            m_recordInput = input.first;
            break;
        }
    }
    // Runs only if no exact match was found, stops at the first hit and looks at descriptions
    // alone. The device name "USB Mic" matches the description "Microphone (USB Mic)", and "USB
    // Mic (2)" matches "USB Mic". Empty descriptions are skipped because every text contains the
    // empty one.
    for (int i = 0; m_recordInput.isEmpty() && i < inputs.size(); ++i) {
        const QString &description = inputs.at(i).second;
        if (!description.isEmpty()
            && (description.contains(deviceName, Qt::CaseInsensitive)
                || deviceName.contains(description, Qt::CaseInsensitive)))
            m_recordInput = inputs.at(i).first;
    }
    if (m_recordInput.isEmpty())
        qWarning().noquote() << QStringLiteral(
            "<DeviceManager> no recording input matches %1, recording the default input")
                                    .arg(deviceName);
    else
        qInfo().noquote() << QStringLiteral("<DeviceManager> recording input:%1").arg(m_recordInput);
}

void MicrophoneMgr::stopRecord()
{
    // Uses the member and not recorder(), so that stopping does not create a recorder. The outcome
    // arrives through the ended callback, not from this call.
    if (m_recorder)
        m_recorder->stop();
}

void MicrophoneMgr::setRecorder(std::unique_ptr<IMicRecorder> recorder)
{
    // The previous recorder is destroyed by this assignment. Passing null is allowed: the next
    // call of recorder() then builds the default one.
    m_recorder = std::move(recorder);
    if (!m_recorder)
        return;
    // Capturing this is sound because the manager owns the recorder, and with it these callbacks.
    m_recorder->ended = [this](const QString &error) { recordEnded(error); };
    m_recorder->started = [this] { emit signal_recordStarted(); };
}

CameraMgr::CameraMgr(agora::rtc::IRtcEngine *engine, QObject *parent)
    : AgoraDeviceMgr(3, parent)
    , m_videoDeviceMgr(
          queryDeviceInterface<agora::rtc::IVideoDeviceManager>(engine, agora::rtc::AGORA_IID_VIDEO_DEVICE_MANAGER))
{
    qInfo() << "<DeviceManager> CameraMgr videoDeviceMgr:" << static_cast<const void *>(m_videoDeviceMgr);
}

CameraMgr::~CameraMgr()
{
    releaseManager(m_videoDeviceMgr);
}

DeviceEntryList CameraMgr::enumerateDevices()
{
    // Cameras come from the video device manager, so this list does not depend on the audio
    // interface the other two managers use.
    return listOf(
        m_videoDeviceMgr, [](auto *mgr) { return mgr->enumerateVideoDevices(); }, 3,
        "<DeviceManager> enumerator is NULL.");
}

// Tells only whether the constructor obtained the interface; a valid manager can still list no
// cameras.
bool CameraMgr::isValid()
{
    return validOrLog(m_videoDeviceMgr, "<DeviceManager> CameraMgr maybe inited failed.");
}
