/*
 * Holds what the student's and the other roles' main windows share: joining and leaving a class,
 * device checks, settings, app configuration, logout and the answers to kick and refresh messages.
 * The constructor wires the message services to the slots, creates the join service, requests the
 * configuration and then either enters a class or checks for an upgrade. Class joins go through
 * m_join, which may hold one back until a device check ends; deviceCheckEnded() then repeats it.
 * The first_use setting ties the first device check to joins that come before it. Functions in
 * m_hooks replace timers, dialogs' targets and process calls where they are set.
 */
#include "home/BaseCourseMainWidget.h"

#include "classroom/WidgetClassRoom.h"
#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/Clock.h"
#include "core/ConfigFile.h"
#include "core/DevConfig.h"
#include "core/EventRecord.h"
#include "core/JsonText.h"
#include "core/LogEventMgr.h"
#include "core/LogMask.h"
#include "core/Paths.h"
#include "core/SignalQueueMgr.h"
#include "core/Singleton.h"
#include "core/TimeUtil.h"
#include "core/Translatelanguage.h"
#include "device/DeviceDetectingWidget.h"
#include "device/QDeviceDetectingWidget.h"
#include "device/QPeltoSettingWidget.h"
#include "device/SettingWidget.h"
#include "home/ClassJoinService.h"
#include "home/LessonCardFormat.h"
#include "home/WebPlayerCopy.h"
#include "net/AppConfigData.h"
#include "net/BaseEntity.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/LogTrack.h"
#include "net/MaterialRecords.h"
#include "net/StudentApis.h"
#include "platform/media/MultimediaLibrary.h"
#include "platform/media/SoundPlayer.h"
#include "protocol/ClassKickOut.h"
#include "protocol/RefreshApp.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "rtc/DeviceDetectingUtil.h"
#include "rtc/SDKProxy.h"
#include "session/AppContext.h"
#include "session/AppContext2.h"
#include "session/GlobalCurrentUser.h"
#include "session/Supervision.h"
#include "signal/AgoraIMRtmMgr.h"
#include "signal/MqttImSdk.h"
#include "signal/TencentIMSdk.h"
#include "upgrade/QPeltoUpdateWidget.h"
#include "upgrade/UpgradeMgr.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/PopupPlacement.h"
#include "widgets/QPeltoShadeWidget.h"
#include "widgets/promptMessageWidget.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QMenu>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace {

// The key is taken as Latin-1, so it must be a plain key and not the displayed text itself.
QString translated(const char *key)
{
    return Translatelanguage::instance()->translate(QString::fromLatin1(key), 0);
}

} // namespace

