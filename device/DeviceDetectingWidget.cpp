#include "device/DeviceDetectingWidget.h"

#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/EventRecord.h"
#include "core/GlobalDataMgr.h"
#include "core/Paths.h"
#include "core/SignalQueueMgr.h"
#include "core/Singleton.h"
#include "core/Translatelanguage.h"
#include "rtc/DeviceDetectingUtil.h"
#include "session/AppContext2.h"
#include "widgets/promptMessageWidget.h"

#include "ui_DeviceDetectingWidget.h"

#include <QComboBox>
#include <QDebug>
#include <QTabBar>
#include <QTimer>

namespace {

QString text(const char *key)
{
    return Translatelanguage::instance()->translate(QString::fromLatin1(key), 0);
}

const QString kCurrentStepStyle
    = QStringLiteral("QLabel{color: #ffffff;font-size: 12px;border-radius: 18.5px;background-color: #f06450;}");
const QString kLeftStepStyle = QStringLiteral("QLabel{color: #666666;font-size: 12px;border-radius: 18.5px;}");
const QString kGoodIcon = QStringLiteral("border-image: url(:/image/setting/icon_Good.png);");
const QString kFaultIcon = QStringLiteral("border-image: url(:/image/setting/icon_Fault.png);");

} // namespace

void fillDeviceComboBox(QComboBox *box, int kind, const DeviceEntryList *list)
{
    if (!box)
        return;
    box->clear();
    if (!list || list->isEmpty())
        return;
    for (const DeviceEntry &entry : *list) {
        box->addItem(QIcon(), entry.displayName(), QVariant());
        box->setItemData(box->count() - 1, entry.displayName(), Qt::ToolTipRole);
    }
    const QPair<QString, QString> stored = DeviceDetectingUtil::readDeviceFromSettingFile(kind);
    const DeviceEntry found = DeviceDetectingUtil::findValidDevice(list, stored.first, stored.second);
    if (!found.isEmpty()) {
        box->setCurrentIndex(box->findText(found.displayName()));
        return;
    }
    if (const DeviceEntry *fallback = const_cast<DeviceEntryList *>(list)->findDefault())
        box->setCurrentIndex(box->findText(fallback->displayName()));
}

DeviceDetectingWidget::DeviceDetectingWidget(QWidget *parent)
    : BaseMainWidget(parent)
    , ui(std::make_unique<Ui::DeviceDetectingWidget>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(707, 500);
    setMaximumSize(707, 500);
    ui->tabWidgetOut->tabBar()->hide();
    ui->tabWidgetIn->tabBar()->hide();
    ui->tabWidgetOut->setCurrentIndex(0);
    ui->tabWidgetIn->setCurrentIndex(0);

    DeviceDetectingUtil *registry = DeviceDetectingUtil::instance();
    registry->init();
    connect(registry, &DeviceDetectingUtil::signal_currentAudioVolume, this,
        &DeviceDetectingWidget::slot_currentAudioVolume);
    connect(registry, &DeviceDetectingUtil::signal_deviceStateChange, this,
        &DeviceDetectingWidget::slot_deviceStateChanged);

    m_recordTimer = new QTimer(this);
    m_recordTimer->setInterval(kRecordTickMs);
    connect(m_recordTimer, &QTimer::timeout, this, &DeviceDetectingWidget::slot_recording);
    connect(ui->widgetVideo, &DeviceTestVideoView::signal_firstFrame, ui->labelVideoLoading, &QWidget::hide);
}

DeviceDetectingWidget::~DeviceDetectingWidget()
{
    // A page taken down with its parent must not leave a recording or a sound running.
    if (!m_closing && (m_state.inRecording || m_state.inTestingSpeaker)) {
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
}

void DeviceDetectingWidget::on_pushButtonStart_clicked()
{
    ui->tabWidgetOut->setCurrentIndex(1);
    ui->tabWidgetIn->setCurrentIndex(1);
    setStepTitleStyle(ui->labelPlayerTitle, ui->labelDetectingFinish);
    refreshDeviceList(PELTO_DEVICE_SPEAKER);
    ActionLog::instance()->actionClick(QStringLiteral("click_user_begin_test_device"), QStringLiteral("{}"));
    EventRecord(211, QStringLiteral("device_test_start")).write();
}

void DeviceDetectingWidget::on_pushButtonPlayStart_clicked()
{
    toggleSpeakerTest();
}

void DeviceDetectingWidget::toggleSpeakerTest()
{
    if (m_state.inTestingSpeaker) {
        ui->widgetPlayTitle->show();
        ui->pushButtonPlayStart->setStyleSheet(QStringLiteral("border-image: url(:/image/setting/speakerOn.png);"));
        m_state.stopTestSound();
        ui->progressBarSpeaker->setValue(0);
    } else {
        ui->widgetPlayTitle->hide();
        ui->pushButtonPlayStart->setStyleSheet(QStringLiteral("border-image: url(:/image/setting/SpeakerPause.png);"));
        m_state.startTestSound();
    }
}

void DeviceDetectingWidget::answer(int step, bool yes, const char *clickName)
{
    goToStep(step, yes ? 1 : 0);
    if (clickName) {
        ActionLog::instance()->actionClick(
            QString::fromLatin1(clickName), QStringLiteral("{result:%1}").arg(yes ? 1 : 0));
    }
}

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
    chooseDevice(PELTO_DEVICE_SPEAKER, index);
}

