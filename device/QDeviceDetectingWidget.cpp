/*
 * Leads a student through checks of speaker, microphone and camera and ends with a report built
 * from the three answers. m_currentStep decides which tab may show: setTabCurrentIndex puts the
 * tab widget back on it after a change, so code that moves the wizard has to set m_currentStep
 * before it changes the tab. An answer goes through recordAnswer, which hands the result to the
 * DeviceTestRun, stores it in m_answers and moves on; the camera's answer also fills in the
 * report. The sound and recording tests are left to the DeviceTestRun, whose failure signals
 * answer the current step with no.
 */
#include "device/QDeviceDetectingWidget.h"

#include "core/BuiltinSettings.h"
#include "core/SignalQueueMgr.h"
#include "widgets/QPeltoShadeWidget.h"
#include "widgets/StyleSheetUtil.h"

#include "ui_QDeviceDetectingWidget.h"

#include <QKeyEvent>
#include <QListView>
#include <QPixmap>
#include <QShowEvent>
#include <QTimer>

#include <utility>

namespace {

// The report's buttons stand on the row of the steps' answer buttons, so they do not jump between steps.
constexpr int kAnswerRowY = 240;

const QString kPlayStyle = QStringLiteral("QPushButton{border-image: url(:/image/setting/play.png);}"
                                          "QPushButton:hover{border-image: url(:/image/setting/play_simple.png);}");
const QString kPauseStyle
    = QStringLiteral("QPushButton{border-image: url(:/image/setting/playPause.png);}"
                     "QPushButton:hover{border-image: url(:/image/setting/playPause_simple.png);}");
// The sheet shows a verdict label's icon by this property.
QString verdict(int answer)
{
    return answer == 1 ? QStringLiteral("good") : QStringLiteral("fault");
}
const QString kReadyIndent = QString(27, QLatin1Char(' '));

// In tab order. Each name is also part of the image file names: "camera" stands for
// cameraGray.png, camera.png and stepHeader_camera.png.
const char *const kStepNames[] = {"headphonesSpeakers", "microphone", "camera", "testReport"};

QIcon tabIcon(const char *name)
{
    QIcon icon;
    // The grey picture serves a tab that is neither current nor under the mouse.
    icon.addFile(QStringLiteral(":/image/setting/%1Gray.png").arg(QLatin1String(name)), QSize(), QIcon::Normal);
    const QString coloured = QStringLiteral(":/image/setting/%1.png").arg(QLatin1String(name));
    // A tab bar draws its current tab's icon in the On state: that marks the step the student is on.
    icon.addFile(coloured, QSize(), QIcon::Normal, QIcon::On);
    icon.addFile(coloured, QSize(), QIcon::Active);
    icon.addFile(coloured, QSize(), QIcon::Selected);
    return icon;
}

} // namespace

QDeviceDetectingWidget::QDeviceDetectingWidget(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::QDeviceDetectingWidget>())
{
    ui->setupUi(this);
    setFocusPolicy(Qt::StrongFocus);
    // Comes after setupUi, because it is handed pointers to the form's controls.
    m_run = std::make_unique<DeviceTestRun>(
        DeviceTestRun::Controls {this, ui->hearComboBox, ui->microComboBox, ui->cameraComboBox, ui->microProgressBar,
            ui->cameraWidgetVedio, ui->labelVideoLoading, ui->microPlayButton},
        false);
    m_run->connectPage(this);
    initAppearance();
    connectSignals();
    for (int kind : {PELTO_DEVICE_SPEAKER, PELTO_DEVICE_MICROPHONE, PELTO_DEVICE_CAMERA})
        m_run->refreshDeviceList(kind);
    // The combo box takes over the view it is given, so nothing here has to delete it.
    for (QComboBox *box : {ui->hearComboBox, ui->microComboBox, ui->cameraComboBox})
        box->setView(new QListView(box));
    // Steps start at 0, not ok, so one without an answer would count as a fault in the report.
    for (int step = 0; step <= 3; ++step)
        m_answers[step] = 0;
}

QDeviceDetectingWidget::~QDeviceDetectingWidget() = default;

QString QDeviceDetectingWidget::customerServicePhone()
{
    // The leading :: picks the free function; without it this method would call itself without
    // end.
    return ::customerServicePhone();
}