// The order matters: m_join has to exist before the restart handling, which may call joinClass()
// at once, and the signals are connected before the first request goes out.
BaseCourseMainWidget::BaseCourseMainWidget(Hooks hooks, QWidget *parent)
    : BaseMainWidget(parent)
    , m_hooks(std::move(hooks))
{
    connect(AgoraIMRtmMgr::instance(), &AgoraIMRtmMgr::signal_onKicked, this, &BaseCourseMainWidget::slot_onKicked);
    connect(TencentIMSdk::instance(), &TencentIMSdk::signal_onKicked, this, &BaseCourseMainWidget::slot_onKicked);
    connect(MqttImSdk::instance(), &MqttImSdk::signal_onKicked, this, &BaseCourseMainWidget::slot_onKicked);
    connect(MqttImSdk::instance(), &MqttImSdk::signal_sessionEnded, this, &BaseCourseMainWidget::slot_onSessionEnded);
    ClassJoinService::Hooks joinHooks;
    // The hook is captured as a copy, so the join's timers do not read m_hooks later; without a
    // hook a real timer is used.
    joinHooks.singleShot = [singleShot = m_hooks.singleShot](int ms, QObject *context, std::function<void()> call) {
        if (singleShot)
            singleShot(ms, context, std::move(call));
        else
            QTimer::singleShot(ms, context, std::move(call));
    };
    joinHooks.devicesUsable = [this](QString &message) { return devicesUsable(message); };
    // The first start's check opens a moment after the window: a join before it (a web launch) waits
    // for it as for an open one.
    joinHooks.deviceCheckOpen = [this] { return isDeviceCheckOpen() || isFirstDeviceCheckDue(); };
    // The H5 courseware of a class window loads the player only once the class join's copy of it has ended.
    joinHooks.courseware.playerCopyWatch = &BaseCourseMainWidget::runningWebPlayerCopy;
    m_join = new ClassJoinService(this, std::move(joinHooks));
    connect(m_join, &ClassJoinService::signal_deviceCheckNeeded, this, &BaseCourseMainWidget::openDeviceCheckByRole);
    connect(m_join, &ClassJoinService::signal_classInfoAccepted, this, &BaseCourseMainWidget::copyWebPlayerIfChanged);
    connect(m_join, &ClassJoinService::signal_supervisionGranted, this, &BaseCourseMainWidget::joinClass);
    connect(m_join, &ClassJoinService::signal_supervisionRefused, this, &BaseCourseMainWidget::closeWithConfirm);
    // Under supervision this window is hidden rather than closed, since closeEvent() would
    // announce the end of the main application.
    connect(m_join, &ClassJoinService::signal_classStarted, this, [this] {
        if (isSupervision())
            hide();
        closeDeviceTestForClass();
    });

    SignalQueueMgr *hub = SignalQueueMgr::instance();
    connect(SendAndReceiveMsg::instance(), &SendAndReceiveMsg::signal_receiveRefreshApp, this,
        &BaseCourseMainWidget::slot_receiveRefreshApp);
    connect(hub, &SignalQueueMgr::signal_detectingWidget_open, this, &BaseCourseMainWidget::slot_detectingWidget_open);
    connect(
        hub, &SignalQueueMgr::signal_detectingWidget_closed, this, &BaseCourseMainWidget::slot_detectingWidget_closed);
    connect(hub, &SignalQueueMgr::signal_UpdateDeviceInfo, this, &BaseCourseMainWidget::slot_UploadDevTestingInfo);
    connect(SendAndReceiveMsg::instance(), &SendAndReceiveMsg::signal_receiveClassKickOutMsg, this,
        &BaseCourseMainWidget::slot_receiveKickOutMsg);

    // Both calls come after a delay, by which time m_launchedIntoClass, set further down, has the
    // value slot_noviceGuid() reads.
    schedule(kInitDelayMs, [this] { slot_initDevice(); });
    schedule(kInitDelayMs, [this] { slot_noviceGuid(); });

    qInfo("GetAppConfig2");
    requestAppConfig2();
    qInfo("preGetAppconfig");
    requestPreAppConfig();

    // Without a hook the kind is -1, a plain start. 3 joins the stored class at once, and 1 first
    // has its token checked. Other values from 0 up do neither, and they also skip the login event
    // and the upgrade check of the plain start.
    const int restart = m_hooks.restart.kind ? m_hooks.restart.kind() : -1;
    // A develop run told to open a class is started for that class, as a web launch is: the class comes
    // first, the first-use guides wait for a plain start.
    const bool developClass = apiEnvType() == 0 && !devConfigValue(QStringLiteral("open_class")).isEmpty();
    m_launchedIntoClass = restart == 1 || restart == 3 || developClass;
    if (restart >= 0) {
        if (restart == 3)
            joinRestartClass();
        else if (restart == 1)
            checkWebLauncherToken();
    } else {
        // The prompt's window is set before the check starts, so that a result has a window to
        // appear over. closeEvent() and the destructor take it back.
        UpgradeMgr::instance()->setPromptWidget(this);
        logLoginOkEvent();
        UpgradeMgr::instance()->goCheck(false);
    }

    // Run at every start as well as when class information is accepted, so a changed player can be
    // in place before a class needs it.
    copyWebPlayerIfChanged();

    // The zero timer fires from the event loop, once the constructors, those of derived classes
    // included, have finished.
    if (apiEnvType() == 0)
        QTimer::singleShot(0, this, &BaseCourseMainWidget::openDevelopClass);
}

// Covers a window destroyed without passing through closeEvent(), so the upgrade manager is not
// left with a pointer to it.
BaseCourseMainWidget::~BaseCourseMainWidget()
{
    UpgradeMgr::instance()->removePromptWidget(this);
}

WidgetClassRoom *BaseCourseMainWidget::classRoom() const
{
    return m_join->classRoom();
}

QString BaseCourseMainWidget::currentClassId() const
{
    return m_join->classId();
}

bool BaseCourseMainWidget::openWebPage(const QUrl &url) const
{
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        qWarning("web page refused: not a web address");
        return false;
    }
    if (m_hooks.urlOpener) {
        m_hooks.urlOpener(url);
        return true;
    }
    return QDesktopServices::openUrl(url);
}

// Base directory for the web player copy and the kick-out sound; an empty hook value means the
// directory of the executable.
QString BaseCourseMainWidget::programBase() const
{
    return m_hooks.programDir.isEmpty() ? QCoreApplication::applicationDirPath() : m_hooks.programDir;
}

// This window is the timer's context: if it is destroyed before the time is up, the call is
// dropped and its captured pointer is not used.
void BaseCourseMainWidget::schedule(int ms, std::function<void()> call)
{
    if (m_hooks.singleShot)
        m_hooks.singleShot(ms, this, std::move(call));
    else
        QTimer::singleShot(ms, this, std::move(call));
}

qint64 BaseCourseMainWidget::nowMs()
{
    return Clock::program().nowMs();
}

QWidget *BaseCourseMainWidget::settingWidget()
{
    return settingPopup;
}

QWidget *BaseCourseMainWidget::shadeWidget()
{
    return shade;
}