void DeviceDetectingWidget::on_AiBoxPlayer_xp_currentIndexChanged(int index)
{
    chooseDevice(PELTO_DEVICE_SPEAKER, index);
}

void DeviceDetectingWidget::on_AiBoxMicrophone_currentIndexChanged(int index)
{
    if (index < 0)
        return;
    if (m_state.inRecording)
        stopRecordingTest();
    if (m_state.inTestingSpeaker)
        m_state.stopTestSound();
    ui->progressBarSpeaker->setValue(0);
    chooseDevice(PELTO_DEVICE_MICROPHONE, index);
}

void DeviceDetectingWidget::on_AiBoxVideo_currentIndexChanged(int index)
{
    chooseDevice(PELTO_DEVICE_CAMERA, index);
}

void DeviceDetectingWidget::on_btnRecording_clicked()
{
    DeviceDetectingUtil *registry = DeviceDetectingUtil::instance();
    const DeviceEntryList *list = registry->getDeviceList(PELTO_DEVICE_MICROPHONE);
    if (!list || list->isEmpty()) {
        showPromptMessage(text("nodevice").arg(DeviceDetectingUtil::deviceTypeName(PELTO_DEVICE_MICROPHONE)), this,
            kRecordToastSeconds);
        return;
    }
    qInfo().noquote() << QStringLiteral("<DeviceManager> inTestingSpeaker:%1, inRecording:%2")
                             .arg(m_state.inTestingSpeaker ? 1 : 0)
                             .arg(m_state.inRecording ? 1 : 0);
    if (m_state.inTestingSpeaker) {
        ui->progressBarSpeaker->setValue(0);
        m_state.stopTestSound();
    }
    qInfo().noquote() << QStringLiteral("<DeviceManager> SecondTime inTestingSpeaker:%1, inRecording:%2")
                             .arg(m_state.inTestingSpeaker ? 1 : 0)
                             .arg(m_state.inRecording ? 1 : 0);

    m_countdown = kRecordSeconds;
    ui->btnRecording->setText(text("recording").arg(m_countdown));
    m_recordTimer->start(kRecordTickMs);
    ui->btnRecording->setEnabled(false);

    m_state.startRecording(kVolumeIntervalMs);
}

void DeviceDetectingWidget::slot_recording()
{
    --m_countdown;
    ui->btnRecording->setText(text("recording").arg(m_countdown));
    if (m_countdown > 0)
        return;
    stopRecordingTest();
    m_state.playRecording();
}

void DeviceDetectingWidget::stopRecordingTest()
{
    m_state.stopRecording();
    m_recordTimer->stop();
    ui->btnRecording->setText(text("startRecording"));
    ui->btnRecording->setEnabled(true);
}

void DeviceDetectingWidget::slot_currentAudioVolume(int totalVolume)
{
    ui->progressBarSpeaker->setRange(0, GlobalDataMgr::instance()->sdkType() == 5 ? 100 : 255);
    ui->progressBarSpeaker->setValue(totalVolume);
}

void DeviceDetectingWidget::slot_deviceStateChanged(QString deviceId, PELTO_DEVICE_TYPE type, int deviceState)
{
    refreshDeviceList(type);
    qInfo().noquote() << QStringLiteral(
        "<DeviceManager> slot_deviceStateChanged, deviceType:%1, deivceId:%2, deviceState:%3")
                             .arg(static_cast<int>(type))
                             .arg(deviceId)
                             .arg(deviceState);
}

void DeviceDetectingWidget::onPreviewVideoFrame(int uid, QImage frame)
{
    if (uid == 0)
        ui->widgetVideo->setVideoImage(std::move(frame));
}

void DeviceDetectingWidget::on_pushButtonRestart_clicked()
{
    ui->tabWidgetOut->setCurrentIndex(0);
}

void DeviceDetectingWidget::on_pushButtonFinish_clicked()
{
    closePage();
    EventRecord(213, QStringLiteral("device_test_end")).write();
}

void DeviceDetectingWidget::goToStep(int step, int result)
{
    ui->tabWidgetIn->setCurrentIndex(step);
    enterStep(step, result);
    if (step != 4 || !isStudentRole())
        return;
    SignalQueueMgr::instance()->signalUpdateDeviceInfo(
        m_state.stat(PELTO_DEVICE_SPEAKER), m_state.stat(PELTO_DEVICE_CAMERA), m_state.stat(PELTO_DEVICE_MICROPHONE));
    // The server's help text is shown as rich text: its markup is escaped.
    ui->labelDeviceFault->setText(QStringLiteral("<p>") + text("device testing for help")
        + QStringLiteral("</p><p><span style=\" color:#00aaff;\">")
        + AppContext2::instance()->itSupport().toHtmlEscaped() + QStringLiteral("</span></p>"));
    ui->labelDeviceFault->setFixedHeight(ui->labelDeviceFault->sizeHint().height());
}

