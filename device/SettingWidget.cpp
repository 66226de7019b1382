/*
 * Runs a settings window whose pages for devices, download folder, network test and version are
 * switched by buttons, as the tab bar is hidden. The network test measures three nodes side by
 * side: two host names are resolved and then timed on worker threads, while the engine reports the
 * channel's quality or a timer gives it up. Each outcome, failures included, ends in
 * showNodeResult, which collects one bit per node and, once all are in, frees the button and sends
 * the report. The result slots run on the window's thread, so the shared fields need no lock.
 */
#include "device/SettingWidget.h"

#include "ui_SettingWidget.h"

#include "core/BuiltinSettings.h"
#include "core/DevConfig.h"
#include "core/GlobalDataMgr.h"
#include "core/LogReports.h"
#include "core/Paths.h"
#include "core/SignalQueueMgr.h"
#include "device/CNsLookup.h"
#include "device/NetworkSpeedTestThread.h"
#include "device/QPeltoSettingWidget.h"
#include "net/ApiHost.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/StudentApis.h"
#include "rtc/DeviceDetectingUtil.h"
#include "rtc/SDKEventsBus.h"
#include "rtc/SDKProxy.h"
#include "session/GlobalCurrentUser.h"
#include "upgrade/UpgradeMgr.h"
#include "widgets/FolderOpener.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/TranslatedText.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMovie>
#include <QSettings>
#include <QTabBar>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QtDebug>

namespace {

constexpr int kEchoCount = 4;
constexpr int kChannelTimeoutMs = 15000;
// Engine reports skipped after a start with the Agora-kind engine (its first ones are warm-up).
constexpr int kIgnoredAgoraReports = 4;
// Result bits of the three nodes.
constexpr int kLocalNodeBit = 1;
constexpr int kLoginNodeBit = 2;
constexpr int kChannelNodeBit = 4;
// 1 | 2 | 4 = 7, reached when all three nodes have answered, in whatever order.
constexpr int kAllNodes = kLocalNodeBit | kLoginNodeBit | kChannelNodeBit;

constexpr int kEngineAgora = 1;
// Tab indexes in the form; they have to follow the order of its pages.
constexpr int kPageFile = 1;
constexpr int kPageAbout = 2;
constexpr int kPageDevices = 3;
constexpr int kPageNetwork = 4;
constexpr int kTrackNetworkWarning = 0;
constexpr int kTrackScene031 = 2;
constexpr int kGoodMaxMs = 300;
constexpr int kNormalMaxMs = 600;
const QString kLoadingGif = QStringLiteral(":/image/loading/loading.gif");
// The develop build probes this machine unless dev_config.ini names another host.
const QString kDevelopPublicHost = QStringLiteral("127.0.0.1");

// Sorts a time into a level, the key of m_qualityIcons: 300 ms is still 0 (good), 301 to 600 ms is
// 1, 601 ms is 2, and a negative value, which marks a failure, is -1.
int roundTripLevel(int ms)
{
    if (ms < 0)
        return -1;
    if (ms <= kGoodMaxMs)
        return 0;
    return ms <= kNormalMaxMs ? 1 : 2;
}

// Brings the engine's quality number onto the levels of roundTripLevel: 1 and 2 become 0, 3
// becomes 1, 4 and 5 become 2. Any other number, 0 among them, gets the network-down icon.
int channelLevel(int quality)
{
    switch (quality) {
    case 1:
    case 2:
        return 0;
    case 3:
        return 1;
    case 4:
    case 5:
        return 2;
    default:
        return -1;
    }
}

QString deviceNameOf(int type)
{
    DeviceDetectingUtil *registry = Singleton<DeviceDetectingUtil>::existing();
    if (!registry)
        return QString();
    const DeviceEntryList *list = registry->getDeviceList(type);
    if (!list) {
        qCritical().noquote() << QStringLiteral("<DeviceManager> getDevices is NULL, type:%1")
                                     .arg(DeviceDetectingUtil::deviceTypeToString(type));
        return QString();
    }
    // The settings file supplies the device's id; the name shown comes from the present list.
    const QPair<QString, QString> stored = DeviceDetectingUtil::readDeviceFromSettingFile(type);
    return list->findById(stored.first).deviceName;
}

// Empties a folder: files, links and sub-folders go, hidden entries stay. A link is removed as a
// link, never followed into what it points at.
void emptyFolder(const QString &path)
{
    const QDir dir(path);
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo &entry : entries) {
        bool removed = false;
        if (entry.isDir() && !entry.isSymLink())
            removed = QDir(entry.absoluteFilePath()).removeRecursively();
        else
            removed = QFile::remove(entry.absoluteFilePath());
        // An entry that cannot be removed is logged and does not stop the rest.
        if (!removed)
            qWarning().noquote() << "could not remove" << entry.absoluteFilePath();
    }
}

} // namespace

