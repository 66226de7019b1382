#include "app/WebEngineLoader.h"

#include "core/FrozenDetectorMgr.h"
#include "core/SignalQueueMgr.h"
#include "whiteboard/AnimationCoursewareView.h"
#include "widgets/WebWindowHooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFuture>
#include <QFutureWatcher>
#include <QLibrary>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent>
#include <QtDebug>

#include <functional>

namespace {

// The plugin's entry: installs its openers and page factory in place of the loaders.
using InstallFunction = void (*)();
constexpr const char *kInstallSymbol = "peltoWebEngineInstall";
using ClearFunction = void (*)();
constexpr const char *kClearCacheSymbol = "peltoWebEngineClearHttpCache";
using WarmUpFunction = void (*)();
constexpr const char *kWarmUpSymbol = "peltoWebEngineWarmUp";
using DrawnFunction = void (*)();
using DrawOffScreenFunction = void (*)(DrawnFunction drawn);
constexpr const char *kDrawOffScreenSymbol = "peltoWebEngineDrawOffScreen";

struct LoaderState
{
    QString dir;
    bool attempted = false;
    bool loaded = false;
    ClearFunction clearCache = nullptr;
    WarmUpFunction warmUp = nullptr;
    DrawOffScreenFunction drawOffScreen = nullptr;
    bool hooksInstalled = false;
    bool warmUpStarted = false;
    bool engineStarted = false;
    bool signedIn = false;
    bool viewQueued = false;
    bool warm = false;
    // The plugin mapped on a worker thread while the login window waits, and the quiet moment before it.
    QFuture<bool> mapping;
    bool mappingStarted = false;
    QPointer<QObject> mappingPending;
    QMetaObject::Connection signInStartConnection;
    QMetaObject::Connection signInConnection;
};

LoaderState &state()
{
    static LoaderState s;
    return s;
}

constexpr const char *kFirstPageWork = "the web engine's start with the first page";

} // namespace

QString WebEngineLoader::pluginDir()
{
    return state().dir.isEmpty() ? QCoreApplication::applicationDirPath() : state().dir;
}

void WebEngineLoader::setPluginDirForTesting(const QString &dir)
{
    const bool installed = state().hooksInstalled;
    state() = LoaderState {};
    state().dir = dir;
    state().hooksInstalled = installed;
}

bool WebEngineLoader::isLoaded()
{
    return state().loaded;
}

bool WebEngineLoader::loadOnce()
{
    LoaderState &s = state();
    if (s.attempted)
        return false;
    s.attempted = true;
    // Mapping the engine's libraries here (when no warm-up did it on a worker) takes a while.
    const FrozenDetectorMgr::KnownWork work("the web engine plugin's load");
    // Never unloaded: the windows and pages it made live on in the program.
    QLibrary library(QDir(pluginDir()).filePath(QLatin1String(kPluginName)));
    if (!library.load()) {
        qWarning().noquote() << QStringLiteral("web engine plugin not loaded: %1").arg(library.errorString());
        return false;
    }
    const auto install = reinterpret_cast<InstallFunction>(library.resolve(kInstallSymbol));
    if (install == nullptr) {
        qWarning().noquote() << QStringLiteral("web engine plugin %1 has no installer").arg(library.fileName());
        return false;
    }
    install();
    s.clearCache = reinterpret_cast<ClearFunction>(library.resolve(kClearCacheSymbol));
    s.warmUp = reinterpret_cast<WarmUpFunction>(library.resolve(kWarmUpSymbol));
    s.drawOffScreen = reinterpret_cast<DrawOffScreenFunction>(library.resolve(kDrawOffScreenSymbol));
    s.loaded = true;
    qInfo().noquote() << QStringLiteral("web engine plugin loaded: %1").arg(library.fileName());
    return true;
}

void WebEngineLoader::clearHttpCache()
{
    loadOnce();
    if (state().clearCache != nullptr)
        state().clearCache();
}

namespace {

// How long the user must leave the program alone before the parts of the warm-up that run while she uses
// it: the plugin's mapping at the login window (on a worker, but it holds the loader's lock, which the
// GUI thread's own plugin loads would wait for), and the off-screen view at the home window, whose steps
// come at a moment without input.
constexpr int kQuietBeforeMapMs = 1500;
constexpr int kQuietBeforeViewMs = 1500;
// The engine's start waits this long once its libraries are mapped, so that it runs in a turn of its own.
constexpr int kOwnTurnMs = 10;

// Runs a step once no key, button or wheel has been pressed for a while; each press starts the wait again.
class QuietMoment : public QObject
{
public:
    QuietMoment(int quietMs, std::function<void()> step)
        : QObject(QCoreApplication::instance())
        , m_step(std::move(step))
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(quietMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QCoreApplication::instance()->removeEventFilter(this);
            const std::function<void()> step = std::move(m_step);
            deleteLater();
            step();
        });
        QCoreApplication::instance()->installEventFilter(this);
        m_timer.start();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
            m_timer.start();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTimer m_timer;
    std::function<void()> m_step;
};

// Mapping and relocating the engine's libraries is most of the plugin's load and needs no GUI thread; the
// loader's own load then finds them in place. A load that fails here fails again there, which reports it.
void mapInBackground()
{
    LoaderState &s = state();
    if (s.attempted || s.mappingStarted)
        return;
    const QString path = QDir(WebEngineLoader::pluginDir()).filePath(QLatin1String(WebEngineLoader::kPluginName));
    s.mappingStarted = true;
    s.mapping = QtConcurrent::run([path] {
        QLibrary library(path);
        return library.load();
    });
}