void DeviceDetectingWidget::enterStep(int step, int result)
{
    DeviceDetectingUtil *registry = DeviceDetectingUtil::instance();
    switch (step) {
    case 2:
        setStepTitleStyle(ui->labelSpeakerTitle, ui->labelPlayerTitle);
        setTestResult(PELTO_DEVICE_SPEAKER, result != 0);
        saveSelectedDevice(PELTO_DEVICE_SPEAKER);
        if (m_state.inTestingSpeaker)
            toggleSpeakerTest();
        refreshDeviceList(PELTO_DEVICE_MICROPHONE);
        break;
    case 3:
        setStepTitleStyle(ui->labelVideoTitle, ui->labelSpeakerTitle);
        setTestResult(PELTO_DEVICE_MICROPHONE, result != 0);
        saveSelectedDevice(PELTO_DEVICE_MICROPHONE);
        registry->stopTestAudioInput();
        // The whole recording test stops, timer included, so no playback starts on the camera step.
        if (m_state.inRecording)
            stopRecordingTest();
        if (m_state.inTestingSpeaker)
            m_state.stopTestSound();
        refreshDeviceList(PELTO_DEVICE_CAMERA);
        ui->labelVideoLoading->show();
        registry->testVideo(ui->widgetVideo);
        break;
    case 4:
        setStepTitleStyle(ui->labelDetectingFinish, ui->labelVideoTitle);
        setTestResult(PELTO_DEVICE_CAMERA, result != 0);
        saveSelectedDevice(PELTO_DEVICE_CAMERA);
        registry->stopTestVideo();
        ui->widgetVideo->clear();
        showTestReport();
        break;
    default:
        break;
    }
}

void DeviceDetectingWidget::setTestResult(int kind, bool result)
{
    m_state.setTestResult(kind, result);
}

void DeviceDetectingWidget::saveSelectedDevice(int kind)
{
    m_state.saveSelectedDevice(kind, true);
}

QComboBox *DeviceDetectingWidget::comboFor(int kind) const
{
    switch (kind) {
    case PELTO_DEVICE_SPEAKER:
        return ui->AiBoxPlayer;
    case PELTO_DEVICE_MICROPHONE:
        return ui->AiBoxMicrophone;
    case PELTO_DEVICE_CAMERA:
        return ui->AiBoxVideo;
    default:
        return nullptr;
    }
}

void DeviceDetectingWidget::refreshDeviceList(int kind)
{
    const DeviceEntryList *list = DeviceDetectingUtil::instance()->getDeviceList(kind);
    if (!list || list->isEmpty()) {
        qCritical().noquote() << QStringLiteral("<DeviceManager> getDevices is NULL or list is empty, type:%1")
                                     .arg(DeviceDetectingUtil::deviceTypeToString(kind));
        showPromptMessage(text("nodevice").arg(DeviceDetectingUtil::deviceTypeName(kind)), this, kNoDeviceToastSeconds);
    }
    // An emptied list empties its box too, so no stale device stays selectable.
    fillDeviceComboBox(comboFor(kind), kind, list);
}

void DeviceDetectingWidget::chooseDevice(int kind, int index)
{
    m_state.chooseDevice(kind, index);
}

void DeviceDetectingWidget::showTestReport()
{
    const bool allOk = m_state.allOk();
    ui->labelDeviceFault->setVisible(!allOk);
    ui->labelClassType->setVisible(allOk);
    // Shown again after a pass that was all yes, so a later failing pass can be tested again.
    ui->pushButtonRestart->setVisible(!allOk);
    ui->labelPlayerType->setStyleSheet(m_state.result(PELTO_DEVICE_SPEAKER) ? kGoodIcon : kFaultIcon);
    ui->labelMicrophoneType->setStyleSheet(m_state.result(PELTO_DEVICE_MICROPHONE) ? kGoodIcon : kFaultIcon);
    ui->labelVideoType->setStyleSheet(m_state.result(PELTO_DEVICE_CAMERA) ? kGoodIcon : kFaultIcon);
}

void DeviceDetectingWidget::closePage()
{
    m_closing = true;
    emit signal_close();
    DeviceDetectingUtil *registry = DeviceDetectingUtil::instance();
    if (m_state.inTestingSpeaker)
        m_state.stopTestSound();
    registry->stopTestAudioInput();
    if (m_state.inRecording)
        stopRecordingTest();
    registry->stopTestVideo();
    SignalQueueMgr::instance()->signalDetectingWidget_closed();
    close();
}

void DeviceDetectingWidget::setStepTitleStyle(QLabel *current, QLabel *left)
{
    if (current)
        current->setStyleSheet(kCurrentStepStyle);
    if (left)
        left->setStyleSheet(kLeftStepStyle);
}
