// The launcher program: finds its install root, chooses the version and starts its pelto with the
// caller's arguments.
#pragma once

#include <string>
#include <vector>

namespace kestrane {

// How long the launcher waits for the started program before it ends.
constexpr int kChildWaitMs = 3000;

// The launcher's own folder (from /proc/self/exe), empty when it cannot be found.
std::string ownFolder();
// The own folder joined with a relative path; empty with "get app path error" on standard output
// when the own folder cannot be found.
std::string appPath(const std::string &relativePath);
// folder/name followed by the platform's program suffix (none here).
std::string exePath(const std::string &folder, const std::string &name);
// Starts program with the arguments element by element (no shell) and waits for it at most
// waitMs. Returns 0 when it started, else the errno of the failure.
int launchProgram(const std::string &programPath, const std::vector<std::string> &arguments, int waitMs = kChildWaitMs);
// The whole program: always 0.
int runLauncher(const std::string &rootDir, const std::vector<std::string> &arguments);

} // namespace kestrane