void QDeviceDetectingWidget::initAppearance()
{
    setWindowFlag(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    resize(750, 500);
    setStyleSheet(QStringLiteral("QTabBar::tab{width:125; height:30}"));
    for (QPushButton *button : {ui->hearWarningPushButton, ui->hearOkPushButton, ui->microWarningButton,
             ui->microOkButton, ui->cameraWarningButton, ui->camraOkBtn, ui->testReportBtn}) {
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, Qt::white);
        button->setPalette(palette);
    }
    for (int step = 0; step < 4; ++step)
        ui->tabWidget->setTabIcon(step, tabIcon(kStepNames[step]));
    ui->tabWidget->setCurrentIndex(0);
    ui->hearPlayButton->setStyleSheet(kPlayStyle);
    // Called directly, because connectSignals runs after this method and a tab change does not
    // reach setTabCurrentIndex yet.
    showStepHeader();
}

void QDeviceDetectingWidget::showStepHeader()
{
    // What to do on each step; the microphone's answer makes sense only after the recording played back.
    const QString hints[]
        = {tr("点击播放按钮试听，再选择是否听得清楚"), tr("点击麦克风按钮说几句话，5秒后会播放您的录音，听完再选择"),
            tr("看看画面中能否看见自己，再选择结果"), tr("检测完成，以下是本次检测的结果")};
    // Kept within the four entries of hints and kStepNames; a tab widget without tabs gives -1,
    // which becomes 0.
    const int step = qBound(0, ui->tabWidget->currentIndex(), 3);
    ui->labelStepIcon->setPixmap(
        QPixmap(QStringLiteral(":/image/setting/stepHeader_%1.png").arg(QLatin1String(kStepNames[step]))));
    ui->labelStepHint->setText(hints[step]);
}

void QDeviceDetectingWidget::connectSignals()
{
    connect(ui->tabWidget, &QTabWidget::currentChanged, this, &QDeviceDetectingWidget::setTabCurrentIndex);
    // Every button of the wizard acts on press.
    const std::pair<QPushButton *, void (QDeviceDetectingWidget::*)()> presses[] = {
        {ui->hearPlayButton, &QDeviceDetectingWidget::clickedHearSpeakerPlay},
        {ui->hearWarningPushButton, &QDeviceDetectingWidget::clickedHearSpeakerWarningBtn},
        {ui->hearOkPushButton, &QDeviceDetectingWidget::clickedHearSpeakerOkBtn},
        {ui->microPlayButton, &QDeviceDetectingWidget::clickedMicroPlayButton},
        {ui->microWarningButton, &QDeviceDetectingWidget::clickedMicrophoneWarningBtn},
        {ui->microOkButton, &QDeviceDetectingWidget::clickedMicrophoneOkBtn},
        {ui->cameraWarningButton, &QDeviceDetectingWidget::clickedCameraWarningBtn},
        {ui->camraOkBtn, &QDeviceDetectingWidget::clickedCameraOkBtn},
        {ui->testReportBtn, &QDeviceDetectingWidget::clickedTestReportBtn},
        {ui->testReportSureButton, &QDeviceDetectingWidget::clickedSureReportBtn},
        {ui->btnClose, &QDeviceDetectingWidget::closeWizard},
    };
    for (const auto &[button, handler] : presses)
        connect(button, &QPushButton::pressed, this, handler);
    connect(m_run.get(), &DeviceTestRun::signal_testSoundToggled, this,
        [this](bool playing) { ui->hearPlayButton->setStyleSheet(playing ? kPauseStyle : kPlayStyle); });
    // A recording that failed answers the microphone step with no. Queued: the recorder's report may
    // come while the recording is being stopped.
    connect(
        m_run.get(), &DeviceTestRun::signal_recordingFailed, this,
        [this] {
            // Checked when the queued call is delivered: if the student has answered meanwhile,
            // the step is no longer 1 and that answer stands.
            if (m_currentStep == 1)
                recordAnswer(1, 0);
        },
        Qt::QueuedConnection);
    // A sound that could not be played answers its step with no: the test sound the speaker step, the
    // recording the microphone step.
    connect(
        m_run.get(), &DeviceTestRun::signal_soundFailed, this,
        [this] {
            if (m_currentStep == 0)
                answerSpeakerTest(0);
            else if (m_currentStep == 1)
                recordAnswer(1, 0);
        },
        Qt::QueuedConnection);
}

