// Loads the web engine's windows and courseware pages from their plugin beside the program the first
// time one is opened, or readies it while a student leaves her login or home window alone, so neither
// start-up, her sign-in nor the first page pays for the web engine.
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
    // The student's start order, before her login window shows: her home page offers web pages and her
    // classes H5 courseware. Readies the engine at moments when no one waits for the program: once her login
    // window's first moments passed without a press, the plugin is mapped on a worker, and once that is done
    // and she has neither pressed anything nor moved the mouse for a while, the engine starts (its profile and
    // helper processes), in a turn of its own. That start holds the GUI thread for a while and cannot be split
    // or moved off it, so it never runs while a login request is out: when she signs in before it ran, it
    // waits for a moment alone at the home window.
    // Once she is signed in and leaves the home window alone, a view drawn off screen in short steps sets up
    // what the first page would otherwise freeze its window for. Once per process; nothing once the plugin
    // was loaded or tried. The freeze watchdog is told of the engine's start.
    static void warmUpAtSignIn();
    // Whether a warm-up made the engine ready, its off-screen view drawn.
    static bool isWarm();
    // Empties the web pages' HTTP cache (the settings panel's "Clear"); loads the plugin when needed,
    // since a cache of an earlier run lies on disk although no page was opened in this one.
    static void clearHttpCache();

    // The folder searched, by default the program's own.
    static QString pluginDir();
    static void setPluginDirForTesting(const QString &dir);
};
