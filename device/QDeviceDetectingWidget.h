// The student's device check wizard over the main window's shade: speaker, microphone and camera
// tabs walked in order, then a report. It is hidden at the end, never deleted, and keeps its state.
#pragma once

#include "device/DeviceTestRun.h"
#include "rtc/AVSDK.h"

#include <QMap>
#include <QWidget>

#include <memory>

namespace Ui {
class QDeviceDetectingWidget;
}
class QKeyEvent;
class QShowEvent;
class QTimer;

class QDeviceDetectingWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QDeviceDetectingWidget(QWidget *parent = nullptr);
    ~QDeviceDetectingWidget() override;

    // Deployment data shown when a device fails.
    static QString customerServicePhone();

    const DeviceTestState &state() const { return m_run->state(); }
    int currentStep() const { return m_currentStep; }
    QTimer *recordTimer() const { return m_run->recordTimer(); }

signals:
    // The wizard went away with its shade, at the report's end or left early: the check is over.
    void signal_checkEnded();

public slots:
    void setTabCurrentIndex(int index);
    void clickedHearSpeakerPlay();
    void clickedHearSpeakerWarningBtn();
    void clickedHearSpeakerOkBtn();
    void clickedMicroPlayButton();
    void slot_recording();
    void clickedMicrophoneWarningBtn();
    void clickedMicrophoneOkBtn();
    void clickedCameraWarningBtn();
    void clickedCameraOkBtn();
    void clickedTestReportBtn();
    void clickedSureReportBtn();
    // The close button and Escape: every test stops, and the wizard goes with its shade as at the
    // report's end; the answers stay for the next opening.
    void closeWizard();
    void on_hearComboBox_currentIndexChanged(int index);
    void on_microComboBox_currentIndexChanged(int index);
    void on_cameraComboBox_currentIndexChanged(int index);
    void slot_currentAudioVolume(int totalVolume);
    void slot_deviceStateChanged(QString deviceId, PELTO_DEVICE_TYPE type, int deviceState);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void answerSpeakerTest(int result);
    void answerCameraTest(int result);
    // Stores a step's answer (1 ok, 0 not) and moves on to the next step.
    void recordAnswer(int step, int result);
    void completeStep(int step, bool ok);
    void showTestReport();
    void initAppearance();
    // The header follows the visible step: its icon and what to do there.
    void showStepHeader();
    void connectSignals();
    void hideWithShade();

    std::unique_ptr<Ui::QDeviceDetectingWidget> ui;
    // Declared after the form: it goes first, while the form's controls still stand.
    std::unique_ptr<DeviceTestRun> m_run;
    int m_currentStep = 0;
    QMap<int, int> m_answers; // by step 0..3; steps 0 to 2 hold 1 ok or 0
};
