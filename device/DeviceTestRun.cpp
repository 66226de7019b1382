/*
 * Runs the speaker, microphone and camera tests on controls lent by a page and reports to it by
 * signals. The microphone test moves through m_phase: Recording while seconds are counted, Writing
 * until the recorder reports its file, then Idle as the file is played back. Recorder reports are
 * checked against that phase, so one that comes late or after a stop has no effect. The record
 * timer is only started and stopped here; the counting depends on countDown being called for each
 * tick. The free functions at the top fill a device box and select the stored device.
 */
#include "device/DeviceTestRun.h"

#include "core/GlobalDataMgr.h"
#include "core/Singleton.h"
#include "core/Translatelanguage.h"
#include "device/DeviceTestVideoView.h"
#include "rtc/DeviceDetectingUtil.h"
#include "rtc/SDKEventsBus.h"
#include "widgets/promptMessageWidget.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

namespace {

constexpr int kVolumeIntervalMs = 50;

QString noDeviceText(int kind)
{
    return Translatelanguage::instance()
        ->translate(QStringLiteral("nodevice"), 0)
        .arg(DeviceDetectingUtil::deviceTypeName(kind));
}

} // namespace

void fillDeviceComboBox(QComboBox *box, int kind, const DeviceEntryList *list)
{
    if (!box)
        return;
    box->clear();
    if (!list || list->isEmpty())
        return;
    addDeviceItems(box, *list);
    selectStoredDevice(box, kind, *list);
}

// Rows are added in list order, so in a box that started empty, row n is entry n of the list. The
// name is repeated as a tooltip for boxes too narrow to show it.
void addDeviceItems(QComboBox *box, const DeviceEntryList &list)
{
    for (const DeviceEntry &entry : list) {
        box->addItem(QIcon(), entry.displayName(), QVariant());
        box->setItemData(box->count() - 1, entry.displayName(), Qt::ToolTipRole);
    }
}

// Prefers the device from the settings while it is still listed, then the list's default; with
// neither, the box stays on the row that filling gave it. Rows are found by display name, so of
// two devices with the same name the first is selected.
void selectStoredDevice(QComboBox *box, int kind, const DeviceEntryList &list)
{
    const QPair<QString, QString> stored = DeviceDetectingUtil::readDeviceFromSettingFile(kind);
    const DeviceEntry found = DeviceDetectingUtil::findValidDevice(&list, stored.first, stored.second);
    if (!found.isEmpty()) {
        box->setCurrentIndex(box->findText(found.displayName()));
        return;
    }
    if (const DeviceEntry *fallback = const_cast<DeviceEntryList &>(list).findDefault())
        box->setCurrentIndex(box->findText(fallback->displayName()));
}

DeviceTestRun::DeviceTestRun(const Controls &controls, bool writeSetEvents)
    : m_controls(controls)
    , m_writeSetEvents(writeSetEvents)
{
    DeviceDetectingUtil *registry = DeviceDetectingUtil::instance();
    registry->init();
    // Setting the recorder up takes seconds the first time: it starts now, off the GUI thread.
    registry->prepareRecord();
    connect(registry, &DeviceDetectingUtil::signal_recordStarted, this, &DeviceTestRun::recordStarted);
    connect(registry, &DeviceDetectingUtil::signal_recordWritten, this, &DeviceTestRun::recordWritten);
    connect(registry, &DeviceDetectingUtil::signal_recordFailed, this, &DeviceTestRun::recordFailed);
    connect(SDKEventsBus::instance(), &SDKEventsBus::signal_onError, this,
        [this](AVSDK::SDKCore, int code, const QString &) { engineError(code); });
    m_recordTimer = new QTimer(this);
    m_recordTimer->setInterval(kRecordTickMs);
    // Guards the Writing phase: if no report of the written file arrives within kWriteWaitMs, the
    // test ends as failed instead of waiting without end.
    m_writeTimer = new QTimer(this);
    m_writeTimer->setSingleShot(true);
    m_writeTimer->setInterval(kWriteWaitMs);
    connect(m_writeTimer, &QTimer::timeout, this,
        [this] { recordFailed(QStringLiteral("The recording was not written in time")); });
    // The loading label goes away with the first camera frame; completeStep shows it again
    // whenever the camera step begins.
    if (m_controls.preview && m_controls.previewLoading) {
        connect(m_controls.preview, &DeviceTestVideoView::signal_firstFrame, m_controls.previewLoading, &QWidget::hide);
    }
}