// The flag is true just while the list is being cleared, so code that runs from inside the
// clearing can tell it from an ordinary change of the list.
void BaseCourseMainWidget::clearListWidget(QListWidget *list)
{
    bClearingList = true;
    LessonCardFormat::clearList(list);
    bClearingList = false;
}

void BaseCourseMainWidget::joinClass(const QString &classId)
{
    m_join->join(classId);
}

// Which window counts depends on the role: the wizard for a student, the test page for others. One
// that was never made or is hidden counts as closed.
bool BaseCourseMainWidget::isDeviceCheckOpen() const
{
    return isStudentRole() ? deviceCheckPopup && deviceCheckPopup->isVisible()
                           : deviceDetectingWidget && deviceDetectingWidget->isVisible();
}

// The hook, when set, replaces the query of the real devices. The join service and
// openDevelopClass() both ask through here, so they get the same answer.
bool BaseCourseMainWidget::devicesUsable(QString &message) const
{
    return m_hooks.deviceCheck ? m_hooks.deviceCheck(message)
                               : DeviceDetectingUtil::instance()->hasUseableDevices(message);
}

// A student gets the wizard over the shade, any other role the separate test page. The join
// service also ends up here when it finds that a check is needed.
void BaseCourseMainWidget::openDeviceCheckByRole()
{
    if (isStudentRole())
        showDeviceCheck();
    else
        showDeviceTestPage(this);
}

// Refused while a class is open; the message then appears over the widget that asked, not over
// this window.
void BaseCourseMainWidget::slot_detectingWidget_open(QWidget *widget)
{
    if (m_join->isInOpenClass()) {
        showPromptMessage(translated("exitClassroomBeforTesting"), widget, 2);
        return;
    }
    openDeviceCheckByRole();
}

void BaseCourseMainWidget::slot_detectingWidget_closed()
{
    qInfo("DeviceDetectingWidget is closed");
    // Cleared before the waiting join goes on: the join can ask isDeviceCheckOpen(), which must no
    // longer find this page. The next opening then makes a new page.
    deviceDetectingWidget = nullptr;
    deviceCheckEnded();
}

// Reached from the end of either role's check. The join service still has the id of the class that
// waited, so the join is simply repeated with it; when none waits, nothing happens.
void BaseCourseMainWidget::deviceCheckEnded()
{
    if (m_join->isJoinWaitingForDeviceCheck())
        joinClass(m_join->classId());
}

// The check is due while first_use is missing or empty. slot_initDevice() stores 0, which reads
// back as "0" and is therefore not empty, so the check is no longer due.
bool BaseCourseMainWidget::isFirstDeviceCheckDue() const
{
    return ConfigFile::getValue(QStringLiteral("first_use"), QString(), QStringLiteral("device")).toString().isEmpty();
}

// Opens the device check on the first use, once. The early return for a running class leaves
// first_use unset, which is what makes the next start try again.
void BaseCourseMainWidget::slot_initDevice()
{
    const QString firstUse
        = ConfigFile::getValue(QStringLiteral("first_use"), QString(), QStringLiteral("device")).toString();
    if (!firstUse.isEmpty())
        return;
    qInfo("<slot_initDevice> first installed and use this program.");
    // No device test beside a class: the page would take the class's devices, and showing it would bring
    // this window up over the class window. The next start offers it again.
    if (!isStudentRole() && m_join->isInOpenClass()) {
        qInfo("<slot_initDevice> in class, the device test waits for the next start.");
        return;
    }
    // A class entered at once may have opened it already; opening it again would start it over.
    if (!isDeviceCheckOpen())
        openDeviceCheckByRole();
    // Stored after the check has been opened: a join asks whether a check is open or due, and in
    // this order at least one of the two holds throughout.
    ConfigFile::setValue(QStringLiteral("first_use"), 0, QStringLiteral("device"));
}

void BaseCourseMainWidget::closeDeviceTestForClass()
{
    // The teacher's device test belongs to this window: left open (or active) behind a class that just
    // opened, it would keep testing devices the class uses and raise this window over the class window.
    if (isStudentRole() || !deviceDetectingWidget)
        return;
    qInfo("class started: the device test page closes");
    deviceDetectingWidget->closePage();
}

// Asks for the guide through a signal and does not mark it as shown: this method only reads
// minor_novice_guid, so the setting has to be stored elsewhere for the guide to stop.
void BaseCourseMainWidget::slot_noviceGuid()
{
    const QString guide
        = ConfigFile::getValue(QStringLiteral("minor_novice_guid"), QString(), QStringLiteral("device")).toString();
    if (!guide.isEmpty())
        return;
    if (m_launchedIntoClass) {
        qInfo("<slot_noviceGuid> launched into a class: the guide waits for a plain start");
        return;
    }
    qInfo("<slot_noviceGuid> first installed and use this program.");
    emit signal_startNoviceGuide();
}

