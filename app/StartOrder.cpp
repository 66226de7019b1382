#include "app/StartOrder.h"

#include "app/AppRestart.h"
#include "app/BaseApplication.h"
#include "app/LocalCmdServer.h"
#include "app/WebEngineLoader.h"
#include "chat/ShowChatImage.h"
#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/Clock.h"
#include "core/CourseMaterialType.h"
#include "core/DottingLog.h"
#include "core/EventRecord.h"
#include "core/FrozenDetectorMgr.h"
#include "core/GlobalDataMgr.h"
#include "core/LanguageInternationalization.h"
#include "core/LogEventMgr.h"
#include "core/LogMgr.h"
#include "core/LogUploadMgr.h"
#include "core/MiniDumpMgr.h"
#include "core/SignalQueueMgr.h"
#include "core/Singleton.h"
#include "core/Translatelanguage.h"
#include "core/WorkThread.h"
#include "device/NetworkingTestThread.h"
#include "home/BaseCourseMainWidget.h"
#include "home/GlobalAppMgr.h"
#include "login/baseloginwidget.h"
#include "login/studentloginwidget.h"
#include "login/teacherloginwidget.h"
#include "net/BaseEntity.h"
#include "net/DownloadResourceMgr.h"
#include "net/HttpMgr.h"
#include "net/MockHttpResponseMgr.h"
#include "net/RecordMetaTypes.h"
#include "net/RequestAudioInfos.h"
#include "net/StudentApis.h"
#include "net/TeacherApis.h"
#include "platform/media/LocalMixingPlayer.h"
#include "platform/media/StandInSoundOutput.h"
#include "protocol/ProtocolMetaTypes.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "rtc/AVSDK.h"
#include "rtc/AgoraAudioMixingHelper.h"
#include "rtc/AgoraSDK.h"
#include "rtc/DeviceDetectingUtil.h"
#include "rtc/SDKEventsBus.h"
#include "rtc/SDKProxy.h"
#include "rtc/SdkMemory.h"
#include "rtc/TencentSDK.h"
#include "session/AppContext.h"
#include "session/AppContext2.h"
#include "session/GlobalCurrentUser.h"
#include "session/MouthTimeUploader.h"
#include "session/StudentCurrentUser.h"
#include "session/TeacherCurrentUser.h"
#include "signal/AgoraIMChannelMgr.h"
#include "signal/AgoraIMRtmMgr.h"
#include "signal/AgoraIMSdk.h"
#include "signal/AgoraMsgMgr.h"
#include "signal/MqttImSdk.h"
#include "signal/TencentIMSdk.h"
#include "upgrade/InstallerDeployMgr.h"
#include "upgrade/InstallerDownloadMgr.h"
#include "upgrade/UpgradeMgr.h"
#include "whiteboard/SignalBrushMgr.h"
#include "widgets/StyleSheetHelper.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QMetaType>
#include <QPushButton>
#include <QSysInfo>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

struct ServiceRow
{
    const char *name;
    bool (*wanted)(); // null: always
    bool (*exists)();
    void (*create)();
    void (*destroy)();
};

// create: how the owner makes it when the constructor takes what start-up hands down; null: plainly.
template<typename T> ServiceRow serviceRow(const char *name, bool (*wanted)() = nullptr, void (*create)() = nullptr)
{
    return {name, wanted, [] { return Singleton<T>::existing() != nullptr; },
        create ? create : +[] { Singleton<T>::create(); }, &Singleton<T>::destroy};
}

#define PELTO_SERVICE_ROW(Type) serviceRow<Type>(#Type)

// The canned responses are made only when they are switched on: with the switch off nothing else
// makes the manager.
bool cannedResponsesWanted()
{
    return mockEnabled();
}

