#include "app/AppMain.h"

#include "app/AppRestart.h"
#include "app/BaseApplication.h"
#include "app/ChildProcesses.h"
#include "app/LocalCmdServer.h"
#include "app/StartOrder.h"
#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/DottingLog.h"
#include "core/EventRecord.h"
#include "core/FrozenDetectorMgr.h"
#include "core/LogMgr.h"
#include "core/Paths.h"
#include "core/Singleton.h"
#include "core/WorkThread.h"
#include "platform/im/ImBackend.h"
#include "platform/media/MultimediaLibrary.h"
#include "platform/os/AllocatorTuning.h"
#include "platform/os/ProcessTable.h"
#include "platform/os/QuitSignalNotifier.h"
#include "platform/os/ScreenDpi.h"
#include "platform/rtm/RtmBackend.h"
#include "rtc/AsyncMicphoneVolumnKeeper.h"
#include "rtc/SDKProxy.h"
#include "signal/MqttImSdk.h"
#include "upgrade/InstallerDeployMgr.h"
#include "widgets/StyleSheetHelper.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QTime>

#include <algorithm>
#include <memory>

namespace AppMain {

namespace {

// The exit code a process reports while it is still running: the old instance is still running
// when it is ended, so its termination logs this code.
constexpr int kStillActiveExitCode = 259;
// How long what the program started has to end by itself once asked, at the program's end.
constexpr int kChildProcessGraceMs = 3000;

} // namespace

bool rerunAllowed(int rerunsDone)
{
    return rerunsDone < kMaxReruns;
}

ExitDecision decideExit(int exitCode, const QString &restartClassId)
{
    ExitDecision d;
    switch (exitCode) {
    case 124:
        d.returnCode = 0;
        break;
    case 125:
        d.returnCode = 0;
        d.launcherArguments = QStringList {QStringLiteral("UpgradeRestart")};
        break;
    case 773:
        d.returnCode = -1;
        d.launcherArguments = QStringList {QStringLiteral("AppRestart:%1").arg(restartClassId)};
        break;
    case 774:
        d.returnCode = -1;
        break;
    case 0:
        d.returnCode = 0;
        break;
    default:
        d.finish = false;
        d.returnCode = exitCode;
        break;
    }
    return d;
}

void startLauncherFor(int exitCode, const ExitDecision &decision)
{
    if (exitCode == 773)
        qInfo().noquote() << QStringLiteral("<AppRestart> arg:%1").arg(decision.launcherArguments.value(0));
    if (!decision.launcherArguments.isEmpty())
        QProcess::startDetached(launcherPath(), decision.launcherArguments);
}

// Another process of this very program: the same executable file when both paths can be read (a pelto
// of another install root, another build or an unrelated program that shares the name is none of
// ours), the same name only where this process cannot read its own path.
bool isSameProgram(const platform::ProcessEntry &self, const platform::ProcessEntry &other)
{
    if (!self.exePath.isEmpty())
        return !other.exePath.isEmpty() && QFileInfo(other.exePath) == QFileInfo(self.exePath);
    return other.exeName.compare(self.exeName, Qt::CaseInsensitive) == 0;
}

qint64 findPreviousInstance()
{
    auto &table = platform::processTable();
    const qint64 self = QCoreApplication::applicationPid();
    const auto all = table.processes();
    const auto own = std::find_if(all.cbegin(), all.cend(), [self](const auto &pe) { return pe.pid == self; });
    qint64 previous = -1;
    if (own != all.cend() && !own->exeName.isEmpty()) {
        for (const auto &pe : all) {
            if (pe.pid != self && isSameProgram(*own, pe) && table.isRunning(pe.pid)) {
                previous = pe.pid;
                break;
            }
        }
    }
    qInfo().noquote() << QStringLiteral("PreProcessId:%1").arg(previous);
    return previous;
}

void terminatePreviousInstance(qint64 previousPid)
{
    auto &table = platform::processTable();
    if (!table.isRunning(previousPid))
        return;
    qInfo().noquote() << QStringLiteral("terminatePreProcess, exitCode:%1").arg(kStillActiveExitCode);
    table.terminate(previousPid);
    QDeadlineTimer deadline(5000);
    while (table.isRunning(previousPid) && !deadline.hasExpired())
        QThread::msleep(20);
    if (table.isRunning(previousPid))
        qCritical() << "terminaterProcess error.";
    else
        qInfo() << "terminaterProcess success.";
}

void askPreviousInstanceToQuit(qint64 previousPid)
{
    {
        // The connection itself is the request; nothing is written.
        QLocalSocket socket;
        socket.connectToServer(BaseApplication::quitServerName(installRootDir()));
        socket.waitForConnected(1000);
        socket.disconnectFromServer();
    }
    for (int i = 1; i <= 10; ++i) {
        QThread::msleep(500);
        if (i == 10) {
            terminatePreviousInstance(previousPid);
            break;
        }
        if (findPreviousInstance() == -1)
            break;
    }
    qInfo() << "Previous Process is ended.";
}

double appliedDpiRate(double appliedDpi)
{
    const double ratio = appliedDpi / 96.0;
    double rate = 2.0;
    if (ratio < 1.1)
        rate = 1.0;
    else if (ratio < 1.4)
        rate = 1.25;
    else if (ratio < 1.6)
        rate = 1.5;
    else if (ratio < 1.8)
        rate = 1.75;
    qInfo() << "dpi: " << appliedDpi;
    qInfo() << "rate: " << rate;
    return rate;
}

QString computeScreenScaleFactors(const QList<QSize> &screens, double dpiRate)
{
    static const float kFactors[] = {1.0f, 1.25f, 1.5f, 1.75f, 2.0f};
    QString text;
    bool flag = false;
    for (const QSize &size : screens) {
        const qint64 pixels = qint64(size.height()) * size.width();
        int index = -1;
        for (int i = 0; i < 5; ++i) {
            const float f = kFactors[i];
            const qint64 limit = static_cast<qint64>((f * 2560.0f) * (f * 1440.0f));
            if (pixels <= limit) {
                index = i;
                break;
            }
        }
        double factor = 2.0;
        if (index < 0) {
            flag = true;
        } else if (index == 0 && pixels < 3686400) {
            factor = 1.0;
            flag = false;
        } else {
            factor = qMin(2.0, double(kFactors[index]) * dpiRate);
            flag = true;
        }
        text += QStringLiteral("%1;").arg(factor);
    }
    return flag ? text : QString();
}

void applyScreenScaleFactors(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet("QT_AUTO_SCREEN_SCALE_FACTOR") || qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
        || qEnvironmentVariableIsSet("QT_SCREEN_SCALE_FACTORS"))
        return;
    // The virtual platforms have one fixed 800x600 screen, which never takes a factor: no probe
    // application for them.
    const QByteArray platformName = qgetenv("QT_QPA_PLATFORM");
    if (platformName.startsWith("offscreen") || platformName.startsWith("minimal"))
        return;
    QList<QSize> sizes;
    {
        // A temporary application only to query the screens.
        int tmpArgc = argc > 0 ? 1 : 0;
        QGuiApplication probe(tmpArgc, argv);
        const auto screens = QGuiApplication::screens();
        for (const QScreen *screen : screens)
            sizes.append(screen->geometry().size());
    }
    const QString text = computeScreenScaleFactors(sizes, appliedDpiRate(platform::appliedDpi()));
    if (!text.isEmpty())
        qputenv("QT_SCREEN_SCALE_FACTORS", text.toLocal8Bit());
}