// Made once and kept; its presence also decides the parent of the device wizard and the settings
// popup, which are placed in the shade when there is one.
void BaseCourseMainWidget::showShadeWidget()
{
    if (!isStudentRole())
        return;
    if (!shade)
        shade = new QPeltoShadeWidget(this);
    shade->move(-8, 30);
    // Starting 8 pixels left of the window, the shade needs 8 more in width to reach the right
    // edge: for a width of 1000 it runs from -8 to 1000.
    shade->setGeometry(-8, 40, width() + 8, height());
    shade->show();
}

// The wizard is made once and shown again later, so its end signal is connected once and does not
// resume a join twice.
void BaseCourseMainWidget::showDeviceCheckWizard()
{
    if (!isStudentRole())
        return;
    if (!deviceCheckPopup) {
        deviceCheckPopup = new QDeviceDetectingWidget;
        // The wizard hides at its end rather than closing: a join that waited for it goes on then.
        connect(deviceCheckPopup, &QDeviceDetectingWidget::signal_checkEnded, this,
            &BaseCourseMainWidget::deviceCheckEnded);
    }
    // With a shade the wizard becomes a child inside it; without one, and with no parent yet, it
    // becomes a window of its own. Changing a widget's parent hides it, which is why show() comes
    // last.
    if (shade)
        deviceCheckPopup->setParent(shade);
    else if (!deviceCheckPopup->parent())
        deviceCheckPopup->setParent(this, Qt::Window);
    deviceCheckPopup->move(160, 80);
    deviceCheckPopup->show();
}

void BaseCourseMainWidget::showDeviceCheck()
{
    if (!isStudentRole())
        return;
    // The shade has to come first, as the wizard takes it for its parent if it exists.
    showShadeWidget();
    showDeviceCheckWizard();
}

// The popup is made on first use, without a parent, and receives the cache clearer at that moment
// only. Its parent is then chosen as for the wizard: the shade if there is one, otherwise this
// window.
void BaseCourseMainWidget::showSettingPopup()
{
    if (!isStudentRole())
        return;
    if (!settingPopup)
        settingPopup = new QPeltoSettingWidget(nullptr, m_hooks.httpCacheClearer);
    if (shade)
        settingPopup->setParent(shade);
    else if (!settingPopup->parent())
        settingPopup->setParent(this, Qt::Window);
    settingPopup->move(90, 70);
    settingPopup->show();
}

DeviceDetectingWidget *BaseCourseMainWidget::deviceTestPage() const
{
    return deviceDetectingWidget;
}

// The parent counts only when the page is made; a page that still exists is just shown again.
// slot_detectingWidget_closed() clears the pointer, so a later call builds a new page.
void BaseCourseMainWidget::showDeviceTestPage(QWidget *parent)
{
    QElapsedTimer spent;
    spent.start();
    if (!deviceDetectingWidget) {
        deviceDetectingWidget = new DeviceDetectingWidget(parent);
        deviceDetectingWidget->setWindowFlag(Qt::Window);
        // Flag and modality are set before show(), because a change of modality has no effect on a
        // window that is already visible.
        deviceDetectingWidget->setWindowModality(Qt::WindowModal);
    }
    deviceDetectingWidget->show();
    qInfo("<TimeCalculate> spend %lldms", static_cast<long long>(spent.elapsed()));
}

void BaseCourseMainWidget::openSettingWidget()
{
    if (!settingWindow) {
        settingWindow = new SettingWidget(this);
        settingWindow->setWindowFlag(Qt::Window);
        settingWindow->setWindowModality(Qt::WindowModal);
    }
    // The window is kept between openings, so the device names are refreshed each time; they may
    // have changed since the last one.
    settingWindow->slot_showCurrentDevices();
    // Kept between openings: it opens over this window wherever this window has gone since.
    if (!settingWindow->isVisible())
        PopupPlacement::centreOverWindow(settingWindow, this);
    settingWindow->show();
}

// Static, so that it can be given to the join service as a plain function that needs no window.
QThread *BaseCourseMainWidget::runningWebPlayerCopy()
{
    return webPlayerCopy::running();
}

// The outcome is passed on as signal_webPlayerCopied, with this window as the context of the copy.
void BaseCourseMainWidget::copyWebPlayerIfChanged()
{
    webPlayerCopy::startIfChanged(programBase(), this, [this](bool ok) { emit signal_webPlayerCopied(ok); });
}

// Tells a close asked for by the window system (spontaneous) from one made with close(). The first
// is ignored and turned into a question; the second goes through, and it tells the signal hub that
// the main application is closing.
void BaseCourseMainWidget::closeEvent(QCloseEvent *event)
{
    if (event->spontaneous()) {
        // Asked once the window manager's event is done; the answer's close comes back here from the program.
        event->ignore();
        qInfo("the window manager asks to close the main window: the close button's question");
        QMetaObject::invokeMethod(
            this, [this] { askToClose(); }, Qt::QueuedConnection);
        return;
    }
    qInfo("BaseCourseMainWidget::closeEvent");
    // Taken back before the close is carried out, so that no upgrade prompt is put over a window
    // that is going away.
    UpgradeMgr::instance()->removePromptWidget(this);
    BaseMainWidget::closeEvent(event);
    SignalQueueMgr::instance()->signalMainAppClosed();
    qInfo("clicked yes, also close classroom window");
}

