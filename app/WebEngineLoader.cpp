#include "app/WebEngineLoader.h"

#include "core/SignalQueueMgr.h"
#include "whiteboard/AnimationCoursewareView.h"
#include "widgets/WebWindowHooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFutureWatcher>
#include <QLibrary>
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

struct LoaderState
{
    QString dir;
    bool attempted = false;
    bool loaded = false;
    ClearFunction clearCache = nullptr;
    WarmUpFunction warmUp = nullptr;
    bool hooksInstalled = false;
    bool warmUpStarted = false;
    bool warm = false;
};

LoaderState &state()
{
    static LoaderState s;
    return s;
}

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

// How long the user must leave the program alone before each part of the warm-up: the home page is built
// and filled meanwhile, and the GUI thread's part comes at a moment without input.
constexpr int kQuietBeforeLoadMs = 1500;
constexpr int kQuietBeforeEngineMs = 500;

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

// The GUI thread's part: installs the plugin and makes the engine.
void startEngine()
{
    LoaderState &s = state();
    // A page opened meanwhile has made the engine already.
    const bool madeByPage = s.loaded;
    // Nothing more when the load failed: loadOnce warned, and the first page gets no window, as without
    // a warm-up.
    WebEngineLoader::loadOnce();
    if (!s.loaded || s.warmUp == nullptr || s.warm)
        return;
    if (!madeByPage)
        s.warmUp();
    s.warm = true;
    qInfo("web engine warmed up%s", madeByPage ? " by a page" : "");
}

// Mapping and relocating the engine's libraries is most of the plugin's load and needs no GUI thread; the
// loader's own load then finds them in place. A load that fails here fails again there, which reports it.
void loadInBackground()
{
    const QString path = QDir(WebEngineLoader::pluginDir()).filePath(QLatin1String(WebEngineLoader::kPluginName));
    auto *watcher = new QFutureWatcher<bool>(QCoreApplication::instance());
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher] {
        watcher->deleteLater();
        new QuietMoment(kQuietBeforeEngineMs, &startEngine);
    });
    watcher->setFuture(QtConcurrent::run([path] {
        QLibrary library(path);
        return library.load();
    }));
}

} // namespace

void WebEngineLoader::warmUp()
{
    LoaderState &s = state();
    if (s.warmUpStarted || s.attempted)
        return;
    s.warmUpStarted = true;
    new QuietMoment(kQuietBeforeLoadMs, &loadInBackground);
}

void WebEngineLoader::warmUpAfterSignIn()
{
    // Only where the loaders are in place (the program; not a test without them).
    if (!hooksInstalled())
        return;
    QObject::connect(SignalQueueMgr::instance(), &SignalQueueMgr::signal_on_login_ok, QCoreApplication::instance(),
        &WebEngineLoader::warmUp);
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
    WebWindowHooks::setContentOpener([](MinorTypeEnum type, const QString &title, const QString &url,
                                         const WebWindowHooks::ContentClosed &onClosed) -> QWidget * {
        return loadOnce() ? WebWindowHooks::openContentPage(type, title, url, onClosed) : nullptr;
    });
    WebWindowHooks::setPageOpener([](const QString &classId, const QString &title, const QString &url,
                                      const WebWindowHooks::PageClosed &onClosed) -> QWidget * {
        return loadOnce() ? WebWindowHooks::openClassPage(classId, title, url, onClosed) : nullptr;
    });
    WebWindowHooks::setMediaPageOpener([](const QString &classId, const QString &title, const QString &url,
                                           const WebWindowHooks::PageClosed &onClosed) -> QWidget * {
        return loadOnce() ? WebWindowHooks::openMediaClassPage(classId, title, url, onClosed) : nullptr;
    });
    AnimationCoursewareView::setWebPageFactory([](QWidget *view) -> AnimationWebPage * {
        return loadOnce() ? AnimationCoursewareView::makeWebPage(view) : nullptr;
    });
}
