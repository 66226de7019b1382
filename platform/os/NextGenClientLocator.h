// Finds and starts the installed next-generation client, whose installer records its folder in the
// user's settings (the registry on Windows; on Linux the native INI file in the user's configuration).
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class NextGenClientLocator
{
public:
    // Where the installer writes: the settings scope and the value naming the chosen folder.
    static const char kSettingsScope[];
    static const char kFolderValue[];
    static const char kProgramTail[];
    static const char kProgramName[];

    // Starts a program detached with its arguments; true when it started.
    using Starter = std::function<bool(const QString &program, const QStringList &arguments)>;

    // The recorded folder; empty when the installer left none.
    static QString installFolder();
    // The folder, then "/PELTO_ENGLISH/PELTO_ENGLISH.EXE", every backslash turned into a slash.
    static QString programPath(const QString &folder);
    // A regular file whose name, links resolved, is still the client's program name.
    static bool isClientProgram(const QString &path);
    // Starts the program detached, its own path as the single argument, so it outlives this program.
    static bool start(const QString &path);

    // Tests: replaces the detached start; an empty starter restores it.
    static void setStarter(Starter starter);
};