// A repeated request replaces the earlier one: the old holder is deleted from the event loop, and
// its connections to the slots end with it.
void BaseCourseMainWidget::requestAppConfig2()
{
    if (appConfig2Reply)
        appConfig2Reply->deleteLater();
    appConfig2Reply = StudentApis::instance()->getAppConfig2(this);
    connect(appConfig2Reply, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &BaseCourseMainWidget::slot_onSuccess_GetAppConfig2);
    connect(appConfig2Reply, &EntityNetworkReplyHolder::signal_onFailure, this,
        &BaseCourseMainWidget::slot_onFailure_GetAppConfig2);
}

void BaseCourseMainWidget::slot_onSuccess_GetAppConfig2(QString response)
{
    QJsonParseError error {};
    const QJsonDocument doc = parseJsonText(response.toUtf8(), &error);
    // Text that is not valid JSON leaves the configuration as it was; the logged copy goes through
    // maskSecrets().
    if (error.error != QJsonParseError::NoError) {
        qCritical("parse json error:%d, json:%s", static_cast<int>(error.error), qUtf8Printable(maskSecrets(response)));
        qCritical("from json to AppConfigData failed");
        return;
    }
    AppConfig2 config;
    parseAppConfig2Response(doc.object(), config);
    qInfo().noquote() << "slot_onSuccess_GetAppConfig2" << maskSecrets(response);
    // Made here when nothing made it before: the switches must not be lost for want of an instance.
    AppContext2 *context = AppContext2::instance();
    context->setAppConfig2(config);
    // Gain control is only ever turned off here: when the configuration allows it, the SDK's state
    // is left untouched.
    if (!context->isMicAgcEnabled())
        SDKProxy::instance()->disableAgoraMicphoneAgc();
}

// A failure is only logged, so the switches keep the values they had before the request.
void BaseCourseMainWidget::slot_onFailure_GetAppConfig2(BaseEntity baseEntity)
{
    qCritical("slot_onFailure_GetAppConfig2");
    qCritical().noquote() << QStringLiteral("{code%1:}").arg(baseEntity.errorCode);
}

void BaseCourseMainWidget::requestPreAppConfig()
{
    if (preAppConfigReply)
        preAppConfigReply->deleteLater();
    preAppConfigReply = StudentApis::instance()->getAppConfig(this);
    connect(preAppConfigReply, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &BaseCourseMainWidget::slot_onSuccess_preGetAppconfig);
}

// The signal goes out only after an answer that could be parsed, so a receiver can rely on it
// having arrived.
void BaseCourseMainWidget::slot_onSuccess_preGetAppconfig(QString response)
{
    AppConfigResponse answer;
    if (!parseAppConfigResponse(response, answer)) {
        qCritical("from json to AppConfigData failed");
        return;
    }
    qInfo("slot_onSuccess_preGetAppconfig");
    // Stores the answer only in a context that already exists and makes none; the signal below is
    // sent in both cases.
    if (AppContext *context = Singleton<AppContext>::existing())
        context->setAppConfig(answer.data);
    emit signal_preAppconfigGetted();
}

// Reports the login as a count of 1 and does not look at the answer; the holder deletes itself.
void BaseCourseMainWidget::logLoginOkEvent()
{
    qInfo("logLoginOkEvent");
    StudentApis::instance()->logEventAutoDelete(
        this, {KvEvent {LogEventMgr::eventCategory(), QStringLiteral("user/login"), QStringLiteral("1")}});
}

// Takes the class id from the restart data and starts the join. The data is cleared afterwards
// even when the id is empty, so that the same request is not acted on again; a join that has to
// wait keeps its id in the join service.
void BaseCourseMainWidget::joinRestartClass()
{
    const QString classId = m_hooks.restart.classId ? m_hooks.restart.classId() : QString();
    qInfo().noquote() << "<AppRestart> joinRestartClass classId:" << classId;
    if (!classId.isEmpty())
        joinClass(classId);
    if (m_hooks.restart.clear)
        m_hooks.restart.clear();
}

