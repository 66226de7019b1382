// Test helper: sets up crash handling as the program does, then crashes in the way it is told.
#include "core/ConfigFile.h"
#include "core/MiniDumpMgr.h"
#include "core/SignalQueueMgr.h"
#include "core/Singleton.h"

#include <QCoreApplication>
#include <QTemporaryFile>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The faults below are the point of this helper: the undefined-behaviour checks of a sanitizer build
// would report them and abort before the signal they are meant to raise.
__attribute__((no_sanitize("undefined"))) void writeThroughNull()
{
    *static_cast<volatile int *>(nullptr) = 1;
}

void readPastEndOfMappedFile()
{
    QTemporaryFile file;
    if (!file.open())
        std::exit(4);
    // A mapping longer than its (empty) file: touching it is a bus error.
    void *page = ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, file.handle(), 0);
    if (page == MAP_FAILED)
        std::exit(4);
    file.remove();
    volatile char c = *static_cast<volatile char *>(page);
    (void)c;
}

__attribute__((no_sanitize("undefined"))) void divideByZero()
{
    // Both operands unknown to the compiler, so that a real division instruction runs.
    volatile int dividend = 1;
    volatile int zero = 0;
    volatile int result = dividend / zero;
    (void)result;
}

volatile int s_depthLimit = 1 << 30;

__attribute__((noinline)) int recurse(int depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth >= s_depthLimit)
        return frame[0];
    return recurse(depth + 1) + frame[0];
}

} // namespace

int main(int argc, char *argv[])
{
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(builtin);
    // No start order here: the services the crash path uses are made on first use.
    singleton::setOnMissing(singleton::OnMissing::CreateAgain);
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: crash_child <application name> <how> [<possible id given at login>]\n");
        return 2;
    }
    // The test's data root, hence its log folder.
    QCoreApplication::setApplicationName(QString::fromLocal8Bit(argv[1]));
    // No core files from the test runs.
    const rlimit noCore {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);

    MiniDumpMgr::instance()->init();
    if (argc > 3) {
        ConfigFile::setPossibleId(QString::fromLocal8Bit(argv[3]));
        SignalQueueMgr::instance()->signalOnLoginOk();
    }

    const char *how = argv[2];
    if (!std::strcmp(how, "segv"))
        writeThroughNull();
    else if (!std::strcmp(how, "bus"))
        readPastEndOfMappedFile();
    else if (!std::strcmp(how, "ill"))
        __builtin_trap();
    else if (!std::strcmp(how, "fpe"))
        divideByZero();
    else if (!std::strcmp(how, "abort"))
        std::abort();
    else if (!std::strcmp(how, "thread"))
        std::thread(writeThroughNull).join();
    else if (!std::strcmp(how, "overflow"))
        return recurse(0);
    return 3;
}
