/*
 * Drives a device test page built from two nested tab widgets: the outer one switches between the
 * start page and the test, the inner one holds the speaker (1), microphone (2), camera (3) and
 * report (4) tabs. Sound, recording and preview are left to a DeviceTestRun, whose signals change
 * the buttons and can answer a step with no. Every answer, clicked or automatic, passes through
 * answer, goToStep and enterStep. The step number they carry is the tab being entered, so the
 * result belongs to the tab before it.
 */
#include "device/DeviceDetectingWidget.h"

#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/EventRecord.h"
#include "core/SignalQueueMgr.h"
#include "session/AppContext2.h"
#include "widgets/StyleSheetUtil.h"
#include "widgets/TranslatedText.h"

#include "ui_DeviceDetectingWidget.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>

namespace {

const QString kCurrentStepStyle
    = QStringLiteral("QLabel{color: #ffffff;font-size: 12px;border-radius: 18.5px;background-color: #f06450;}");
const QString kLeftStepStyle = QStringLiteral("QLabel{color: #666666;font-size: 12px;border-radius: 18.5px;}");
// The sheet shows a verdict label's icon by this property.
QString verdict(bool good)
{
    return good ? QStringLiteral("good") : QStringLiteral("fault");
}

} // namespace

DeviceDetectingWidget::DeviceDetectingWidget(QWidget *parent)
    : BaseMainWidget(parent)
    , ui(std::make_unique<Ui::DeviceDetectingWidget>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // Qt deletes a closed widget through deleteLater, so a slot that calls closePage can still
    // finish its remaining lines.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(707, 500);
    setMaximumSize(707, 500);
    // With the tab bars hidden, a step cannot be skipped by clicking a tab.
    ui->tabWidgetOut->tabBar()->hide();
    ui->tabWidgetIn->tabBar()->hide();
    ui->tabWidgetOut->setCurrentIndex(0);
    ui->tabWidgetIn->setCurrentIndex(0);
    // The page can be left at any step, by its close button or Escape, as any window can.
    connect(ui->btnClose, &QPushButton::clicked, this, &DeviceDetectingWidget::closePage);

    // Built after setupUi, because it takes pointers to the form's controls. The closing true is
    // handed to saveSelectedDevice whenever a step is completed.
    m_run = std::make_unique<DeviceTestRun>(
        DeviceTestRun::Controls {this, ui->AiBoxPlayer, ui->AiBoxMicrophone, ui->AiBoxVideo, ui->progressBarSpeaker,
            ui->widgetVideo, ui->labelVideoLoading, ui->btnRecording},
        true);
    m_run->connectPage(this);
    connect(m_run.get(), &DeviceTestRun::signal_testSoundToggled, this, &DeviceDetectingWidget::showTestSound);
    connect(m_run.get(), &DeviceTestRun::signal_countdown, this,
        [this](int secondsLeft) { ui->btnRecording->setText(translated("recording").arg(secondsLeft)); });
    connect(m_run.get(), &DeviceTestRun::signal_recordingStopped, this,
        [this] { ui->btnRecording->setText(translated("startRecording")); });
    // A recording that failed answers the microphone step with no (no click line: nobody clicked).
    // Queued: the recorder's report may come while the recording is being stopped.
    connect(
        m_run.get(), &DeviceTestRun::signal_recordingFailed, this,
        [this] {
            // The user may have moved on while the call was queued, so the failure counts only
            // while the microphone tab, index 2, is still open.
            if (ui->tabWidgetIn->currentIndex() == 2)
                answer(3, false, nullptr);
        },
        Qt::QueuedConnection);
    // A sound that could not be played answers its step with no: the test sound the speaker step, the
    // recording the microphone step.
    connect(
        m_run.get(), &DeviceTestRun::signal_soundFailed, this,
        [this] {
            // The step to enter is the open tab plus one: a failure on speaker tab 1 enters step
            // 2, one on microphone tab 2 enters step 3. On other tabs a late report is ignored.
            const int step = ui->tabWidgetIn->currentIndex();
            if (step == 1 || step == 2)
                answer(step + 1, false, nullptr);
        },
        Qt::QueuedConnection);
}

DeviceDetectingWidget::~DeviceDetectingWidget() = default;

// Opens the speaker tab and fills only the speaker list; completeStep fills the microphone and
// camera lists when their turn comes.
void DeviceDetectingWidget::on_pushButtonStart_clicked()
{
    ui->tabWidgetOut->setCurrentIndex(1);
    ui->tabWidgetIn->setCurrentIndex(1);
    // On a second pass the finish title still carries the highlight from the last report, so that
    // is the one reset here.
    setStepTitleStyle(ui->labelPlayerTitle, ui->labelDetectingFinish);
    m_run->refreshDeviceList(PELTO_DEVICE_SPEAKER);
    ActionLog::instance()->actionClick(QStringLiteral("click_user_begin_test_device"), QStringLiteral("{}"));
    EventRecord(211, QStringLiteral("device_test_start")).write();
}

