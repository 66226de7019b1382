#include "app/WebEngineLoader.h"

#include "whiteboard/AnimationCoursewareView.h"
#include "widgets/WebWindowHooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QtDebug>

namespace {

// The plugin's entry: installs its openers and page factory in place of the loaders.
using InstallFunction = void (*)();
constexpr const char *kInstallSymbol = "peltoWebEngineInstall";
using ClearFunction = void (*)();
constexpr const char *kClearCacheSymbol = "peltoWebEngineClearHttpCache";

struct LoaderState
{
    QString dir;
    bool attempted = false;
    bool loaded = false;
    ClearFunction clearCache = nullptr;
    bool hooksInstalled = false;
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
    state() = LoaderState {dir, false, false};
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