const std::vector<ServiceRow> &serviceRows()
{
    static const std::vector<ServiceRow> rows = {
        // The program's clock, read by every row below.
        PELTO_SERVICE_ROW(Clock),
        // The action and event logs and the string table, written and read from any thread and by
        // the destructors of the rows below.
        PELTO_SERVICE_ROW(ActionLog),
        PELTO_SERVICE_ROW(DottingLog),
        PELTO_SERVICE_ROW(Translatelanguage),
        // Reached by the constructors of the rows below.
        PELTO_SERVICE_ROW(SignalQueueMgr),
        PELTO_SERVICE_ROW(SignalBrushMgr),
        PELTO_SERVICE_ROW(WorkThread),
        PELTO_SERVICE_ROW(AppRestart),
        PELTO_SERVICE_ROW(GlobalAppMgr),
        PELTO_SERVICE_ROW(StyleSheetHelper),
        PELTO_SERVICE_ROW(ShowChatImage),
        PELTO_SERVICE_ROW(AppContext),
        PELTO_SERVICE_ROW(AppContext2),
        PELTO_SERVICE_ROW(GlobalCurrentUser),
        PELTO_SERVICE_ROW(MouthTimeUploader),
        PELTO_SERVICE_ROW(SDKEventsBus),
        // What the engines share and keep across engine switches: they outlive every engine.
        PELTO_SERVICE_ROW(SdkMemory),
        PELTO_SERVICE_ROW(AgoraAudioMixingHelper),
        PELTO_SERVICE_ROW(SDKProxy),
        PELTO_SERVICE_ROW(MqttImSdk),
        PELTO_SERVICE_ROW(AgoraIMSdk),
        PELTO_SERVICE_ROW(AgoraIMChannelMgr),
        PELTO_SERVICE_ROW(AgoraMsgMgr),
        PELTO_SERVICE_ROW(RequestAudioInfos),
        // The start order's rows, then the rows of both roles (the start order initialises the
        // role's own).
        PELTO_SERVICE_ROW(LogMgr),
        serviceRow<FrozenDetectorMgr>("FrozenDetectorMgr", nullptr,
            [] { Singleton<FrozenDetectorMgr>::create(std::function<bool()>(&isFrozenDetectSwitchOn)); }),
        PELTO_SERVICE_ROW(MiniDumpMgr),
        PELTO_SERVICE_ROW(LogEventMgr),
        PELTO_SERVICE_ROW(HttpMgr),
        PELTO_SERVICE_ROW(LanguageInternationalization),
        PELTO_SERVICE_ROW(DeviceDetectingUtil),
        PELTO_SERVICE_ROW(AgoraIMRtmMgr),
        PELTO_SERVICE_ROW(TencentIMSdk),
        serviceRow<MockHttpResponseMgr>("MockHttpResponseMgr", &cannedResponsesWanted),
        serviceRow<LogUploadMgr>("LogUploadMgr", nullptr,
            [] { Singleton<LogUploadMgr>::create(std::function<void()>(&requestLogUploadFromHelper)); }),
        PELTO_SERVICE_ROW(UpgradeMgr),
        PELTO_SERVICE_ROW(SendAndReceiveMsg),
        PELTO_SERVICE_ROW(GlobalDataMgr),
        PELTO_SERVICE_ROW(InstallerDownloadMgr),
        PELTO_SERVICE_ROW(InstallerDeployMgr),
        PELTO_SERVICE_ROW(StudentApis),
        PELTO_SERVICE_ROW(StudentCurrentUser),
        PELTO_SERVICE_ROW(TeacherApis),
        PELTO_SERVICE_ROW(TeacherCurrentUser),
        PELTO_SERVICE_ROW(DownloadResourceMgr),
        // Started by main once the application object exists.
        PELTO_SERVICE_ROW(LocalCmdServer),
    };
    return rows;
}

#undef PELTO_SERVICE_ROW

} // namespace

ServiceOwner::ServiceOwner(CreatedHook created)
    : m_created(std::move(created))
{
    createMissing();
}

ServiceOwner::~ServiceOwner()
{
    destroyAll();
}

