#include "device/QDeviceDetectingWidget.h"

#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/GlobalDataMgr.h"
#include "core/Paths.h"
#include "core/SignalQueueMgr.h"
#include "core/Singleton.h"
#include "core/Translatelanguage.h"
#include "device/DeviceDetectingWidget.h"
#include "rtc/DeviceDetectingUtil.h"
#include "widgets/QPeltoShadeWidget.h"
#include "widgets/promptMessageWidget.h"

#include "ui_QDeviceDetectingWidget.h"

#include <QDebug>
#include <QListView>
#include <QPixmap>
#include <QTimer>

namespace {

QString text(const char *key)
{
    return Translatelanguage::instance()->translate(QString::fromLatin1(key), 0);
}

const QString kPlayStyle = QStringLiteral("QPushButton{border-image: url(:/image/setting/play.png);}"
                                          "QPushButton:hover{border-image: url(:/image/setting/play_simple.png);}");
const QString kPauseStyle
    = QStringLiteral("QPushButton{border-image: url(:/image/setting/playPause.png);}"
                     "QPushButton:hover{border-image: url(:/image/setting/playPause_simple.png);}");
const QString kGood = QStringLiteral("border-image: url(:/image/setting/good.png);");
const QString kFault = QStringLiteral("border-image: url(:/image/setting/fault.png);");
const QString kReadyIndent = QString(27, QLatin1Char(' '));

const char *const kStepNames[] = {"headphonesSpeakers", "microphone", "camera", "testReport"};

QIcon tabIcon(const char *name)
{
    QIcon icon;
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
    DeviceDetectingUtil *registry = DeviceDetectingUtil::instance();
    registry->init();
    connect(registry, &DeviceDetectingUtil::signal_currentAudioVolume, this,
        &QDeviceDetectingWidget::slot_currentAudioVolume);
    connect(registry, &DeviceDetectingUtil::signal_deviceStateChange, this,
        &QDeviceDetectingWidget::slot_deviceStateChanged);
    initAppearance();
    connectSignals();
    for (int kind : {PELTO_DEVICE_SPEAKER, PELTO_DEVICE_MICROPHONE, PELTO_DEVICE_CAMERA})
        refreshDeviceList(kind);
    for (QComboBox *box : {comboFor(1), comboFor(2), comboFor(3)})
        box->setView(new QListView(box));
    for (int step = 0; step <= 3; ++step)
        m_answers[step] = 0;
}

QDeviceDetectingWidget::~QDeviceDetectingWidget()
{
    if (!m_state.inRecording && !m_state.inTestingSpeaker)
        return;
    // A wizard deleted mid-test must not leave a recording or a sound running.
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

QString QDeviceDetectingWidget::customerServicePhone()
{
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
    showStepHeader();
}

void QDeviceDetectingWidget::showStepHeader()
{
    // What to do on each step; the microphone's answer makes sense only after the recording played back.
    const QString hints[]
        = {tr("点击播放按钮试听，再选择是否听得清楚"), tr("点击麦克风按钮说几句话，5秒后会播放您的录音，听完再选择"),
            tr("看看画面中能否看见自己，再选择结果"), tr("检测完成，以下是本次检测的结果")};
    const int step = qBound(0, ui->tabWidget->currentIndex(), 3);
    ui->labelStepIcon->setPixmap(
        QPixmap(QStringLiteral(":/image/setting/stepHeader_%1.png").arg(QLatin1String(kStepNames[step]))));
    ui->labelStepHint->setText(hints[step]);
}

void QDeviceDetectingWidget::connectSignals()
{
    connect(ui->tabWidget, &QTabWidget::currentChanged, this, &QDeviceDetectingWidget::setTabCurrentIndex);
    connect(ui->hearPlayButton, &QPushButton::pressed, this, &QDeviceDetectingWidget::clickedHearSpeakerPlay);
    connect(
        ui->hearWarningPushButton, &QPushButton::pressed, this, &QDeviceDetectingWidget::clickedHearSpeakerWarningBtn);
    connect(ui->hearOkPushButton, &QPushButton::pressed, this, &QDeviceDetectingWidget::clickedHearSpeakerOkBtn);
    connect(ui->microPlayButton, &QPushButton::pressed, this, &QDeviceDetectingWidget::clickedMicroPlayButton);
    connect(ui->microWarningButton, &QPushButton::pressed, this, &QDeviceDetectingWidget::clickedMicrophoneWarningBtn);
    connect(ui->microOkButton, &QPushButton::pressed, this, &QDeviceDetectingWidget::clickedMicrophoneOkBtn);
    connect(ui->cameraWarningButton, &QPushButton::pressed, this, &QDeviceDetectingWidget::clickedCameraWarningBtn);
    connect(ui->camraOkBtn, &QPushButton::pressed, this, &QDeviceDetectingWidget::clickedCameraOkBtn);
    connect(ui->testReportBtn, &QPushButton::pressed, this, &QDeviceDetectingWidget::clickedTestReportBtn);
    connect(ui->testReportSureButton, &QPushButton::pressed, this, &QDeviceDetectingWidget::clickedSureReportBtn);
    m_recordTimer = new QTimer(this);
    m_recordTimer->setInterval(kRecordTickMs);
    connect(m_recordTimer, &QTimer::timeout, this, &QDeviceDetectingWidget::slot_recording);
    connect(ui->cameraWidgetVedio, &DeviceTestVideoView::signal_firstFrame, ui->labelVideoLoading, &QWidget::hide);
}

void QDeviceDetectingWidget::setTabCurrentIndex(int index)
{
    ui->tabWidget->setCurrentIndex(m_currentStep);
    showStepHeader();
    if (index < 0)
        return;
    if (m_state.inRecording)
        stopRecordingTest();
    if (m_state.inTestingSpeaker)
        m_state.stopTestSound();
    ui->microProgressBar->setValue(0);
}

void QDeviceDetectingWidget::clickedHearSpeakerPlay()
{
    ui->tabWidget->setCurrentIndex(0);
    toggleSpeakerTest();
}

void QDeviceDetectingWidget::toggleSpeakerTest()
{
    if (m_state.inTestingSpeaker) {
        ui->hearPlayButton->setStyleSheet(kPlayStyle);
        m_state.stopTestSound();
        ui->microProgressBar->setValue(0);
    } else {
        ui->hearPlayButton->setStyleSheet(kPauseStyle);
        m_state.startTestSound();
    }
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
    completeStep(0, result != 0);
    m_currentStep = 1;
    m_answers[0] = result;
    ui->tabWidget->setCurrentIndex(1);
    ui->microProgressBar->setValue(0);
}

void QDeviceDetectingWidget::clickedMicroPlayButton()
{
    DeviceDetectingUtil *registry = DeviceDetectingUtil::instance();
    const DeviceEntryList *list = registry->getDeviceList(PELTO_DEVICE_MICROPHONE);
    if (!list || list->isEmpty()) {
        showPromptMessage(text("nodevice").arg(DeviceDetectingUtil::deviceTypeName(PELTO_DEVICE_MICROPHONE)), this,
            kRecordToastSeconds);
        return;
    }
    ui->microPlayButton->setEnabled(false);
    qInfo().noquote() << QStringLiteral("<DeviceManager> inTestingSpeaker:%1, inRecording:%2")
                             .arg(m_state.inTestingSpeaker ? 1 : 0)
                             .arg(m_state.inRecording ? 1 : 0);
    if (m_state.inTestingSpeaker) {
        ui->microProgressBar->setValue(0);
        m_state.stopTestSound();
    }
    qInfo().noquote() << QStringLiteral("<DeviceManager> SecondTime inTestingSpeaker:%1, inRecording:%2")
                             .arg(m_state.inTestingSpeaker ? 1 : 0)
                             .arg(m_state.inRecording ? 1 : 0);
    m_countdown = kRecordSeconds;
    m_recordTimer->start(kRecordTickMs);
    m_state.startRecording(kVolumeIntervalMs);
}

void QDeviceDetectingWidget::slot_recording()
{
    if (--m_countdown > 0)
        return;
    stopRecordingTest();
    m_state.playRecording();
}

void QDeviceDetectingWidget::stopRecordingTest()
{
    m_state.stopRecording();
    m_recordTimer->stop();
    ui->microPlayButton->setEnabled(true);
}

void QDeviceDetectingWidget::answerMicrophoneTest(int result)
{
    completeStep(1, result != 0);
    m_currentStep = 2;
    m_answers[1] = result;
    ui->tabWidget->setCurrentIndex(2);
}

void QDeviceDetectingWidget::clickedMicrophoneWarningBtn()
{
    answerMicrophoneTest(0);
}

void QDeviceDetectingWidget::clickedMicrophoneOkBtn()
{
    answerMicrophoneTest(1);
}

void QDeviceDetectingWidget::answerCameraTest(int result)
{
    completeStep(2, result != 0);
    m_currentStep = 3;
    m_answers[2] = result;
    ui->tabWidget->setCurrentIndex(3);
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
    DeviceDetectingUtil *registry = DeviceDetectingUtil::instance();
    switch (step) {
    case 0:
        setTestResult(PELTO_DEVICE_SPEAKER, ok);
        saveSelectedDevice(PELTO_DEVICE_SPEAKER);
        if (m_state.inTestingSpeaker)
            toggleSpeakerTest();
        refreshDeviceList(PELTO_DEVICE_MICROPHONE);
        ui->microProgressBar->setValue(0);
        break;
    case 1:
        setTestResult(PELTO_DEVICE_MICROPHONE, ok);
        saveSelectedDevice(PELTO_DEVICE_MICROPHONE);
        registry->stopTestAudioInput();
        // The whole recording test stops, timer included, so no playback starts on the camera tab.
        if (m_state.inRecording)
            stopRecordingTest();
        if (m_state.inTestingSpeaker)
            m_state.stopTestSound();
        refreshDeviceList(PELTO_DEVICE_CAMERA);
        ui->microProgressBar->setValue(0);
        ui->labelVideoLoading->show();
        registry->testVideo(ui->cameraWidgetVedio);
        break;
    case 2:
        setTestResult(PELTO_DEVICE_CAMERA, ok);
        saveSelectedDevice(PELTO_DEVICE_CAMERA);
        registry->stopTestVideo();
        ui->cameraWidgetVedio->clear();
        if (isStudentRole()) {
            SignalQueueMgr::instance()->signalUpdateDeviceInfo(m_state.stat(PELTO_DEVICE_SPEAKER),
                m_state.stat(PELTO_DEVICE_CAMERA), m_state.stat(PELTO_DEVICE_MICROPHONE));
        }
        break;
    default:
        break;
    }
}

void QDeviceDetectingWidget::showTestReport()
{
    const bool allOk = m_answers.value(0) != 0 && m_answers.value(1) != 0 && m_answers.value(2) != 0;
    ui->testHearLabel->setStyleSheet(m_answers.value(0) == 1 ? kGood : kFault);
    ui->testMicroLable->setStyleSheet(m_answers.value(1) == 1 ? kGood : kFault);
    ui->testCameraLable->setStyleSheet(m_answers.value(2) == 1 ? kGood : kFault);
    if (allOk) {
        ui->testDecriptionTextLable->setStyleSheet(QStringLiteral("font: bold 18px; color: rgb(78, 201, 208);"));
        ui->testDecriptionTextLable->setText(kReadyIndent + QStringLiteral("您可以正常上课!"));
        ui->testReportBtn->setText(QStringLiteral("结束检测"));
        ui->testReportBtn->move(194, 252);
        ui->testReportSureButton->hide();
    } else {
        ui->testDecriptionTextLable->setStyleSheet(QStringLiteral("font: bold 18px; color: #FFA995;"));
        ui->testDecriptionTextLable->setText(
            QStringLiteral("   请联系客服 ") + customerServicePhone() + QStringLiteral(" 帮您解决设备问题"));
        ui->testReportSureButton->move(80, 252);
        ui->testReportSureButton->show();
        ui->testReportBtn->setText(QStringLiteral("重新检测"));
        ui->testReportBtn->move(300, 252);
    }
}

void QDeviceDetectingWidget::clickedTestReportBtn()
{
    m_currentStep = 0;
    ui->tabWidget->setCurrentIndex(0);
    if (m_answers.value(0) != 0 && m_answers.value(1) != 0 && m_answers.value(2) != 0)
        hideWithShade();
}

void QDeviceDetectingWidget::clickedSureReportBtn()
{
    m_currentStep = 0;
    ui->tabWidget->setCurrentIndex(0);
    hideWithShade();
}

void QDeviceDetectingWidget::hideWithShade()
{
    // The main window puts the wizard on its shade; both go together.
    if (auto *shade = qobject_cast<QPeltoShadeWidget *>(parentWidget()))
        shade->hide();
    hide();
}

void QDeviceDetectingWidget::on_hearComboBox_currentIndexChanged(int index)
{
    chooseDevice(PELTO_DEVICE_SPEAKER, index);
}

void QDeviceDetectingWidget::on_microComboBox_currentIndexChanged(int index)
{
    chooseDevice(PELTO_DEVICE_MICROPHONE, index);
    ui->microProgressBar->setValue(0);
}

void QDeviceDetectingWidget::on_cameraComboBox_currentIndexChanged(int index)
{
    chooseDevice(PELTO_DEVICE_CAMERA, index);
}

void QDeviceDetectingWidget::slot_currentAudioVolume(int totalVolume)
{
    if (!m_state.inTestingSpeaker && !m_state.inRecording)
        return;
    ui->microProgressBar->setRange(0, GlobalDataMgr::instance()->sdkType() == 5 ? 100 : 255);
    ui->microProgressBar->setValue(totalVolume);
}

void QDeviceDetectingWidget::slot_deviceStateChanged(QString deviceId, PELTO_DEVICE_TYPE type, int deviceState)
{
    refreshDeviceList(type);
    qInfo().noquote() << QStringLiteral(
        "<DeviceManager> slot_deviceStateChanged, deviceType:%1, deivceId:%2, deviceState:%3")
                             .arg(static_cast<int>(type))
                             .arg(deviceId)
                             .arg(deviceState);
}

void QDeviceDetectingWidget::chooseDevice(int kind, int index)
{
    m_state.chooseDevice(kind, index);
}

void QDeviceDetectingWidget::refreshDeviceList(int kind)
{
    const DeviceEntryList *list = DeviceDetectingUtil::instance()->getDeviceList(kind);
    if (!list || list->isEmpty()) {
        qCritical().noquote() << QStringLiteral("<DeviceManager> getDevices is NULL or list is empty, type:%1")
                                     .arg(DeviceDetectingUtil::deviceTypeToString(kind));
        showPromptMessage(text("nodevice").arg(DeviceDetectingUtil::deviceTypeName(kind)), this, kNoDeviceToastSeconds);
    }
    fillDeviceComboBox(comboFor(kind), kind, list);
}

void QDeviceDetectingWidget::saveSelectedDevice(int kind)
{
    m_state.saveSelectedDevice(kind, false);
}

void QDeviceDetectingWidget::setTestResult(int kind, bool result)
{
    m_state.setTestResult(kind, result);
}

QComboBox *QDeviceDetectingWidget::comboFor(int kind) const
{
    switch (kind) {
    case PELTO_DEVICE_SPEAKER:
        return ui->hearComboBox;
    case PELTO_DEVICE_MICROPHONE:
        return ui->microComboBox;
    case PELTO_DEVICE_CAMERA:
        return ui->cameraComboBox;
    default:
        return nullptr;
    }
}