// Has the server check the launch token before any class is entered. The restart data is not
// cleared here, because joinRestartClass() reads the class id from it again once the check
// succeeds.
void BaseCourseMainWidget::checkWebLauncherToken()
{
    const QString token = m_hooks.restart.token ? m_hooks.restart.token() : QString();
    const QString classId = m_hooks.restart.classId ? m_hooks.restart.classId() : QString();
    // The token itself is a credential: the line says only whether there is one.
    qInfo().noquote() << QStringLiteral("checkWebLauncherToken, token:%1, classId:%2")
                             .arg(token.isEmpty() ? QStringLiteral("<empty>") : QStringLiteral("<set>"), classId);
    if (webLauncherTokenReply)
        webLauncherTokenReply->deleteLater();
    webLauncherTokenReply = StudentApis::instance()->checkWebLauncherToken(this, token, classId);
    connect(webLauncherTokenReply, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &BaseCourseMainWidget::slot_onSuccess_checkWebLauncherToken);
    connect(webLauncherTokenReply, &EntityNetworkReplyHolder::signal_onFailure, this,
        &BaseCourseMainWidget::slot_onFailure_checkWebLauncherToken);
}

void BaseCourseMainWidget::slot_onSuccess_checkWebLauncherToken(QString response)
{
    Q_UNUSED(response)
    qInfo("slot_onSuccess_checkWebLauncherToken");
    // The success alone decides; the body of the answer is not read.
    joinRestartClass();
}

// The class is not joined. The restart data is cleared once the message has been shown, so that
// the refused token is not used again.
void BaseCourseMainWidget::slot_onFailure_checkWebLauncherToken(BaseEntity baseEntity)
{
    qCritical().noquote() << QStringLiteral("slot_onFailure_checkWebLauncherToken, %1").arg(baseEntity.toString());
    MessageBoxGate::information(
        this, translated("Pelto"), translated("checkTokenForWebLaunch"), QMessageBox::Ok, QMessageBox::Ok);
    if (m_hooks.restart.clear)
        m_hooks.restart.clear();
}

// Ends the running class when a kick-out names it. Ids are compared without regard to case, so
// "ab12" matches "AB12"; a message for another class, or one that comes when no class is running,
// is logged and ignored.
void BaseCourseMainWidget::slot_receiveKickOutMsg(const ImMsgInfo &info, const ClassKickOut &protocol)
{
    Q_UNUSED(info)
    qInfo().noquote() << "slot_receiveKickOutMsg class_id: " + protocol.class_id + ", curclassId: " + currentClassId();
    // The dispatcher has taken it only from the teacher or the service; it must name the running class.
    if (currentClassId().isEmpty() || protocol.class_id.compare(currentClassId(), Qt::CaseInsensitive) != 0) {
        qInfo().noquote() << "The kicked out classid is not correct, curclassId: " + currentClassId()
                + ", kicked_class: " + protocol.class_id;
        return;
    }
    m_join->closeClassRoom();
    emit signal_refreshSchedule();
    if (isStudentRole()) {
        const QString path = programBase() + QStringLiteral("/resources/kickoutclass.wav");
        qInfo().noquote() << "verify_login: audiopath= " + path;
        // Kept in a member, so that the player outlives this call.
        kickOutSound = platform::createSoundPlayer(this);
        kickOutSound->setMedia(QUrl::fromLocalFile(path));
        kickOutSound->play();
    }
}

// Shared by the three message services. The class is closed before the message is shown, so that
// it does not go on behind a box waiting to be answered.
void BaseCourseMainWidget::slot_onKicked()
{
    m_join->closeClassRoom();
    MessageBoxGate::about(this, translated("pelto"), translated("loginedonanotherdevice"));
    qInfo("slot_onKicked");
}

void BaseCourseMainWidget::slot_onSessionEnded()
{
    // Closed before the message, for the same reason as in slot_onKicked().
    m_join->closeClassRoom();
    // The words the home shows for the server's "please log in" answer: no other device is named.
    MessageBoxGate::critical(
        this, QStringLiteral("pelto"), QStringLiteral("server error, please logout and re-login!"), QMessageBox::Ok);
    qInfo("slot_onSessionEnded");
}

// Acts only on messages that carry this user's uid. Type 1 writes an event record, 2 re-enters the
// class and 3 restarts the program, the last two after kRefreshDelayMs; other types are ignored.
void BaseCourseMainWidget::slot_receiveRefreshApp(const ImMsgInfo &info, const RefreshApp &protocol)
{
    Q_UNUSED(info)
    // The dispatch has already refused a student of the class as sender.
    if (protocol.uid != GlobalCurrentUser::uid())
        return;
    switch (protocol.type) {
    case 1: {
        // A uid such as "1024" is recorded as a number, one such as "u1024" as text; toLongLong()
        // would turn the latter into 0.
        bool numeric = false;
        const qint64 user = protocol.uid.toLongLong(&numeric);
        EventRecord record(269, QStringLiteral("it_monitor"));
        record.text(QStringLiteral("room"), protocol.classid)
            .number(QStringLiteral("type"), 1)
            .number(QStringLiteral("remark"), 1);
        if (numeric)
            record.number(QStringLiteral("user"), user);
        else
            record.text(QStringLiteral("user"), protocol.uid);
        record.write();
        break;
    }
    case 2:
        schedule(kRefreshDelayMs, [this] { slot_refreshApp(); });
        break;
    case 3:
        schedule(kRefreshDelayMs, [this] { slot_restartApp(); });
        break;
    default:
        break;
    }
}