void DeviceDetectingWidget::on_pushButtonPlayStart_clicked()
{
    m_run->toggleTestSound();
}

// Follows the run's own signal instead of the click, so a sound that fails also brings the title
// and the start icon back.
void DeviceDetectingWidget::showTestSound(bool playing)
{
    ui->widgetPlayTitle->setVisible(!playing);
    ui->pushButtonPlayStart->setStyleSheet(playing
            ? QStringLiteral("border-image: url(:/image/setting/SpeakerPause.png);")
            : QStringLiteral("border-image: url(:/image/setting/speakerOn.png);"));
}

// Takes the step to enter, not the one being answered. A null clickName means that no click line
// is written, as for automatic answers. A yes on the camera tab enters step 4 with result 1 and
// logs {result:1}.
void DeviceDetectingWidget::answer(int step, bool yes, const char *clickName)
{
    goToStep(step, yes ? 1 : 0);
    if (clickName) {
        ActionLog::instance()->actionClick(
            QString::fromLatin1(clickName), QStringLiteral("{result:%1}").arg(yes ? 1 : 0));
    }
}

// The Player buttons answer the speaker step and the Speaker buttons further down the microphone
// step, as their step numbers and click names show.
void DeviceDetectingWidget::on_pushButtonPlayerOff_clicked()
{
    answer(2, false, "click_test_device_player");
}

void DeviceDetectingWidget::on_pushButtonPlayerOn_clicked()
{
    answer(2, true, "click_test_device_player");
}

void DeviceDetectingWidget::on_pushButtonSpeakerOff_clicked()
{
    answer(3, false, "click_test_device_microphone");
}

void DeviceDetectingWidget::on_pushButtonSpeakerOn_clicked()
{
    answer(3, true, "click_test_device_microphone");
}

void DeviceDetectingWidget::on_pushButtonVideoOff_clicked()
{
    answer(4, false, "click_test_device_camera");
}

void DeviceDetectingWidget::on_pushButtonVideoOn_clicked()
{
    answer(4, true, "click_test_device_camera");
}

void DeviceDetectingWidget::on_pushButtonPlayerOff_xp_clicked()
{
    answer(2, false, nullptr);
}

void DeviceDetectingWidget::on_pushButtonPlayerOn_xp_clicked()
{
    answer(2, true, nullptr);
}

void DeviceDetectingWidget::on_AiBoxPlayer_currentIndexChanged(int index)
{
    m_run->state().chooseDevice(PELTO_DEVICE_SPEAKER, index);
}

void DeviceDetectingWidget::on_AiBoxPlayer_xp_currentIndexChanged(int index)
{
    m_run->state().chooseDevice(PELTO_DEVICE_SPEAKER, index);
}

// Refilling the box reports -1 when it is cleared and 0 when the first item is added. The -1 is
// dropped; a real row first ends a running recording or sound, so that no recording spans two
// microphones.
void DeviceDetectingWidget::on_AiBoxMicrophone_currentIndexChanged(int index)
{
    if (index < 0)
        return;
    m_run->stopAudioTests();
    m_run->state().chooseDevice(PELTO_DEVICE_MICROPHONE, index);
}

void DeviceDetectingWidget::on_AiBoxVideo_currentIndexChanged(int index)
{
    m_run->state().chooseDevice(PELTO_DEVICE_CAMERA, index);
}

void DeviceDetectingWidget::on_btnRecording_clicked()
{
    m_run->startRecordingTest();
}

// countDown takes each call as one second, both while it waits for the input and while it records,
// so this slot must be called once per timer tick.
void DeviceDetectingWidget::slot_recording()
{
    m_run->countDown();
}

void DeviceDetectingWidget::slot_currentAudioVolume(int totalVolume)
{
    m_run->showVolume(totalVolume);
}

void DeviceDetectingWidget::slot_deviceStateChanged(QString deviceId, PELTO_DEVICE_TYPE type, int deviceState)
{
    m_run->deviceStateChanged(deviceId, type, deviceState);
}

// Only frames with uid 0 reach the preview; the rest are dropped.
void DeviceDetectingWidget::onPreviewVideoFrame(int uid, QImage frame)
{
    if (uid == 0)
        ui->widgetVideo->setVideoImage(std::move(frame));
}

// Only the outer widget goes back. The inner one stays on the report tab until the start button
// sets it to 1 again.
void DeviceDetectingWidget::on_pushButtonRestart_clicked()
{
    ui->tabWidgetOut->setCurrentIndex(0);
}

