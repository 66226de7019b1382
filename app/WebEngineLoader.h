// Loads the web engine's windows and courseware pages from their plugin beside the program the first
// time one is opened, or readies it while the program is idle after sign-in, so neither start-up nor the
// first page pays for the web engine.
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
    // Readies the engine before the first page, each part once the user has left the program alone for a
    // moment: maps the plugin on a worker thread (the GUI goes on), then on the GUI thread installs it and
    // makes the engine's profile and helper processes, which the first page would otherwise wait for with
    // the window frozen. Once per process; nothing once the plugin was loaded or tried. A page opened
    // meanwhile loads the plugin as before.
    static void warmUp();
    // Warms up each time a user signs in, where the hooks are installed: the student's home page offers
    // web pages and her classes H5 courseware.
    static void warmUpAfterSignIn();
    // Whether a warm-up made the engine ready.
    static bool isWarm();
    // Empties the web pages' HTTP cache (the settings panel's "Clear"); loads the plugin when needed,
    // since a cache of an earlier run lies on disk although no page was opened in this one.
    static void clearHttpCache();

    // The folder searched, by default the program's own.
    static QString pluginDir();
    static void setPluginDirForTesting(const QString &dir);
};