QString SettingWidget::publicHostName()
{
    if (apiEnvType() == 0) {
        const QString host = devConfigValue(QStringLiteral("public_host"));
        return host.isEmpty() ? kDevelopPublicHost : host;
    }
    return builtinPublicHost();
}

SettingWidget::SettingWidget(QWidget *parent)
    : BaseMainWidget(parent)
    , ui(std::make_unique<Ui::SettingWidget>())
    , m_channelTimer(new QTimer(this))
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("SettingWidget"));
    setResizable(false);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    ui->labelAudioTitle->hide();
    ui->tabWidget->tabBar()->hide();
    ui->tabWidget->setCurrentIndex(kPageDevices);
    // Fills the page shown first; the names are read again when its button is clicked or the
    // detecting widget closes.
    slot_showCurrentDevices();

    connect(
        UpgradeMgr::instance(), &UpgradeMgr::signal_on_no_new_version, this, &SettingWidget::slot_on_no_new_version);
    connect(SignalQueueMgr::instance(), &SignalQueueMgr::signal_detectingWidget_closed, this,
        &SettingWidget::slot_showCurrentDevices);

    // Each level that roundTripLevel and channelLevel can return needs an entry here, or
    // showNodeResult would build a style without a picture.
    m_qualityIcons.insert(-1, QStringLiteral(":/image/network/networkdown.png"));
    m_qualityIcons.insert(0, QStringLiteral(":/image/network/networkgood.png"));
    m_qualityIcons.insert(1, QStringLiteral(":/image/network/networknormal.png"));
    m_qualityIcons.insert(2, QStringLiteral(":/image/network/networkbad.png"));

    m_channelTimer->setObjectName(QStringLiteral("timerChannelQuality"));
    // Single shot: each test starts the wait anew, and a quality report that comes in time stops
    // it.
    m_channelTimer->setSingleShot(true);
    m_channelTimer->setInterval(kChannelTimeoutMs);
    connect(m_channelTimer, &QTimer::timeout, this, &SettingWidget::onChannelTimeout);
}

SettingWidget::~SettingWidget()
{
    // Runs still going end before their threads, children of this window, are destroyed.
    for (const QPointer<QThread> &thread : qAsConst(m_speedThreads)) {
        // Threads that finished have deleted themselves, which leaves their QPointer null.
        if (thread) {
            // quit() takes effect only when the worker returns to the event loop, so the
            // interruption request is there for a worker that looks at it. wait() then blocks,
            // because destroying a QThread that still runs aborts the program.
            thread->requestInterruption();
            thread->quit();
            thread->wait();
        }
    }
    UpgradeMgr::instance()->removePromptWidget(this);
}

void SettingWidget::setChannelTimeoutMs(int ms)
{
    m_channelTimer->setInterval(ms);
}

int SettingWidget::channelTimeoutMs() const
{
    return m_channelTimer->interval();
}

void SettingWidget::closeEvent(QCloseEvent *event)
{
    UpgradeMgr::instance()->removePromptWidget(this);
    BaseMainWidget::closeEvent(event);
}

void SettingWidget::slot_showCurrentDevices()
{
    const QString speaker = deviceNameOf(PELTO_DEVICE_SPEAKER);
    const QString microphone = deviceNameOf(PELTO_DEVICE_MICROPHONE);
    const QString camera = deviceNameOf(PELTO_DEVICE_CAMERA);
    ui->labelSpeaker->setText(speaker);
    ui->labelMicrophone->setText(microphone);
    ui->labelCamera->setText(camera);
    qInfo().noquote() << QStringLiteral("slot_showCurrentDevices, [speaker:%1, microphone:%2, camera:%3]")
                             .arg(speaker, microphone, camera);
}

void SettingWidget::checkPage(QWidget *button, int page)
{
    // The checked state is set by hand on all four, so a second click on the current page's button
    // cannot leave it unchecked.
    for (QPushButton *pageButton : {ui->pushButtonDevice, ui->pushButtonFile, ui->btnNetworkTest, ui->pushButtonAbout})
        pageButton->setChecked(pageButton == button);
    ui->tabWidget->setCurrentIndex(page);
}

