// Loads the web engine's windows and courseware pages from their plugin beside the program the first
// time one is opened, so start-up does not pay for the web engine.
#pragma once

#include <QString>

class WebEngineLoader
{
public:
    // The file base name, without the platform's prefix and suffix.
    static constexpr const char *kPluginName = "pelto_webengine";

    // Puts loaders behind the web window hooks and the courseware page factory; the first use loads
    // the plugin, which installs the real ones, and is then served by them.
    static void installHooks();
    // Whether installHooks ran in this process.
    static bool hooksInstalled();
    // Loads the plugin and runs its installer; true only on the call that did. A failed load is not
    // retried: the windows it would open stay unavailable, with a warning.
    static bool loadOnce();
    static bool isLoaded();
    // Empties the web pages' HTTP cache (the settings panel's "Clear"); loads the plugin when needed,
    // since a cache of an earlier run lies on disk although no page was opened in this one.
    static void clearHttpCache();

    // The folder searched, by default the program's own.
    static QString pluginDir();
    static void setPluginDirForTesting(const QString &dir);
};