// Uses existing(), which may give null, so a registry that is already gone is not created again.
// It calls the registry directly rather than through endRecording, so no signal goes out during
// destruction.
DeviceTestRun::~DeviceTestRun()
{
    if (!m_state.inRecording && !m_state.inTestingSpeaker)
        return;
    // A page taken down mid-test must not leave a recording or a sound running.
    if (DeviceDetectingUtil *registry = Singleton<DeviceDetectingUtil>::existing()) {
        if (m_state.inRecording) {
            registry->stopRecord();
            registry->releaseRecordDevice();
            registry->stopTestAudioInput();
        }
        if (m_state.inTestingSpeaker)
            registry->stopTestAudioOutput();
    }
}

QComboBox *DeviceTestRun::comboFor(int kind) const
{
    switch (kind) {
    case PELTO_DEVICE_SPEAKER:
        return m_controls.speaker;
    case PELTO_DEVICE_MICROPHONE:
        return m_controls.microphone;
    case PELTO_DEVICE_CAMERA:
        return m_controls.camera;
    default:
        return nullptr;
    }
}

// A kind without a control needs no check: comboFor gives null, and fillDeviceComboBox ignores a
// null box.
void DeviceTestRun::refreshDeviceList(int kind)
{
    const DeviceEntryList *list = DeviceDetectingUtil::instance()->getDeviceList(kind);
    if (!list || list->isEmpty()) {
        qCritical().noquote() << QStringLiteral("<DeviceManager> getDevices is NULL or list is empty, type:%1")
                                     .arg(DeviceDetectingUtil::deviceTypeToString(kind));
        showPromptMessage(noDeviceText(kind), m_controls.page, kNoDeviceToastSeconds);
    }
    // An emptied list empties its box too, so no stale device stays selectable.
    fillDeviceComboBox(comboFor(kind), kind, list);
}

void DeviceTestRun::deviceStateChanged(const QString &deviceId, PELTO_DEVICE_TYPE type, int deviceState)
{
    refreshDeviceList(type);
    qInfo().noquote() << QStringLiteral(
        "<DeviceManager> slot_deviceStateChanged, deviceType:%1, deivceId:%2, deviceState:%3")
                             .arg(static_cast<int>(type))
                             .arg(deviceId)
                             .arg(deviceState);
}

void DeviceTestRun::showVolume(int totalVolume)
{
    if (!m_controls.volumeBar)
        return;
    // The full scale depends on the engine: 100 when sdkType() is 5, otherwise 255. A volume of
    // 100 therefore fills the bar in the first case and about two fifths of it in the second.
    m_controls.volumeBar->setRange(0, GlobalDataMgr::instance()->sdkType() == 5 ? 100 : 255);
    m_controls.volumeBar->setValue(totalVolume);
}

void DeviceTestRun::toggleTestSound()
{
    if (m_state.inTestingSpeaker) {
        m_state.stopTestSound();
        if (m_controls.volumeBar)
            m_controls.volumeBar->setValue(0);
        emit signal_testSoundToggled(false);
        return;
    }
    // Playing is signalled before the engine's code is judged. If the code is not 0, the false
    // sent by soundFailed comes after the true, and the page ends in its stopped look.
    const int code = m_state.startTestSound();
    emit signal_testSoundToggled(true);
    if (code != 0)
        soundFailed(QStringLiteral("the engine answered %1").arg(code));
}

// Returns false, after a toast, when no microphone is listed. Otherwise it stops a sound that is
// still playing, which the microphone could pick up, resets the countdown and starts the recorder.
bool DeviceTestRun::startRecordingTest()
{
    const DeviceEntryList *list = DeviceDetectingUtil::instance()->getDeviceList(PELTO_DEVICE_MICROPHONE);
    if (!list || list->isEmpty()) {
        showPromptMessage(noDeviceText(PELTO_DEVICE_MICROPHONE), m_controls.page, kRecordToastSeconds);
        return false;
    }
    qInfo().noquote() << QStringLiteral("<DeviceManager> inTestingSpeaker:%1, inRecording:%2")
                             .arg(m_state.inTestingSpeaker ? 1 : 0)
                             .arg(m_state.inRecording ? 1 : 0);
    if (m_state.inTestingSpeaker) {
        if (m_controls.volumeBar)
            m_controls.volumeBar->setValue(0);
        m_state.stopTestSound();
    }
    qInfo().noquote() << QStringLiteral("<DeviceManager> SecondTime inTestingSpeaker:%1, inRecording:%2")
                             .arg(m_state.inTestingSpeaker ? 1 : 0)
                             .arg(m_state.inRecording ? 1 : 0);
    m_countdown = kRecordSeconds;
    emit signal_countdown(m_countdown);
    // Ticks start now, but they lower the countdown only after recordStarted has set m_inputLive.
    m_recordTimer->start(kRecordTickMs);
    // A wait left over from the previous recording would otherwise run out during this one and
    // fail it.
    m_writeTimer->stop();
    if (m_controls.recordButton)
        m_controls.recordButton->setEnabled(false);
    // Before the recorder is asked: it may report its start or a failure at once.
    m_phase = Phase::Recording;
    m_inputLive = false;
    m_startWait = 0;
    m_state.startRecording(kVolumeIntervalMs);
    return true;
}