void ServiceOwner::destroyAll()
{
    // A destructor that reaches a service already deleted gets a new one, left to process exit,
    // rather than ending a shut-down that has already saved everything.
    const singleton::OnMissing mode = singleton::onMissing();
    singleton::setOnMissing(singleton::OnMissing::CreateAgain);
    const auto &rows = serviceRows();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        it->destroy();
    singleton::setOnMissing(mode);
}

void ServiceOwner::createMissing()
{
    for (const ServiceRow &row : serviceRows()) {
        if (row.exists() || (row.wanted && !row.wanted()))
            continue;
        row.create();
        if (m_created)
            m_created(row.name);
    }
}

bool ServiceOwner::remake(const QString &typeName)
{
    for (const ServiceRow &row : serviceRows()) {
        if (typeName != QLatin1String(row.name))
            continue;
        row.destroy();
        row.create();
        return true;
    }
    return false;
}

QStringList ServiceOwner::serviceNames()
{
    QStringList names;
    for (const ServiceRow &row : serviceRows())
        names << QString::fromLatin1(row.name);
    return names;
}

void registerStartupMetaTypes()
{
    qRegisterMetaType<uint32_t>("uint32_t");
    qRegisterMetaType<PELTO_DEVICE_TYPE>("PELTO_DEVICE_TYPE");
    qRegisterMetaType<BaseEntity>("BaseEntity");
    qRegisterMetaType<CourseMaterialType>("CourseMaterialType");
    qRegisterMetaType<QPushButton *>("QPushButton*");
    qRegisterMetaType<NETLINK_TYPE>("NETLINK_TYPE");
    registerRecordMetaTypes();
    registerProtocolMetaTypes();
}

bool isFrozenDetectSwitchOn()
{
    // Asked on the watchdog thread: never create the class context there, only read its atomic
    // flag. Without a context no configuration has arrived, and the switch is off.
    const AppContext *context = Singleton<AppContext>::existing();
    return context && context->isFrozenDetect();
}

void requestLogUploadFromHelper()
{
    LocalCmdServer::instance()->requestLogUpload();
}

BaseCourseMainWidget::Hooks mainWindowHooks()
{
    BaseCourseMainWidget::Hooks hooks;
    hooks.restart.kind = [] {
        AppRestart *restart = AppRestart::instance();
        return restart->isAppRestart() ? restart->launchKind() : -1;
    };
    hooks.restart.classId = [] { return AppRestart::instance()->curClassId(); };
    hooks.restart.token = [] { return AppRestart::instance()->token(); };
    hooks.restart.clear = [] { AppRestart::instance()->setAppRestart(false); };
    hooks.loginWindow = &createLoginWindowForLogout;
    // Only where the web engine's loaders are in place (the program; not a test without them).
    if (WebEngineLoader::hooksInstalled())
        hooks.httpCacheClearer = &WebEngineLoader::clearHttpCache;
    return hooks;
}

LoginWindowBase::Hooks loginWindowHooks()
{
    LoginWindowBase::Hooks hooks;
    hooks.restartQuery = [] { return AppRestart::instance()->isAppRestart(); };
    hooks.restartClear = [] { AppRestart::instance()->keptSessionSignInFailed(); };
    hooks.mainWindow = mainWindowHooks();
    return hooks;
}

QWidget *createLoginWindowForLogout()
{
    // The running application's own kind of window: a second application object would take this
    // instance's quit server over.
    LoginWindowBase *login = nullptr;
    if (isStudentRole())
        login = new studentloginwidget(loginWindowHooks());
    else
        login = new teacherloginwidget(loginWindowHooks());
    login->setAttribute(Qt::WA_DeleteOnClose);
    login->init();
    if (auto *student = qobject_cast<basestudentloginwidget *>(login))
        student->updateSkin(GlobalAppMgr::instance()->isDayTime());
    login->setShouldAutoLogin(false);
    login->readLoginInfo();
    return login;
}

namespace {

// The main window the upgrade windows lean on: the open one of this run, if any.
BaseCourseMainWidget *currentMainWindow()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (auto *main = qobject_cast<BaseCourseMainWidget *>(window))
            return main;
    }
    return nullptr;
}

