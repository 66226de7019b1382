#include "app/WebEngineLoader.h"

#include "core/FrozenDetectorMgr.h"
#include "core/SignalQueueMgr.h"
#include "whiteboard/AnimationCoursewareView.h"
#include "widgets/WebWindowHooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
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
    bool engineStarted = false;
    // A login request is out and its sign-in has not come: nothing of the warm-up runs then.
    bool loginOut = false;
    bool signedIn = false;
    bool viewQueued = false;
    bool warm = false;
    // The plugin mapped on a worker thread, begun at a quiet moment.
    QFuture<bool> mapping;
    bool mappingStarted = false;
    // The engine's start waiting for the user to leave the program alone; deleting it calls that off.
    QPointer<QObject> pendingStart;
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
    delete state().pendingStart;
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

// How long the user must leave the program alone before a step of the warm-up. The plugin's mapping runs on a
// worker, but it holds the loader's lock, which the GUI thread's own plugin loads would wait for: at the login
// window it waits for the window's first moments to pass. The engine's start holds the GUI thread: it waits
// until she has neither pressed anything nor moved the mouse for a while (she moves it to 登录 before she
// clicks it). At the home window everything first waits for a moment alone after the sign-in.
constexpr int kQuietBeforeMapMs = 500;
constexpr int kQuietBeforeStartMs = 1500;
constexpr int kQuietAtHomeMs = 1500;
constexpr int kQuietBeforeViewMs = 1500;
// The least wait before a step, so that it runs in a turn of its own: a zero delay would be a posted event,
// handed out in the same pass as those already queued (a login answer among them), with no paint or input
// between.
constexpr int kOwnTurnMs = 10;

bool isPress(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        return true;
    default:
        return false;
    }
}

// The time since the user last pressed a key, a button or the wheel anywhere in the program, and since she
// last did that or moved the mouse over it; before her first, since the watch was made (with the first wait).
class InputWatch final : public QObject
{
public:
    static InputWatch *instance()
    {
        static QPointer<InputWatch> watch;
        if (!watch)
            watch = new InputWatch;
        return watch;
    }
    qint64 msSincePress() const { return m_sincePress.elapsed(); }
    qint64 msSinceInput() const { return qMin(m_sincePress.elapsed(), m_sinceMove.elapsed()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (isPress(event->type()))
            m_sincePress.start();
        else if (event->type() == QEvent::MouseMove)
            m_sinceMove.start();
        return QObject::eventFilter(watched, event);
    }

private:
    InputWatch()
        : QObject(QCoreApplication::instance())
    {
        m_sincePress.start();
        m_sinceMove.start();
        QCoreApplication::instance()->installEventFilter(this);
    }

    QElapsedTimer m_sincePress;
    QElapsedTimer m_sinceMove;
};

// Runs a step once the user has left the program alone for quietMs. Deleting it (or its owner) calls the step
// off.
class QuietMoment final : public QObject
{
public:
    enum class Count
    {
        // From the moment's making and her last press: for the short steps and the worker's mapping.
        FromNowAndPress,
        // From her last press or mouse move: for the engine's start, which holds the GUI thread long.
        FromInput,
    };

    QuietMoment(QObject *owner, int quietMs, Count count, std::function<void()> step)
        : QObject(owner)
        , m_quietMs(quietMs)
        , m_count(count)
        , m_step(std::move(step))
    {
        m_made.start();
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &QuietMoment::check);
        wait();
    }

private:
    qint64 quietFor() const
    {
        const InputWatch *watch = InputWatch::instance();
        return m_count == Count::FromInput ? watch->msSinceInput() : qMin(watch->msSincePress(), m_made.elapsed());
    }
    void wait() { m_timer.start(int(qMax<qint64>(kOwnTurnMs, m_quietMs - quietFor()))); }
    void check()
    {
        if (quietFor() < m_quietMs) {
            wait();
            return;
        }
        const std::function<void()> step = std::move(m_step);
        deleteLater();
        step();
    }

    const int m_quietMs;
    const Count m_count;
    QElapsedTimer m_made;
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
    new QuietMoment(
        QCoreApplication::instance(), kQuietBeforeViewMs, QuietMoment::Count::FromNowAndPress, &drawOffScreen);
}

void startEngineNow()
{
    LoaderState &s = state();
    // A login request went out meanwhile: its sign-in starts the wait again at the home window.
    if (s.engineStarted || s.loginOut)
        return;
    if (!startEngine())
        return;
    s.engineStarted = true;
    queueOffScreenView();
}

// The engine readied while the user leaves the program alone: once she has pressed nothing for quietMs (from
// now), the plugin is mapped on a worker; once that is done and she has neither pressed anything nor moved the
// mouse for a while, the engine starts in a turn of its own. Nothing when a page's window loaded the plugin
// already.
void startWhenQuiet(int quietMs)
{
    LoaderState &s = state();
    if (s.engineStarted || s.attempted || s.pendingStart)
        return;
    auto *pending = new QObject(QCoreApplication::instance());
    s.pendingStart = pending;
    new QuietMoment(pending, quietMs, QuietMoment::Count::FromNowAndPress, [pending] {
        mapInBackground();
        auto *mapped = new QFutureWatcher<bool>(pending);
        QObject::connect(mapped, &QFutureWatcher<bool>::finished, pending, [pending] {
            new QuietMoment(pending, kQuietBeforeStartMs, QuietMoment::Count::FromInput, [pending] {
                pending->deleteLater();
                startEngineNow();
            });
        });
        mapped->setFuture(state().mapping);
    });
}

// The login request is out: the user waits for her home window, the GUI thread must stay hers.
void onLoginStarted()
{
    LoaderState &s = state();
    s.loginOut = true;
    delete s.pendingStart;
}

void onSignedIn()
{
    LoaderState &s = state();
    s.signedIn = true;
    s.loginOut = false;
    if (s.engineStarted) {
        queueOffScreenView();
        return;
    }
    // A wait begun at the login window (a sign-in without a request) counts again from the home window's showing.
    delete s.pendingStart;
    startWhenQuiet(kQuietAtHomeMs);
}

} // namespace

void WebEngineLoader::warmUpAtSignIn()
{
    // Only where the loaders are in place (the program; not a test without them).
    if (!hooksInstalled())
        return;
    LoaderState &s = state();
    // A rerun of the start order after a restart connects once.
    QObject::disconnect(s.signInStartConnection);
    QObject::disconnect(s.signInConnection);
    s.signInStartConnection = QObject::connect(SignalQueueMgr::instance(), &SignalQueueMgr::signal_on_login_started,
        QCoreApplication::instance(), &onLoginStarted);
    s.signInConnection = QObject::connect(
        SignalQueueMgr::instance(), &SignalQueueMgr::signal_on_login_ok, QCoreApplication::instance(), &onSignedIn);
    startWhenQuiet(kQuietBeforeMapMs);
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