void SettingWidget::on_pushButtonDevice_clicked()
{
    checkPage(ui->pushButtonDevice, kPageDevices);
    slot_showCurrentDevices();
}

void SettingWidget::on_pushButtonFile_clicked()
{
    checkPage(ui->pushButtonFile, kPageFile);
    ui->lineEditFileName->setText(QDir::toNativeSeparators(downloadResourceDir()));
}

void SettingWidget::on_pushButtonAbout_clicked()
{
    checkPage(ui->pushButtonAbout, kPageAbout);
    // The student's Chinese form reads "版本:" where the teacher's reads "version:".
    ui->labelVersion->setText((isStudentRole() ? QStringLiteral("版本:") : QStringLiteral("version:")) + appVersion());
}

void SettingWidget::on_btnNetworkTest_clicked()
{
    checkPage(ui->btnNetworkTest, kPageNetwork);
}

void SettingWidget::on_pushButtonOpenFile_clicked()
{
    const QString dirName = ui->lineEditFileName->text();
    if (!QFileInfo::exists(dirName))
        downloadResourceDir(); // creates the folder again when it was deleted meanwhile
    if (!dirName.isEmpty())
        FolderOpener::open(dirName, this);
    qInfo().noquote() << "OpenFile dirName:" << dirName;
}

void SettingWidget::on_pushButtonClear_clicked()
{
    const QString dirName = ui->lineEditFileName->text();
    if (!dirName.isEmpty()) {
        if (!askToClearResourceFolder(this))
            return;
        // Only the program's own download folder is ever emptied, whatever the line shows.
        emptyFolder(downloadResourceDir());
        MessageBoxGate::about(this, translated("pelto"), translated("allclear"));
    }
    qInfo().noquote() << "OpenFile dirName:" << dirName;
    SignalQueueMgr::instance()->signalUpdateResDownloadIcon();
}