QString styleSheetFor(bool studentRole, int localHour)
{
    // Students never run with the main sheet; the day rule is the one the login window refreshes by.
    if (studentRole) {
        const bool day = StyleSheetHelper::isDayHour(localHour);
        return StyleSheetHelper::readSheet(StyleSheetHelper::dayNightSheetPath(day));
    }
    return StyleSheetHelper::readSheet(QStringLiteral(":/qss/main.qss"));
}

void onApplicationQuit(int exitCode)
{
    // Only when it exists: shut-down must not create a client it would then tear down.
    if (MqttImSdk *mqtt = Singleton<MqttImSdk>::existing())
        mqtt->shutDown();
    if (FrozenDetectorMgr *watchdog = Singleton<FrozenDetectorMgr>::existing())
        watchdog->stop();
    ActionLog::instance()->actionNormal(QStringLiteral("app_close"), QStringLiteral("{code:%1}").arg(exitCode));
    if (exitCode == 0)
        EventRecord(200, QStringLiteral("app_quit")).write();
    ActionLog::instance()->close();
    DottingLog::instance()->close();
    qInfo().noquote() << QStringLiteral("<AppRestart> exit applaction exitCode:%1").arg(exitCode);
    LogMgr::instance()->closeLogFile();
}

int run(int argc, char *argv[])
{
    platform::tuneAllocator();
    // No RTM or IM service exists for this platform's builds: both stand-ins answer as unavailable,
    // and every classroom message travels over MQTT.
    rtmstandin::installRtmBackend(nullptr);
    imstandin::installImBackend(nullptr);
    // The services live across the runs of start-up in this process; each run's start order
    // initialises them again.
    std::unique_ptr<ServiceOwner> services;
    for (int reruns = 0;; ++reruns) {
        // While a run is up, a service used before the owner made it is a bug that ends the program.
        singleton::setOnMissing(singleton::OnMissing::Abort);
        const QString firstArg = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
        const qint64 previous = findPreviousInstance();
        if (previous != -1) {
            const bool webLaunch = firstArg.contains(QLatin1String("webLauncher/"));
            const bool restart
                = firstArg.contains(QLatin1String("AppRestart:")) || firstArg.contains(QLatin1String("UpgradeRestart"));
            if (webLaunch) {
                askPreviousInstanceToQuit(previous);
            } else if (!restart) {
                // A start that ends without a word looks like a crash. Before the log opens this
                // goes to the console; in a rerun, to the log.
                qWarning().noquote()
                    << QStringLiteral("this program is already running (pid %1); this start ends").arg(previous);
                return -1;
            }
        }

        QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
        applyScreenScaleFactors(argc, argv);
        QCoreApplication::setAttribute(Qt::AA_UseOpenGLES, true);
        // The web engine of the H5 courseware and web pages needs contexts shared before the application exists.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
        // Every player, sound effects and class videos included, is then made without blocking.
        platform::useSurfaceVideoOutputOnly();

        auto qapp = std::make_unique<QApplication>(argc, argv);
        // The end of a desktop session or a closed terminal quits like a closed last window, so
        // the shut-down below still runs and the sockets go away. Installed before any socket
        // exists; a signal that comes before the event loop runs is handled once it does.
        auto quitSignals = std::make_unique<platform::QuitSignalNotifier>();
        QObject::connect(
            quitSignals.get(), &platform::QuitSignalNotifier::quitRequested, qapp.get(), [](int signalNumber) {
                qInfo("quit on signal %d", signalNumber);
                QCoreApplication::exit(0);
            });
        if (services)
            services->createMissing();
        else
            services = std::make_unique<ServiceOwner>();
        // The sheet goes on before any window exists: set later, it would polish every widget of the
        // login window a second time.
        qapp->setStyleSheet(styleSheetFor(isStudentRole(), StyleSheetHelper::localTime().hour()));
        std::unique_ptr<BaseApplication> app(createApplication(argc, argv));

        LocalCmdServer::instance()->start();
        AsyncMicphoneVolumnKeeper::init();
        WorkThread::instance()->start();

        const int exitCode = qapp->exec();
        // Shut-down releases services while windows may still go; one reached after its release is
        // made again and left to process exit rather than ending a shut-down that saved everything.
        singleton::setOnMissing(singleton::OnMissing::CreateAgain);

        onApplicationQuit(exitCode);
        WorkThread::instance()->stop(3000);
        AsyncMicphoneVolumnKeeper::release();
        LocalCmdServer::instance()->quit();
        InstallerDeployMgr::instance()->stop();
        // Objects that own sockets and timers of this application go before it does; a rerun
        // makes them anew.
        Singleton<LocalCmdServer>::destroy();
        // The engine group releases its vendor engine synchronously, before the application goes.
        Singleton<SDKProxy>::destroy();

        const ExitDecision decision = decideExit(exitCode, AppRestart::instance()->curClassId());
        const bool lastRun = decision.finish || !rerunAllowed(reruns);
        app.reset();
        // The last run deletes every service while the application still exists.
        if (lastRun)
            services.reset();
        // Up to here a signal finds the shut-down already running; a second one ends it at once.
        quitSignals.reset();
        qapp.reset();
        // Nothing this program started outlives it: a web engine helper left by a page that was still
        // open, a tool that never ended. Programs started detached are not among them.
        if (lastRun)
            ChildProcesses::endAll(kChildProcessGraceMs);
        startLauncherFor(exitCode, decision);
        if (decision.finish)
            return decision.returnCode;
        if (lastRun) {
            qCritical() << "start-up rerun limit reached, exit code" << exitCode;
            return exitCode;
        }
    }
}

} // namespace AppMain