// Handles one tick of the record timer. With 5 seconds to record, the ticks after the input goes
// live signal 4, 3, 2, 1 and 0, and the one that reaches 0 ends the recording and begins the wait
// for the file.
void DeviceTestRun::countDown()
{
    if (m_phase != Phase::Recording)
        return;
    // Seconds before the input records would be missing from the recording.
    if (!m_inputLive) {
        // Ticks without a live input are counted apart; the one that reaches kStartWaitSeconds
        // fails the test.
        if (++m_startWait >= kStartWaitSeconds)
            recordFailed(QStringLiteral("The input was not recorded within %1 s").arg(kStartWaitSeconds));
        return;
    }
    --m_countdown;
    emit signal_countdown(m_countdown);
    if (m_countdown > 0)
        return;
    // Played back only once the recorder has written the file; the end may be reported at once.
    m_phase = Phase::Writing;
    endRecording();
    // If the file was already reported during endRecording, the phase is no longer Writing and
    // there is nothing to wait for.
    if (m_phase == Phase::Writing)
        m_writeTimer->start();
}

void DeviceTestRun::stopRecordingTest()
{
    // Set before the recorder is stopped, so whatever it reports while stopping is taken neither
    // as a file to play nor as a failure.
    m_phase = Phase::Idle;
    m_writeTimer->stop();
    // The timer is checked as well, because it starts before the recorder is asked and may be
    // running alone.
    if (m_state.inRecording || m_recordTimer->isActive())
        endRecording();
}

void DeviceTestRun::endRecording()
{
    // A recorder may report its end while it is being stopped.
    if (m_ending)
        return;
    // A failure reported from inside stopRecording comes back here through recordFailed and
    // returns at the check above, while the outer call finishes the work. The stop signal goes out
    // last, when the flag is cleared and the button enabled, so a listener can start a new
    // recording.
    m_ending = true;
    m_state.stopRecording();
    m_recordTimer->stop();
    if (m_controls.recordButton)
        m_controls.recordButton->setEnabled(true);
    m_ending = false;
    emit signal_recordingStopped();
}

// Lets countDown begin to count. A start reported after the test was stopped is ignored.
void DeviceTestRun::recordStarted()
{
    if (m_phase == Phase::Recording)
        m_inputLive = true;
}

// Accepted only in the Writing phase, so the file of a cancelled recording is not played. A
// playback that cannot start goes to soundFailed and thus counts as a failed sound, not as a
// failed recording.
void DeviceTestRun::recordWritten()
{
    if (m_phase != Phase::Writing)
        return;
    m_phase = Phase::Idle;
    m_writeTimer->stop();
    const int code = m_state.playRecording();
    if (code != 0)
        soundFailed(QStringLiteral("the engine answered %1").arg(code));
}

// The common end for a recorder error, an input that did not start in time and a file that was not
// written in time. The phase becomes Idle first, so a further report raised while stopping is
// dropped and the page hears of one failure only.
void DeviceTestRun::recordFailed(const QString &error)
{
    // The end of a recording stopped on purpose is no failure of the check.
    if (m_phase == Phase::Idle)
        return;
    m_phase = Phase::Idle;
    m_writeTimer->stop();
    if (m_state.inRecording || m_recordTimer->isActive())
        endRecording();
    qWarning().noquote() << QStringLiteral("<DeviceManager> microphone check failed: %1").arg(error);
    showPromptMessage(Translatelanguage::instance()->translate(QStringLiteral("recordingFailed"), 0), m_controls.page,
        kRecordFailedToastSeconds);
    emit signal_recordingFailed();
}

// The code is looked up in both engines' lists, whichever engine is in use. Errors that come while
// no sound is playing are ignored.
void DeviceTestRun::engineError(int code)
{
    // The engines tell a speaker that cannot play as a speaker or audio device error.
    if (m_state.inTestingSpeaker && (tencentSpeakerErrors.contains(code) || agoraAudioDeviceErrors.contains(code)))
        soundFailed(QStringLiteral("engine error %1").arg(code));
}