void offScreenViewDrawn()
{
    state().warm = true;
    qInfo("web engine warmed up");
}

// The first view of a run sets up the scene graph and its shaders; one drawn off screen, in steps of their own,
// spares the first page that.
void drawOffScreen()
{
    LoaderState &s = state();
    if (s.drawOffScreen == nullptr)
        offScreenViewDrawn();
    else
        s.drawOffScreen(&offScreenViewDrawn);
}

// The engine's start: the plugin installed, then the engine's profile made, which starts its helper
// processes and waits for them. That wait cannot leave the GUI thread or be cut into steps.
bool startEngine()
{
    LoaderState &s = state();
    const FrozenDetectorMgr::KnownWork work("the web engine's start");
    // The map begun on a worker is done by now; a page opened meanwhile may have mapped it here.
    if (s.mappingStarted)
        s.mapping.waitForFinished();
    // Nothing more when the load failed: loadOnce warned, and the first page gets no window, as without
    // a warm-up.
    WebEngineLoader::loadOnce();
    if (!s.loaded || s.warmUp == nullptr)
        return false;
    s.warmUp();
    return true;
}

// The view drawn off screen once the engine runs and the user is signed in: its steps come while she leaves
// the home window alone.
void queueOffScreenView()
{
    LoaderState &s = state();
    if (!s.engineStarted || !s.signedIn || s.viewQueued)
        return;
    s.viewQueued = true;
    new QuietMoment(kQuietBeforeViewMs, &drawOffScreen);
}

void onSignedIn()
{
    state().signedIn = true;
    WebEngineLoader::warmUp();
    queueOffScreenView();
}

} // namespace

void WebEngineLoader::warmUp()
{
    LoaderState &s = state();
    if (s.warmUpStarted || s.attempted)
        return;
    s.warmUpStarted = true;
    delete s.mappingPending;
    // The libraries are mapped on a worker (begun now unless the login window's quiet moment began it), and
    // the engine starts in a turn of its own once they are: neither the click nor the sign-in's own turn,
    // which makes the home window, holds it too.
    mapInBackground();
    auto *mapped = new QFutureWatcher<bool>(QCoreApplication::instance());
    QObject::connect(mapped, &QFutureWatcher<bool>::finished, mapped, [mapped] {
        mapped->deleteLater();
        // A timer, not a zero delay: that would be a posted event, handed out in the same pass as those already
        // queued (the login's answer among them), with no paint or input between.
        QTimer::singleShot(kOwnTurnMs, QCoreApplication::instance(), [] {
            if (!startEngine())
                return;
            state().engineStarted = true;
            queueOffScreenView();
        });
    });
    mapped->setFuture(s.mapping);
}

void WebEngineLoader::warmUpAtSignIn()
{
    // Only where the loaders are in place (the program; not a test without them).
    if (!hooksInstalled())
        return;
    LoaderState &s = state();
    // A rerun of the start order after a restart connects once. The engine starts while the login request is
    // out, or after the sign-in when there was none (a sign-in kept over a restart answers at once).
    QObject::disconnect(s.signInStartConnection);
    QObject::disconnect(s.signInConnection);
    s.signInStartConnection = QObject::connect(SignalQueueMgr::instance(), &SignalQueueMgr::signal_on_login_started,
        QCoreApplication::instance(), &WebEngineLoader::warmUp);
    s.signInConnection = QObject::connect(
        SignalQueueMgr::instance(), &SignalQueueMgr::signal_on_login_ok, QCoreApplication::instance(), &onSignedIn);
    if (s.warmUpStarted || s.attempted || s.mappingStarted || s.mappingPending)
        return;
    s.mappingPending = new QuietMoment(kQuietBeforeMapMs, &mapInBackground);
}

bool WebEngineLoader::isWarm()
{
    return state().warm;
}

bool WebEngineLoader::hooksInstalled()
{
    return state().hooksInstalled;
}

void WebEngineLoader::installHooks()
{
    // The settings panel's cache clearing comes to the main windows with their hooks.
    state().hooksInstalled = true;
    // Each loader hands the call on to what the plugin installed; after a failed load they return
    // null, which the callers already take as "no window".
    // The first page without a warm-up starts the engine itself, which the freeze watchdog is told of.
    WebWindowHooks::setContentOpener([](MinorTypeEnum type, const QString &title, const QString &url,
                                         const WebWindowHooks::ContentClosed &onClosed) -> QWidget * {
        const FrozenDetectorMgr::KnownWork work(kFirstPageWork);
        return loadOnce() ? WebWindowHooks::openContentPage(type, title, url, onClosed) : nullptr;
    });
    WebWindowHooks::setPageOpener([](const QString &classId, const QString &title, const QString &url,
                                      const WebWindowHooks::PageClosed &onClosed) -> QWidget * {
        const FrozenDetectorMgr::KnownWork work(kFirstPageWork);
        return loadOnce() ? WebWindowHooks::openClassPage(classId, title, url, onClosed) : nullptr;
    });
    WebWindowHooks::setMediaPageOpener([](const QString &classId, const QString &title, const QString &url,
                                           const WebWindowHooks::PageClosed &onClosed) -> QWidget * {
        const FrozenDetectorMgr::KnownWork work(kFirstPageWork);
        return loadOnce() ? WebWindowHooks::openMediaClassPage(classId, title, url, onClosed) : nullptr;
    });
    AnimationCoursewareView::setWebPageFactory([](QWidget *view) -> AnimationWebPage * {
        const FrozenDetectorMgr::KnownWork work(kFirstPageWork);
        return loadOnce() ? AnimationCoursewareView::makeWebPage(view) : nullptr;
    });
}
