/*
 * Reads the config, lets resolveVersion settle on a version folder, spawns the program in it and
 * stays a short while to reap it. An empty root skips both config steps, so the target stays empty
 * and ends in the same report as a root without a deployed version. Failures show only as text on
 * the standard streams, since the return value does not carry them.
 */
#include "launcher/Launcher.h"

#include "launcher/LaunchConfig.h"
#include "launcher/VersionChoice.h"

#include <cerrno>
#include <ctime>
#include <iostream>

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace kestrane {

namespace {

const char *const kProgramName = "pelto";
const char *const kCorruptText = "the application is corrupt, please uninstall completely and reinstall";
// The second report keeps its own wording, two blanks included, so the two failures stay apart.
const char *const kCorruptText2 = "the application is corrupt, please  uninstall completely and reinstall";

// The monotonic clock keeps a change of the wall clock from stretching or cutting the wait. 5 s
// and 250000000 ns give 5250.
long long monotonicMs()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Reaps the child when it ends within waitMs; its result is not used.
void waitForChild(pid_t pid, int waitMs)
{
    const long long deadline = monotonicMs() + waitMs;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        // 0 means the child still runs and EINTR means ask again; another error, such as no child
        // to wait for, ends the wait.
        if (done == pid || (done < 0 && errno != EINTR))
            return;
        // Checked after waitpid, so even a waitMs of 0 polls once.
        if (monotonicMs() >= deadline)
            return;
        const timespec pause {0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}

} // namespace

std::string ownFolder()
{
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return std::string();
        // readlink adds no terminator and cuts a long path silently, so a completely filled buffer
        // may hold a cut path: 256 bytes in a buffer of 256 lead to another try with 512.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(length));
            break;
        }
        buffer.resize(buffer.size() * 2); // no fixed path limit
    }
    const std::size_t slash = buffer.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    // For "/launcher" the slash is at 0 and substr would give an empty text, which callers take as
    // failure.
    return slash == 0 ? std::string("/") : buffer.substr(0, slash);
}

std::string appPath(const std::string &relativePath)
{
    const std::string folder = ownFolder();
    if (folder.empty()) {
        std::cout << "get app path error" << std::endl;
        return std::string();
    }
    if (relativePath.empty())
        return folder;
    return folder == "/" ? folder + relativePath : folder + "/" + relativePath;
}

std::string exePath(const std::string &folder, const std::string &name)
{
    return folder + "/" + name;
}

int launchProgram(const std::string &programPath, const std::vector<std::string> &arguments, int waitMs)
{
    // The pointers borrow from programPath and arguments, which outlive the spawn; the list must
    // end with a null pointer.
    std::vector<char *> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char *>(programPath.c_str()));
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, programPath.c_str(), nullptr, nullptr, argv.data(), environ);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (error != 0)
        return error;
    waitForChild(pid, waitMs);
    return 0;
}

int runLauncher(const std::string &rootDir, const std::vector<std::string> &arguments)
{
    LaunchConfig config;
    if (!rootDir.empty()) {
        readLaunchConfig(rootDir, config);
        resolveVersion(rootDir, config);
    } else {
        std::cout << "get app path error" << std::endl;
    }
    if (config.target.empty()) {
        std::cerr << "Error: " << kCorruptText << std::endl;
        return 0;
    }
    const int error = launchProgram(exePath(config.resolvedPath, kProgramName), arguments);
    if (error != 0) {
        std::cout << "ErrCode:" << error << std::endl;
        std::cerr << "Error2: " << kCorruptText2 << std::endl;
    }
    return 0;
}

} // namespace kestrane
