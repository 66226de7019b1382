// The device test both device pages run: the registry's device boxes, the speaker test sound,
// the microphone recording with its countdown, and a step's answer with the tests it stops and
// starts. Each page keeps its own form and passes the controls it shows.
#pragma once

#include "device/DeviceTestState.h"
#include "rtc/AVSDK.h"
#include "rtc/DeviceDetectingUtil.h"

#include <QObject>
#include <QTimer>

class DeviceEntryList;
class DeviceTestVideoView;
class QAbstractButton;
class QComboBox;
class QLabel;
class QProgressBar;
class QWidget;

// Fills the box with the list's display names and makes the stored choice current (else the
// default device, else the first). Each change of the current item reaches the box's change slot,
// so the device finally shown is the device activated.
void fillDeviceComboBox(QComboBox *box, int kind, const DeviceEntryList *list);
// Its two steps: one item per entry, its display name as text and tool tip; then the stored
// choice, else the default device, becomes current.
void addDeviceItems(QComboBox *box, const DeviceEntryList &list);
void selectStoredDevice(QComboBox *box, int kind, const DeviceEntryList &list);

class DeviceTestRun : public QObject
{
    Q_OBJECT
public:
    static constexpr int kRecordSeconds = 5;
    static constexpr int kRecordTickMs = 1000;
    static constexpr int kNoDeviceToastSeconds = 3;
    static constexpr int kRecordToastSeconds = 2;
    static constexpr int kRecordFailedToastSeconds = 3;
    static constexpr int kSoundFailedToastSeconds = 3;
    // How long a stopped recording may take to be written before the check counts it as failed.
    static constexpr int kWriteWaitMs = 5000;
    // Seconds the countdown waits for the input to be recorded (the first recording sets the media
    // framework up) before the check counts the recording as failed.
    static constexpr int kStartWaitSeconds = 20;

    struct Controls
    {
        QWidget *page = nullptr; // parent of the toasts
        QComboBox *speaker = nullptr;
        QComboBox *microphone = nullptr;
        QComboBox *camera = nullptr;
        QProgressBar *volumeBar = nullptr;
        DeviceTestVideoView *preview = nullptr;
        QLabel *previewLoading = nullptr;
        QAbstractButton *recordButton = nullptr; // disabled while a recording runs
    };

    // writeSetEvents: a stored choice also writes event 212 with the kind's list.
    DeviceTestRun(const Controls &controls, bool writeSetEvents);
    ~DeviceTestRun() override;

    DeviceTestState &state() { return m_state; }
    const DeviceTestState &state() const { return m_state; }
    QTimer *recordTimer() const { return m_recordTimer; }
    QTimer *writeTimer() const { return m_writeTimer; }
    int countdown() const { return m_countdown; }

    // The page's own slots hear the registry's volume and device changes and the record timer.
    template<class Page> void connectPage(Page *page)
    {
        DeviceDetectingUtil *registry = DeviceDetectingUtil::instance();
        connect(registry, &DeviceDetectingUtil::signal_currentAudioVolume, page, &Page::slot_currentAudioVolume);
        connect(registry, &DeviceDetectingUtil::signal_deviceStateChange, page, &Page::slot_deviceStateChanged);
        connect(m_recordTimer, &QTimer::timeout, page, &Page::slot_recording);
    }

    QComboBox *comboFor(int kind) const;
    // Refills the kind's box; a kind without devices logs and shows the "nodevice" toast.
    void refreshDeviceList(int kind);
    void deviceStateChanged(const QString &deviceId, PELTO_DEVICE_TYPE type, int deviceState);
    // The bar's range follows the class engine's volume scale.
    void showVolume(int totalVolume);

    void toggleTestSound();
    // False, with the toast, when there is no microphone to record from.
    bool startRecordingTest();
    // One second of the recording, counted once the input is being recorded; at zero the recording
    // stops and is played back once its file is written.
    void countDown();
    // Ends the recording test on purpose: nothing is played back and no failure is reported.
    void stopRecordingTest();
    // The recording and the test sound stop, and the volume bar drops to zero.
    void stopAudioTests();

    // The kind's answer is stored with its chosen device; the tests of its step stop, and the
    // next step's list is filled and its test started.
    void completeStep(int kind, bool ok);
    // Closing: every engine test the page may have started stops.
    void stopAll();
    // Leaving the check before its end: each kind keeps the device the check shows for it, or, where
    // its step was not reached and no stored choice is present, the system's default device. A kind
    // without devices stores nothing.
    void keepChosenDevices();

signals:
    void signal_testSoundToggled(bool playing);
    void signal_countdown(int secondsLeft);
    void signal_recordingStopped();
    // Nothing could be recorded: the user was told, and the microphone's answer is no. The page
    // moves on as after that answer, so it never asks about a recording that does not exist.
    void signal_recordingFailed();
    // The test sound or the recording could not be played (no speaker to play to, or the engine
    // failed): the user was told, and the step that played answers no. The page moves on as after
    // that answer, so it never asks about a sound nobody heard.
    void signal_soundFailed();

private:
    enum class Phase
    {
        Idle,
        Recording, // the countdown runs
        Writing, // stopped at zero, waiting for the file
    };
    void endRecording();
    void recordStarted();
    void recordWritten();
    void recordFailed(const QString &error);
    // The running test sound or playback stops, with the speaker's "nodevice" toast.
    void soundFailed(const QString &error);
    void engineError(int code);

    Controls m_controls;
    bool m_writeSetEvents = false;
    DeviceTestState m_state;
    QTimer *m_recordTimer = nullptr;
    QTimer *m_writeTimer = nullptr;
    int m_countdown = kRecordSeconds;
    Phase m_phase = Phase::Idle;
    bool m_inputLive = false; // the input of the running recording is being recorded
    int m_startWait = 0; // seconds waited for it
    bool m_ending = false;
};