void BaseCourseMainWidget::slot_refreshApp()
{
    qInfo("<AppRestart> slot_refreshApp");
    qInfo("signalLogoutMqttToReEnterClassroom");
    // The class is looked up when the delay has passed, not when the message came, since it may
    // have been closed in between; without one nothing is done.
    if (WidgetClassRoom *room = classRoom())
        room->reEnterClass();
}

// Closes the windows first, while the event loop still runs, and then ends it with a code of its
// own that sets a restart apart from a normal exit.
void BaseCourseMainWidget::slot_restartApp()
{
    qInfo() << "<AppRestart> slot_restartApp";
    BaseMainWidget::closeAllWindowsFromProgram();
    if (m_hooks.exit)
        m_hooks.exit(kRestartExitCode);
    else
        QCoreApplication::exit(kRestartExitCode);
}

// Ends the session on the server, removes what would sign the user in again, shows the login
// window and closes this one. The server is told before the stored session id is removed, as the
// report needs that session. Returns whether this window was closed.
bool BaseCourseMainWidget::logout()
{
    qInfo("application Logout...");
    EventRecord(208, QStringLiteral("user_logout")).write();
    // Tells the server the same way the login is reported, with the session's cookie, so it can end the
    // session and its broker access now rather than at the idle end. The facade owns the holder: this
    // window closes before the answer comes.
    StudentApis::instance()->logEventAutoDelete(StudentApis::instance(),
        {KvEvent {LogEventMgr::eventCategory(), QStringLiteral("user/logout"), QStringLiteral("1")}});
    // The next start shows the login window instead of signing in again; a remembered digest stays.
    ConfigFile::removeValue(ConfigKeys::kPhpSessId, ConfigKeys::kGroupSessId);
    const QString stored = ConfigFile::getValue(ConfigKeys::kLoginRecord, QString(), ConfigKeys::kGroupUser).toString();
    // A missing or unreadable record parses to an empty object and is not written back. Otherwise
    // only shouldAutoLogin changes, say from 1 to 0, and the other fields are kept.
    QJsonObject record = parseJsonText(stored.toUtf8()).object();
    if (!record.isEmpty()) {
        record.insert(QStringLiteral("shouldAutoLogin"), 0);
        ConfigFile::setValue(ConfigKeys::kLoginRecord,
            QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)), ConfigKeys::kGroupUser);
    }
    QWidget *login = m_hooks.loginWindow ? m_hooks.loginWindow() : nullptr;
    // Without a login window to go to, this window stays open and the caller gets false.
    if (!login) {
        qCritical(isStudentRole() ? "basestudentloginwidget is null." : "baseloginwidget is null.");
        return false;
    }
    // Shown before this window closes: by default Qt ends the application when its last visible
    // window is closed.
    login->show();
    m_join->closeClassRoom();
    return close();
}

// Asks only when a class window exists and the user is in class; otherwise it closes at once. "No"
// leaves both windows as they are and returns false. A refused supervision also comes here.
bool BaseCourseMainWidget::closeWithConfirm()
{
    if (m_join->classRoom() && AppContext::instance()->isInClass()) {
        const auto answer = MessageBoxGate::warning(this, translated("pelto"), translated("suretoleaveplatform"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer != QMessageBox::Yes) {
            qInfo("clicked no, stay current window");
            return false;
        }
        // The class window is closed ahead of this one, so that it is not left open without its
        // main window.
        m_join->closeClassRoom();
    }
    return close();
}

void BaseCourseMainWidget::slot_exit_triggered(bool checked)
{
    Q_UNUSED(checked)
    logout();
}

// May be called repeatedly: the menu, its action and the connection are made once, while the text
// is set at every call and so follows the role.
void BaseCourseMainWidget::initMenu()
{
    qInfo("initMenu");
    if (!menu) {
        menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("menuAccount"));
        logoutAction = new QAction(menu);
        logoutAction->setObjectName(QStringLiteral("actionLogout"));
        menu->addAction(logoutAction);
        connect(logoutAction, &QAction::triggered, this, &BaseCourseMainWidget::slot_exit_triggered);
    }
    logoutAction->setText(isStudentRole() ? QStringLiteral("退出登录") : QStringLiteral("logout"));
}

