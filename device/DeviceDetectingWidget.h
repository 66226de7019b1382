// The teacher's pre-class device test page: a start page, then speaker, microphone (five seconds
// recorded and played back) and camera steps, and a report. Choices are activated at once and
// stored when a step is answered.
#pragma once

#include "device/DeviceTestState.h"
#include "rtc/AVSDK.h"
#include "widgets/BaseMainWidget.h"

#include <QImage>

#include <memory>

namespace Ui {
class DeviceDetectingWidget;
}
class DeviceEntryList;
class QComboBox;
class QLabel;
class QTimer;

// Fills the box with the list's display names and makes the stored choice current (else the
// default device, else the first). Each change of the current item reaches the box's change slot,
// so the device finally shown is the device activated.
void fillDeviceComboBox(QComboBox *box, int kind, const DeviceEntryList *list);

class DeviceDetectingWidget : public BaseMainWidget
{
    Q_OBJECT
public:
    static constexpr int kRecordSeconds = 5;
    static constexpr int kRecordTickMs = 1000;
    static constexpr int kVolumeIntervalMs = 50;
    static constexpr int kNoDeviceToastSeconds = 3;
    static constexpr int kRecordToastSeconds = 2;

    explicit DeviceDetectingWidget(QWidget *parent = nullptr);
    ~DeviceDetectingWidget() override;

    const DeviceTestState &state() const { return m_state; }
    QTimer *recordTimer() const { return m_recordTimer; }
    int countdown() const { return m_countdown; }

public slots:
    void on_pushButtonStart_clicked();
    void on_pushButtonPlayStart_clicked();
    void on_pushButtonPlayerOff_clicked();
    void on_pushButtonPlayerOn_clicked();
    void on_pushButtonSpeakerOff_clicked();
    void on_pushButtonSpeakerOn_clicked();
    void on_pushButtonVideoOff_clicked();
    void on_pushButtonVideoOn_clicked();
    void on_pushButtonPlayerOff_xp_clicked();
    void on_pushButtonPlayerOn_xp_clicked();
    void on_AiBoxPlayer_currentIndexChanged(int index);
    void on_AiBoxPlayer_xp_currentIndexChanged(int index);
    void on_AiBoxMicrophone_currentIndexChanged(int index);
    void on_AiBoxVideo_currentIndexChanged(int index);
    void on_btnRecording_clicked();
    void slot_recording();
    void slot_currentAudioVolume(int totalVolume);
    void slot_deviceStateChanged(QString deviceId, PELTO_DEVICE_TYPE type, int deviceState);
    void onPreviewVideoFrame(int uid, QImage frame);
    void on_pushButtonRestart_clicked();
    void on_pushButtonFinish_clicked();

private:
    void goToStep(int step, int result);
    void enterStep(int step, int result);
    void setTestResult(int kind, bool result);
    void saveSelectedDevice(int kind);
    void refreshDeviceList(int kind);
    void chooseDevice(int kind, int index);
    void stopRecordingTest();
    void showTestReport();
    void closePage();
    void setStepTitleStyle(QLabel *current, QLabel *left);
    void toggleSpeakerTest();
    void answer(int step, bool yes, const char *clickName);
    QComboBox *comboFor(int kind) const;

    std::unique_ptr<Ui::DeviceDetectingWidget> ui;
    DeviceTestState m_state;
    QTimer *m_recordTimer = nullptr;
    int m_countdown = kRecordSeconds;
    bool m_closing = false;
};