void connectUpgradeCallbacks()
{
    UpgradeMgr::Hooks hooks;
    hooks.stopHelper = [](int ms) { LocalCmdServer::instance()->killHelperProcess(ms); };
    hooks.home.mainWindow = [] { return static_cast<QWidget *>(currentMainWindow()); };
    hooks.home.shade = [] {
        BaseCourseMainWidget *main = currentMainWindow();
        return main ? main->shadeWidget() : nullptr;
    };
    hooks.home.showShade = [] {
        if (BaseCourseMainWidget *main = currentMainWindow())
            main->showShadeWidget();
    };
    hooks.home.settingPanel = [] {
        BaseCourseMainWidget *main = currentMainWindow();
        return main ? main->settingWidget() : nullptr;
    };
    UpgradeMgr::instance()->setHooks(std::move(hooks));
}

} // namespace

void connectUpperLayerCallbacks()
{
    QObject::connect(SignalQueueMgr::instance(), &SignalQueueMgr::signal_classroomStarted, AppRestart::instance(),
        &AppRestart::setCurClassId, Qt::UniqueConnection);
    connectUpgradeCallbacks();
}

void runBaseStartOrder(BaseApplication &app)
{
    Q_UNUSED(app)
    LogMgr::instance()->init();
    qInfo().noquote() << QStringLiteral("App start: source:%1, client_version:%2, system_version:%3")
                             .arg(roleCode(), appVersion(), QSysInfo::prettyProductName());
    connectUpperLayerCallbacks();
    FrozenDetectorMgr::instance()->init();
    MiniDumpMgr::instance()->init();
    // The engine kinds the group can make; a class or an engine switch picks one.
    TencentSDK::registerEngineFactory();
    AgoraSDK::registerEngineKinds();
    AVSDK::init(BaseApplication::sdkLogDirJson());
    // A developer hears the material the stand-in engines are told to mix.
    if (apiEnvType() == 0)
        (new QtAV::LocalMixingPlayer(QCoreApplication::instance()))->install();
    // The device check's sounds play on the machine's output whichever engine stands behind it.
    platform::installStandInSoundOutput();
    LogEventMgr::instance()->init();
    HttpMgr::instance()->init();
    HttpMgr::instance()->restoreSessionAfterRestart(AppRestart::instance()->isAppRestart());
    LanguageInternationalization::instance()->init();
    DeviceDetectingUtil::instance()->init();
    AgoraIMRtmMgr::instance()->init();
    AgoraIMRtmMgr::instance()->init(BaseApplication::agoraRtmLogFilePath());
    TencentIMSdk::instance()->init();
    TencentIMSdk::instance()->init(BaseApplication::tencentImLogPath());
    if (mockEnabled())
        MockHttpResponseMgr::instance()->init();
    LogUploadMgr::instance()->init();
    UpgradeMgr::instance()->init();
    SendAndReceiveMsg::instance()->init();
    GlobalDataMgr::instance()->init();
    InstallerDownloadMgr::instance();
    InstallerDeployMgr::instance()->init();
    const QString rtmVersion = AgoraIMRtmMgr::instance()->sdkVersion();

    EventRecord(101, QStringLiteral("client_info"))
        .number(QStringLiteral("source"), roleCode().toLongLong())
        .number(QStringLiteral("system_version"), qint64(0))
        .text(QStringLiteral("client_version"), appVersion())
        .text(QStringLiteral("agora_rtc_version"), QStringLiteral("unknown"))
        .text(QStringLiteral("agora_sig_version"), rtmVersion)
        .write();
}

void runStudentStartOrder()
{
    StudentApis::instance()->init();
    StudentCurrentUser::instance()->init();
    WebEngineLoader::warmUpAtSignIn();
}

void runTeacherStartOrder()
{
    TeacherApis::instance()->init();
    TeacherCurrentUser::instance()->init();
    DownloadResourceMgr::instance()->init();
}
