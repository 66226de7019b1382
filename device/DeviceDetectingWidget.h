// The teacher's pre-class device test page: a start page, then speaker, microphone (five seconds
// recorded and played back) and camera steps, and a report. Choices are activated at once and
// stored when a step is answered.
#pragma once

#include "device/DeviceTestRun.h"
#include "rtc/AVSDK.h"
#include "widgets/BaseMainWidget.h"

#include <QImage>

#include <memory>

namespace Ui {
class DeviceDetectingWidget;
}
class QLabel;
class QTimer;

class DeviceDetectingWidget : public BaseMainWidget
{
    Q_OBJECT
public:
    explicit DeviceDetectingWidget(QWidget *parent = nullptr);
    ~DeviceDetectingWidget() override;

    const DeviceTestState &state() const { return m_run->state(); }
    QTimer *recordTimer() const { return m_run->recordTimer(); }
    QTimer *writeTimer() const { return m_run->writeTimer(); }
    int countdown() const { return m_run->countdown(); }
    // Stops what the test runs and closes the page; its main window also closes it when a class opens.
    void closePage();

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

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void goToStep(int step, int result);
    void enterStep(int step, int result);
    void showTestReport();
    void setStepTitleStyle(QLabel *current, QLabel *left);
    void showTestSound(bool playing);
    void answer(int step, bool yes, const char *clickName);

    std::unique_ptr<Ui::DeviceDetectingWidget> ui;
    // Declared after the form: it goes first, while the form's controls still stand.
    std::unique_ptr<DeviceTestRun> m_run;
};