void DeviceDetectingWidget::on_pushButtonFinish_clicked()
{
    closePage();
    EventRecord(213, QStringLiteral("device_test_end")).write();
}

// Shows the tab first, then completes the device before it. Only on the report, and only when
// isStudentRole() holds, are the device results also sent out and the help text filled in.
void DeviceDetectingWidget::goToStep(int step, int result)
{
    ui->tabWidgetIn->setCurrentIndex(step);
    enterStep(step, result);
    if (step != 4 || !isStudentRole())
        return;
    // Read after enterStep, so the camera answer just given is included. The signal takes speaker,
    // camera, microphone, which is not the order of the steps.
    const DeviceTestState &answers = m_run->state();
    SignalQueueMgr::instance()->signalUpdateDeviceInfo(
        answers.stat(PELTO_DEVICE_SPEAKER), answers.stat(PELTO_DEVICE_CAMERA), answers.stat(PELTO_DEVICE_MICROPHONE));
    // The server's help text is shown as rich text: its markup is escaped.
    ui->labelDeviceFault->setText(QStringLiteral("<p>") + translated("device testing for help")
        + QStringLiteral("</p><p><span style=\" color:#00aaff;\">")
        + AppContext2::instance()->itSupport().toHtmlEscaped() + QStringLiteral("</span></p>"));
    // The help text varies in length, so the height is taken from the text just set.
    ui->labelDeviceFault->setFixedHeight(ui->labelDeviceFault->sizeHint().height());
}

// Entering a tab closes the device of the previous one. Step 2 with result 0, for example, moves
// the highlight to the microphone title and records the speaker as failed, while completeStep ends
// the test sound and fills the microphone list. Steps other than 2, 3 and 4 have nothing to
// complete.
void DeviceDetectingWidget::enterStep(int step, int result)
{
    switch (step) {
    case 2:
        setStepTitleStyle(ui->labelSpeakerTitle, ui->labelPlayerTitle);
        m_run->completeStep(PELTO_DEVICE_SPEAKER, result != 0);
        break;
    case 3:
        setStepTitleStyle(ui->labelVideoTitle, ui->labelSpeakerTitle);
        m_run->completeStep(PELTO_DEVICE_MICROPHONE, result != 0);
        break;
    case 4:
        setStepTitleStyle(ui->labelDetectingFinish, ui->labelVideoTitle);
        m_run->completeStep(PELTO_DEVICE_CAMERA, result != 0);
        // Must follow completeStep, because the report reads the camera result that is stored
        // there.
        showTestReport();
        break;
    default:
        break;
    }
}

// Sets each visibility both ways, since a restarted test shows the same report again; exactly one
// of the fault and class labels is made visible.
void DeviceDetectingWidget::showTestReport()
{
    const DeviceTestState &state = m_run->state();
    const bool allOk = state.allOk();
    ui->labelDeviceFault->setVisible(!allOk);
    ui->labelClassType->setVisible(allOk);
    // Shown again after a pass that was all yes, so a later failing pass can be tested again.
    ui->pushButtonRestart->setVisible(!allOk);
    StyleSheetUtil::setLook(ui->labelPlayerType, "verdict", verdict(state.result(PELTO_DEVICE_SPEAKER)));
    StyleSheetUtil::setLook(ui->labelMicrophoneType, "verdict", verdict(state.result(PELTO_DEVICE_MICROPHONE)));
    StyleSheetUtil::setLook(ui->labelVideoType, "verdict", verdict(state.result(PELTO_DEVICE_CAMERA)));
}

void DeviceDetectingWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        closePage();
        return;
    }
    BaseMainWidget::keyPressEvent(event);
}

void DeviceDetectingWidget::showEvent(QShowEvent *event)
{
    BaseMainWidget::showEvent(event);
    // Frameless, it has no title bar to click: it takes the focus itself so Escape reaches it.
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

// The order matters. The tests are stopped and the chosen devices stored before
// signalDetectingWidget_closed goes out, so its listeners find the new choice in the settings.
// close() comes last because it schedules the page's deletion.
void DeviceDetectingWidget::closePage()
{
    emit signal_close();
    m_run->stopAll();
    // However the page is left, a class afterwards finds the devices it showed.
    m_run->keepChosenDevices();
    SignalQueueMgr::instance()->signalDetectingWidget_closed();
    close();
}

// Either label may be null and is then left out.
void DeviceDetectingWidget::setStepTitleStyle(QLabel *current, QLabel *left)
{
    if (current)
        current->setStyleSheet(kCurrentStepStyle);
    if (left)
        left->setStyleSheet(kLeftStepStyle);
}
