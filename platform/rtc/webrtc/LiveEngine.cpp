/*
 * Finds the factory that makes live engines, loading the plugin that registers it on first need.
 * createLiveEngine() loads the library, whose code calls back into registerLiveEngineFactory()
 * before load() returns, and then calls the factory found in the shared state.
 */
#include "platform/rtc/webrtc/LiveEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <mutex>

namespace liveRtc {

namespace {

struct FactoryState
{
    // Recursive: loading the plugin registers its factory on this thread while the lock is held.
    std::recursive_mutex mutex;
    LiveEngineFactory factory = nullptr;
    bool loadTried = false;
    std::string loadError;
    std::string dir; // empty: the program's folder
};

FactoryState &state()
{
    // Built on first use, so a factory can register during static initialisation, whatever the
    // order.
    static FactoryState s;
    return s;
}

} // namespace

bool registerLiveEngineFactory(LiveEngineFactory factory)
{
    FactoryState &s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    s.factory = factory;
    return true;
}

void setLiveMediaPluginDirForTesting(const std::string &dir)
{
    FactoryState &s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    s.dir = dir;
    // Allows one more load attempt, but a factory already registered stays in use and the new
    // folder is then not looked at.
    s.loadTried = false;
    s.loadError.clear();
}

std::unique_ptr<LiveEngine> createLiveEngine(
    LiveBridgeTarget &target, const LiveMediaConfig &config, std::string *error)
{
    FactoryState &s = state();
    LiveEngineFactory factory = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(s.mutex);
        if (s.factory == nullptr && !s.loadTried) {
            // Set before the attempt, so later calls after a failure skip the load and return the
            // stored reason.
            s.loadTried = true;
            const QString dir = s.dir.empty() ? QCoreApplication::applicationDirPath() : QString::fromStdString(s.dir);
            const QString path = QDir(dir).filePath(QLatin1String(kLiveMediaPlugin));
            // Never unloaded: its engines and threads live on in the program.
            QLibrary library(path);
            if (!library.load())
                s.loadError = library.errorString().toStdString();
            else if (s.factory == nullptr)
                s.loadError = path.toStdString() + " registered no live engine";
        }
        factory = s.factory;
        if (factory == nullptr && error != nullptr)
            *error = s.loadError;
    }
    // Called after the lock is released, so building an engine does not block other callers.
    return factory != nullptr ? factory(target, config) : nullptr;
}

} // namespace liveRtc