void SettingWidget::on_pushButtonChdir_clicked()
{
    const QString chosen = QFileDialog::getExistingDirectory(this, translated("OpenDirectory"), downloadResourceDir(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // An empty path means the dialog was cancelled; the line and the setting stay as they are.
    if (chosen.isEmpty())
        return;
    const QString native = QDir::toNativeSeparators(chosen);
    ui->lineEditFileName->setText(native);
    QSettings config(dataRootDir() + QStringLiteral("/resourceConfig.ini"), QSettings::IniFormat);
    // The colon belongs to the key, so whoever reads the setting has to spell it the same way.
    config.setValue(QStringLiteral("resourceDirPath:"), native);
}

void SettingWidget::on_pushButtonDeviceDetecting_clicked()
{
    SignalQueueMgr::instance()->signalDetectingWidget_open(this);
}

void SettingWidget::on_closePushButton_clicked()
{
    close();
}

void SettingWidget::on_pushButtonChecChecUpgrade_clicked()
{
    qInfo("manually check updates");
    // Comes before goCheck, because slot_on_no_new_version drops the answer unless this window is
    // the prompt widget.
    UpgradeMgr::instance()->setPromptWidget(this);
    UpgradeMgr::instance()->goCheck(true);
}

void SettingWidget::slot_on_no_new_version()
{
    qInfo("in slot_on_no_new_version");
    // QPeltoSettingWidget listens to the same signal; without this check both could show the
    // message.
    if (UpgradeMgr::instance()->getPromptWidget() != this) {
        qCritical("not this widget for updgradeMgr");
        return;
    }
    MessageBoxGate::about(this, translated("pelto"), translated("alreadylatestversion"));
}

QLabel *SettingWidget::nodeLabel(Node node) const
{
    switch (node) {
    case LocalNode:
        return ui->labLocalNode;
    case LoginNode:
        return ui->labLoginNode;
    case ChannelNode:
        break;
    }
    return ui->labChannelNode;
}

void SettingWidget::on_btnSpeedTest_clicked()
{
    // The fields are reset before a lookup begins, since a failed lookup already counts as a
    // node's result. The button is disabled further down and comes back when all three nodes have
    // answered, so a click cannot start a second test on the same fields.
    m_ignoredChannelReports = 0;
    m_resultBits = 0;
    m_testRunning = true;
    for (Node node : {LocalNode, LoginNode, ChannelNode}) {
        // Made once per node and used again by later tests; the window owns it.
        if (!m_loading[node])
            m_loading[node] = new QMovie(kLoadingGif, QByteArray(), this);
        QLabel *label = nodeLabel(node);
        // Takes away the icon of the last result, which would otherwise remain behind the movie.
        label->setStyleSheet(QStringLiteral("QLabel{ border-image: url(\"\");}"));
        m_loading[node]->setScaledSize(QSize(28, 28));
        label->setMovie(m_loading[node]);
        m_loading[node]->start();
    }
    ui->btnSpeedTest->setEnabled(false);

    const QString localHost = publicHostName();
    qInfo().noquote() << "Start local domain name resolution: " << localHost;
    lookupNode(LocalNode, localHost);
    // The host alone: a develop server's address carries a port, which no lookup resolves.
    QString loginHost = QUrl(getApiBaseUrl()).host();
    // QUrl finds no host in an address without a scheme, such as "name:8080"; getApiHost() steps
    // in then.
    if (loginHost.isEmpty())
        loginHost = getApiHost();
    qInfo().noquote() << "Start login domain name resolution: " << loginHost;
    lookupNode(LoginNode, loginHost);

    // Connected once and kept for later tests: a second connection would deliver each report twice
    // and use up the warm-up count in half the reports. As it stays connected,
    // slot_onChannelNetworkQuality has to tell whether a test is running.
    if (!m_channelSubscribed) {
        connect(SDKEventsBus::instance(), &SDKEventsBus::signal_onLastmailQuality, this,
            &SettingWidget::slot_onChannelNetworkQuality);
        m_channelSubscribed = true;
    }
    // Started before the engine, so that a report given during the call already finds a running
    // timer to stop.
    m_channelTimer->start();
    SDKProxy::instance()->testNetworkSpeed();
    ui->labChannelName->setText(GlobalDataMgr::instance()->sdkType() == kEngineAgora ? QStringLiteral("( Agora )")
                                                                                     : QStringLiteral("( Tencent )"));
}

void SettingWidget::lookupNode(Node node, const QString &host)
{
    auto *lookup = new CNsLookup(this);
    connect(lookup, &CNsLookup::signal_serverName, this,
        node == LocalNode ? &SettingWidget::slot_onLocalServerName : &SettingWidget::slot_onLoginServerName);
    // One lookup per object: it goes once it has answered.
    connect(lookup, &CNsLookup::signal_serverName, lookup, &QObject::deleteLater);
    lookup->lookupHost(host);
}

void SettingWidget::slot_onLocalServerName(QString ip)
{
    if (ip.isEmpty()) {
        qCritical("<slot_onLocalServerName> DNS failed.");
        // A failed lookup is passed on as -1 ms, so the node still gets its icon and its bit;
        // without them the test would not end and the button would stay disabled.
        slot_onLocalNetworkQuality(-1);
        return;
    }
    startSpeedTest(LocalNode, ip);
}

void SettingWidget::slot_onLoginServerName(QString ip)
{
    if (ip.isEmpty()) {
        qCritical("<slot_onLoginServerName> DNS failed.");
        slot_onLoginNetworkQuality(-1);
        return;
    }
    startSpeedTest(LoginNode, ip);
}

void SettingWidget::startSpeedTest(Node node, const QString &ip)
{
    // Made without a parent, because Qt does not move an object that has one to another thread.
    auto *worker = new NetworkSpeedTestThread(kEchoCount);
    worker->setProperty("ipAddress", ip);
    auto *thread = new QThread(this);
    // Drops the entries of threads that have deleted themselves, so the list does not grow with
    // each test.
    m_speedThreads.removeAll(nullptr);
    m_speedThreads.append(thread);
    thread->setObjectName(QStringLiteral("NetworkSpeedTestThread"));
    worker->moveToThread(thread);
    connect(thread, &QThread::started, worker, &NetworkSpeedTestThread::startTestSpeed);
    // The worker belongs to the thread and is deleted there: Qt still carries out deferred
    // deletions as the thread ends.
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    // The worker emits from its own thread, so the call is queued and the slot runs on the
    // window's thread.
    connect(worker, &NetworkSpeedTestThread::signal_networkQuality, this,
        node == LocalNode ? &SettingWidget::slot_onLocalNetworkQuality : &SettingWidget::slot_onLoginNetworkQuality);
    // The run is over once its result is out: its thread ends and goes, taking the worker along.
    connect(worker, &NetworkSpeedTestThread::signal_networkQuality, thread, &QThread::quit);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::InheritPriority);
}

void SettingWidget::slot_onLocalNetworkQuality(int quality)
{
    qInfo().noquote() << QStringLiteral("Local network speed test quality value: %1 ms").arg(quality);
    // Stored before showNodeResult, which sends the report at once if this was the last node.
    m_localMs = quality;
    showNodeResult(LocalNode, roundTripLevel(quality));
}

void SettingWidget::slot_onLoginNetworkQuality(int quality)
{
    qInfo().noquote() << QStringLiteral("Login network speed test quality value: %1 ms").arg(quality);
    m_loginMs = quality;
    showNodeResult(LoginNode, roundTripLevel(quality));
}

void SettingWidget::slot_onChannelNetworkQuality(int quality)
{
    qInfo().noquote() << QStringLiteral("Channel network speed test quality value: %1").arg(quality);
    // The engine may report outside a test (another window's check) or after the time-out gave
    // the node up; neither belongs to a running test.
    if (!m_testRunning || (m_resultBits & kChannelNodeBit))
        return;
    // The count starts at 0, so four reports are skipped and the fifth is used; the time-out keeps
    // running meanwhile.
    if (GlobalDataMgr::instance()->sdkType() == kEngineAgora && m_ignoredChannelReports < kIgnoredAgoraReports) {
        ++m_ignoredChannelReports;
        return;
    }
    m_channelTimer->stop();
    SDKProxy::instance()->stopTestNetworkSpped();
    m_channelQuality = quality;
    showNodeResult(ChannelNode, channelLevel(quality));
}

void SettingWidget::onChannelTimeout()
{
    // Together with the same check in slot_onChannelNetworkQuality, this gives the channel node
    // one result per test, from the report or the time-out, whichever comes first.
    if (!m_testRunning || (m_resultBits & kChannelNodeBit))
        return;
    qWarning("<slot_onChannelNetworkQuality> no last-mile quality report in time");
    SDKProxy::instance()->stopTestNetworkSpped();
    // Replaces the number of an earlier test, so that the report does not carry a stale one.
    m_channelQuality = 0;
    showNodeResult(ChannelNode, -1);
}

void SettingWidget::showNodeResult(Node node, int level)
{
    QLabel *label = nodeLabel(node);
    if (QMovie *movie = m_loading[node]) {
        movie->stop();
        label->setMovie(nullptr);
    }
    label->setStyleSheet(QStringLiteral("QLabel{ border-image: url(\"%1\");}").arg(m_qualityIcons.value(level)));
    m_resultBits |= (node == LocalNode ? kLocalNodeBit : node == LoginNode ? kLoginNodeBit : kChannelNodeBit);
    // With the local node (1) and the channel (4) in, the bits make 5; the login node adds 2 and
    // completes 7.
    if (m_resultBits == kAllNodes) {
        m_testRunning = false;
        ui->btnSpeedTest->setEnabled(true);
        m_resultBits = 0;
        sendQualityReport();
    }
}

void SettingWidget::sendQualityReport()
{
    const bool agora = GlobalDataMgr::instance()->sdkType() == kEngineAgora;
    QString version;
    SDKProxy::instance()->getSdkVersion(version);
    PerfReport report;
    // This test does not measure cpu, mem or mqtt; they go out as fixed zeros.
    report.cpu = QStringLiteral("0");
    report.mem = QStringLiteral("0");
    report.net.sdkType = agora ? QStringLiteral("agora") : QStringLiteral("tencent");
    report.net.sdkVersion = version;
    report.net.quality = m_channelQuality;
    // Milliseconds become seconds as text: 250 gives "0.25".
    report.net.pub = QString::number(m_localMs / 1000.0);
    report.net.api = QString::number(m_loginMs / 1000.0);
    report.net.mqtt = QStringLiteral("0");
    const QString data = QString::fromUtf8(QJsonDocument(report.toJson().toObject()).toJson(QJsonDocument::Compact));
    const QString uid = GlobalCurrentUser::uid();
    // No pointer to the holder is kept here, so it is set to delete itself; a null one is skipped.
    if (EntityNetworkReplyHolder *reply
        = StudentApis::instance()->trackLogEvent(this, kTrackNetworkWarning, kTrackScene031, uid, data))
        reply->setAutoDelete(true);
    qInfo().noquote() << QStringLiteral("Post network quality info, user_id: %1, data:%2").arg(uid, data);
}