// Reports the outcome of a device test. A report still under way is aborted first, so the newest
// one is the one whose answer is followed.
void BaseCourseMainWidget::slot_UploadDevTestingInfo(int audioStat, int videoStat, int micStat)
{
    if (deviceLogReply) {
        deviceLogReply->abort();
        deviceLogReply->deleteLater();
    }
    DeviceTestReport report;
    report.source = isStudentRole() ? QStringLiteral("12") : QStringLiteral("13");
    report.os = QSysInfo::productVersion();
    report.version = appVersion();
    report.audio = audioStat;
    report.video = videoStat;
    report.mic = micStat;
    // The overall result is 1 only if all three states are 1; audio 1, video 1 and mic 0 give -1.
    report.result = (audioStat == 1 && videoStat == 1 && micStat == 1) ? 1 : -1;
    deviceLogReply = StudentApis::instance()->uploadDeviceLog(this, report);
    connect(deviceLogReply, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &BaseCourseMainWidget::slot_onSuccess_UploadDeviceTestingInfo);
    connect(deviceLogReply, &EntityNetworkReplyHolder::signal_onFailure, this,
        &BaseCourseMainWidget::slot_onFailure_UploadDeviceTestingInfo);
    qInfo().noquote() << QStringLiteral("upload device testing info, audio:%1 video:%2 mic:%3")
                             .arg(audioStat)
                             .arg(videoStat)
                             .arg(micStat);
}

// The answer changes nothing in the program; it is logged with its secrets masked.
void BaseCourseMainWidget::slot_onSuccess_UploadDeviceTestingInfo(QString response)
{
    qInfo("slot_onSuccess_UploadDeviceTestingInfo, response:%s", qUtf8Printable(maskSecrets(response)));
}

void BaseCourseMainWidget::slot_onFailure_UploadDeviceTestingInfo(BaseEntity entity)
{
    qCritical("slot_onFailure_UploadDeviceTestingInfo");
    qCritical().noquote() << QStringLiteral("{code%1:}").arg(entity.errorCode);
}

// Aborting the earlier request means that two quick clicks do not open the page twice.
void BaseCourseMainWidget::requestMemberCenterUrl()
{
    if (memberCenterReply) {
        memberCenterReply->abort();
        memberCenterReply->deleteLater();
    }
    memberCenterReply = StudentApis::instance()->getWebUrl(this);
    connect(memberCenterReply, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &BaseCourseMainWidget::slot_onSuccess_getMemberCenterUrl);
}

// Opens the address the server returned. An answer that cannot be parsed, or an address that is
// not http or https, is logged and nothing opens.
void BaseCourseMainWidget::slot_onSuccess_getMemberCenterUrl(QString response)
{
    WebUrlEntity entity;
    if (!parseWebUrlResponse(response, entity)) {
        qCritical("fromJson to WebUrlEntity Failed");
        return;
    }
    qInfo("memberCenter url:%s", qUtf8Printable(maskSecrets(entity.url)));
    const QUrl url(entity.url);
    // Only a web page goes to the browser; any other scheme could start a program.
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        qWarning("memberCenter url refused: not a web address");
        return;
    }
    if (m_hooks.urlOpener)
        m_hooks.urlOpener(url);
    else
        QDesktopServices::openUrl(url);
}

// Null is accepted: the pointer is then empty and connectUpdateWidget() does nothing.
void BaseCourseMainWidget::setUpdateWidget(QPeltoUpdateWidget *widget)
{
    updateWidget = widget;
    connectUpdateWidget();
}

void BaseCourseMainWidget::connectUpdateWidget()
{
    if (!updateWidget)
        return;
    // The unique connection keeps a second call for the same widget from delivering each click
    // twice. It works because the receiver is a member function; Qt cannot detect duplicates of a
    // lambda.
    connect(updateWidget.data(), QOverload<int>::of(&QPeltoUpdateWidget::SendClickedBtnsMessage), this,
        &BaseCourseMainWidget::receiveMsgFromPeltoUpdateWidget, Qt::UniqueConnection);
}

// Buttons 0 and 1 both lead to the device wizard, other indexes do nothing. For a role other than
// student the wizard call returns at once.
void BaseCourseMainWidget::receiveMsgFromPeltoUpdateWidget(int currentBtnIndex)
{
    if (currentBtnIndex == 0 || currentBtnIndex == 1)
        showDeviceCheckWizard();
}

// Joins the class named by open_class in the develop settings. It does nothing when none is named
// or a class window is already there, for example from a restart that joined one.
void BaseCourseMainWidget::openDevelopClass()
{
    const QString classId = devConfigValue(QStringLiteral("open_class"));
    if (classId.isEmpty() || m_join->classRoom())
        return;
    // On a first start no device is chosen until the first device check, which opens a moment after
    // the window: entered now, the class would only warn that none is usable. The card joins after it.
    const bool firstUse
        = ConfigFile::getValue(QStringLiteral("first_use"), QString(), QStringLiteral("device")).toString().isEmpty();
    QString message;
    // The devices are queried only on a first use; later starts go straight to the join, which has
    // its own device check through the hook set in the constructor.
    if (firstUse && !devicesUsable(message)) {
        qInfo().noquote()
            << QStringLiteral("open_class: class %1 is left to its card until the first device check").arg(classId);
        return;
    }
    qInfo().noquote() << QStringLiteral("open_class: joining class %1").arg(classId);
    joinClass(classId);
}