void QDeviceDetectingWidget::setTabCurrentIndex(int index)
{
    // A tab the student clicks springs back: with m_currentStep at 1, a click on tab 3 lands here,
    // the tab returns to 1, and this slot runs once more, nested, with nothing left to change.
    // When recordAnswer moves on, m_currentStep already matches the new tab and it stays.
    ui->tabWidget->setCurrentIndex(m_currentStep);
    showStepHeader();
    if (index < 0)
        return;
    // Reached on a spring-back too, so a click on another tab also stops the audio tests.
    m_run->stopAudioTests();
}

void QDeviceDetectingWidget::clickedHearSpeakerPlay()
{
    ui->tabWidget->setCurrentIndex(0);
    m_run->toggleTestSound();
}

void QDeviceDetectingWidget::clickedHearSpeakerWarningBtn()
{
    answerSpeakerTest(0);
}

void QDeviceDetectingWidget::clickedHearSpeakerOkBtn()
{
    answerSpeakerTest(1);
}

void QDeviceDetectingWidget::answerSpeakerTest(int result)
{
    ui->microPlayButton->setEnabled(true);
    recordAnswer(0, result);
    // Cleared once more after the move to the next tab, which has called stopAudioTests by now;
    // until then slot_currentAudioVolume may still have passed on the test sound's volume.
    ui->microProgressBar->setValue(0);
}

void QDeviceDetectingWidget::recordAnswer(int step, int result)
{
    // completeStep asks for the step's own tab, which setTabCurrentIndex lets stand only while
    // m_currentStep still names that step.
    completeStep(step, result != 0);
    // The next step first: the tab change is held to it.
    m_currentStep = step + 1;
    m_answers[step] = result;
    ui->tabWidget->setCurrentIndex(step + 1);
}

void QDeviceDetectingWidget::clickedMicroPlayButton()
{
    m_run->startRecordingTest();
}

void QDeviceDetectingWidget::slot_recording()
{
    m_run->countDown();
}

void QDeviceDetectingWidget::clickedMicrophoneWarningBtn()
{
    recordAnswer(1, 0);
}

void QDeviceDetectingWidget::clickedMicrophoneOkBtn()
{
    recordAnswer(1, 1);
}

void QDeviceDetectingWidget::answerCameraTest(int result)
{
    // Stores the answer that showTestReport reads next; the other way round the report would show
    // the camera's earlier answer.
    recordAnswer(2, result);
    showTestReport();
}

void QDeviceDetectingWidget::clickedCameraWarningBtn()
{
    answerCameraTest(0);
}

void QDeviceDetectingWidget::clickedCameraOkBtn()
{
    answerCameraTest(1);
}

void QDeviceDetectingWidget::completeStep(int step, bool ok)
{
    if (step < 0)
        return;
    if (step <= 2)
        ui->tabWidget->setCurrentIndex(step);
    switch (step) {
    case 0:
        m_run->completeStep(PELTO_DEVICE_SPEAKER, ok);
        ui->microProgressBar->setValue(0);
        break;
    case 1:
        m_run->completeStep(PELTO_DEVICE_MICROPHONE, ok);
        ui->microProgressBar->setValue(0);
        break;
    case 2:
        m_run->completeStep(PELTO_DEVICE_CAMERA, ok);
        if (isStudentRole()) {
            const DeviceTestState &state = m_run->state();
            // Sent at the last step, when all three results are in. The arguments go speaker,
            // camera, microphone, which is not the order of the steps.
            SignalQueueMgr::instance()->signalUpdateDeviceInfo(
                state.stat(PELTO_DEVICE_SPEAKER), state.stat(PELTO_DEVICE_CAMERA), state.stat(PELTO_DEVICE_MICROPHONE));
        }
        break;
    default:
        break;
    }
}