// Acts only while a sound counts as playing. The first error stops it, so further errors for the
// same sound bring no second toast or signal.
void DeviceTestRun::soundFailed(const QString &error)
{
    if (!m_state.inTestingSpeaker)
        return;
    qWarning().noquote() << QStringLiteral("<DeviceManager> the sound could not be played: %1").arg(error);
    m_state.stopTestSound();
    if (m_controls.volumeBar)
        m_controls.volumeBar->setValue(0);
    emit signal_testSoundToggled(false);
    showPromptMessage(noDeviceText(PELTO_DEVICE_SPEAKER), m_controls.page, kSoundFailedToastSeconds);
    emit signal_soundFailed();
}

void DeviceTestRun::stopAudioTests()
{
    // The recording goes first: with its phase Idle, no playback can start after the sound has
    // been stopped below.
    stopRecordingTest();
    if (m_state.inTestingSpeaker)
        m_state.stopTestSound();
    if (m_controls.volumeBar)
        m_controls.volumeBar->setValue(0);
}

// Stores the answer and the selected device, ends that device's test and prepares the next one:
// the speaker leads to the microphone list, the microphone to the camera list and preview, and the
// camera ends the preview.
void DeviceTestRun::completeStep(int kind, bool ok)
{
    m_state.setTestResult(kind, ok);
    m_state.saveSelectedDevice(kind, m_writeSetEvents);
    DeviceDetectingUtil *registry = DeviceDetectingUtil::instance();
    switch (kind) {
    case PELTO_DEVICE_SPEAKER:
        // Inside this check the toggle can only stop the sound; it also empties the volume bar and
        // tells the page.
        if (m_state.inTestingSpeaker)
            toggleTestSound();
        refreshDeviceList(PELTO_DEVICE_MICROPHONE);
        break;
    case PELTO_DEVICE_MICROPHONE:
        registry->stopTestAudioInput();
        // The whole recording test stops, timer included, so no playback starts on the camera step.
        stopRecordingTest();
        // The playback of the recording counts as a sound too, and would otherwise run on into the
        // camera step.
        if (m_state.inTestingSpeaker)
            m_state.stopTestSound();
        refreshDeviceList(PELTO_DEVICE_CAMERA);
        // Shown before the preview is started, so that the first frame can hide it again.
        if (m_controls.previewLoading)
            m_controls.previewLoading->show();
        registry->testVideo(m_controls.preview);
        break;
    case PELTO_DEVICE_CAMERA:
        registry->stopTestVideo();
        if (m_controls.preview)
            m_controls.preview->clear();
        break;
    default:
        break;
    }
}

// Leaves the settings naming a listed device for each kind that has one. A device chosen in this
// test wins; otherwise a stored one that is still listed stays untouched; failing that, the
// default is written, or the first entry if there is no default. If nothing was chosen and the
// stored headset is unplugged, for example, the default speaker replaces it.
void DeviceTestRun::keepChosenDevices()
{
    DeviceDetectingUtil *registry = DeviceDetectingUtil::instance();
    for (int kind : {PELTO_DEVICE_SPEAKER, PELTO_DEVICE_MICROPHONE, PELTO_DEVICE_CAMERA}) {
        const DeviceEntryList *list = registry->getDeviceList(kind);
        if (!list || list->isEmpty())
            continue;
        DeviceEntry keep = m_state.currentDevices.value(kind);
        if (keep.isEmpty()) {
            const QPair<QString, QString> stored = DeviceDetectingUtil::readDeviceFromSettingFile(kind);
            if (!DeviceDetectingUtil::findValidDevice(list, stored.first, stored.second).isEmpty())
                continue;
            const DeviceEntry *fallback = const_cast<DeviceEntryList *>(list)->findDefault();
            keep = fallback ? *fallback : list->at(0);
        }
        if (!keep.isEmpty())
            DeviceDetectingUtil::writeDeviceToSettingFile(kind, keep.getDeviceId(), keep.deviceName);
    }
}

// Ends every test whichever step is open. stopRecordingTest leaves the phase Idle, so a file
// reported afterwards starts no playback.
void DeviceTestRun::stopAll()
{
    DeviceDetectingUtil *registry = DeviceDetectingUtil::instance();
    if (m_state.inTestingSpeaker)
        m_state.stopTestSound();
    registry->stopTestAudioInput();
    stopRecordingTest();
    registry->stopTestVideo();
}