void QDeviceDetectingWidget::showTestReport()
{
    // Answers are 0 or 1, so this test for not 0 and the test for 1 in verdict() agree. A single 0
    // brings up the support text and the second button.
    const bool allOk = m_answers.value(0) != 0 && m_answers.value(1) != 0 && m_answers.value(2) != 0;
    StyleSheetUtil::setLook(ui->testHearLabel, "verdict", verdict(m_answers.value(0)));
    StyleSheetUtil::setLook(ui->testMicroLable, "verdict", verdict(m_answers.value(1)));
    StyleSheetUtil::setLook(ui->testCameraLable, "verdict", verdict(m_answers.value(2)));
    if (allOk) {
        ui->testDecriptionTextLable->setStyleSheet(QStringLiteral("font: bold 18px; color: rgb(78, 201, 208);"));
        ui->testDecriptionTextLable->setText(kReadyIndent + QStringLiteral("您可以正常上课!"));
        // The same button ends the check here and restarts it in the other branch.
        // clickedTestReportBtn tells the two apart by the same three answers, so both conditions
        // have to change together.
        ui->testReportBtn->setText(QStringLiteral("结束检测"));
        ui->testReportBtn->move(194, kAnswerRowY);
        ui->testReportSureButton->hide();
    } else {
        ui->testDecriptionTextLable->setStyleSheet(QStringLiteral("font: bold 18px; color: #FFA995;"));
        ui->testDecriptionTextLable->setText(
            QStringLiteral("   请联系客服 ") + customerServicePhone() + QStringLiteral(" 帮您解决设备问题"));
        ui->testReportSureButton->move(70, kAnswerRowY);
        // An earlier run without faults may have hidden it.
        ui->testReportSureButton->show();
        ui->testReportBtn->setText(QStringLiteral("重新检测"));
        ui->testReportBtn->move(300, kAnswerRowY);
    }
}

void QDeviceDetectingWidget::clickedTestReportBtn()
{
    // Set before the tab change, or setTabCurrentIndex would put the tab back on the report.
    m_currentStep = 0;
    ui->tabWidget->setCurrentIndex(0);
    // With a fault the wizard stays open on the speaker step for another run, whose answers
    // overwrite the old ones one by one.
    if (m_answers.value(0) != 0 && m_answers.value(1) != 0 && m_answers.value(2) != 0)
        hideWithShade();
}

void QDeviceDetectingWidget::clickedSureReportBtn()
{
    // Unlike clickedTestReportBtn, this leaves the wizard although a device failed.
    m_currentStep = 0;
    ui->tabWidget->setCurrentIndex(0);
    hideWithShade();
}

void QDeviceDetectingWidget::closeWizard()
{
    qInfo("device check wizard closed");
    m_run->stopAll();
    // Left before its end, the check still leaves a device of each kind for the class.
    m_run->keepChosenDevices();
    m_currentStep = 0;
    ui->tabWidget->setCurrentIndex(0);
    hideWithShade();
}

void QDeviceDetectingWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Returning without the base class leaves the event accepted, so Escape does not travel on
        // to the parent.
        closeWizard();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QDeviceDetectingWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // It lies on the main window's shade, not in a window of its own: it takes the focus so Escape reaches it.
    setFocus(Qt::ActiveWindowFocusReason);
}

// Without a QPeltoShadeWidget as parent the cast gives null and only the wizard itself is hidden.
// signal_checkEnded goes out after the hiding, so a listener finds the wizard already gone.
void QDeviceDetectingWidget::hideWithShade()
{
    // The main window puts the wizard on its shade; both go together.
    if (auto *shade = qobject_cast<QPeltoShadeWidget *>(parentWidget()))
        shade->hide();
    hide();
    emit signal_checkEnded();
}

// setupUi connects this slot by its name, so it and the form's hearComboBox have to be renamed
// together; the same holds for the two slots after it. A box that becomes empty reports index -1,
// which is passed on as it is.
void QDeviceDetectingWidget::on_hearComboBox_currentIndexChanged(int index)
{
    m_run->state().chooseDevice(PELTO_DEVICE_SPEAKER, index);
}

void QDeviceDetectingWidget::on_microComboBox_currentIndexChanged(int index)
{
    m_run->state().chooseDevice(PELTO_DEVICE_MICROPHONE, index);
    ui->microProgressBar->setValue(0);
}

void QDeviceDetectingWidget::on_cameraComboBox_currentIndexChanged(int index)
{
    m_run->state().chooseDevice(PELTO_DEVICE_CAMERA, index);
}

void QDeviceDetectingWidget::slot_currentAudioVolume(int totalVolume)
{
    // The bar stays still while no test runs.
    const DeviceTestState &state = m_run->state();
    if (state.inTestingSpeaker || state.inRecording)
        m_run->showVolume(totalVolume);
}

void QDeviceDetectingWidget::slot_deviceStateChanged(QString deviceId, PELTO_DEVICE_TYPE type, int deviceState)
{
    m_run->deviceStateChanged(deviceId, type, deviceState);
}
