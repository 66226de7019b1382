#include "core/Singleton.h"

#include <QtGlobal>

#include <cxxabi.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_map>

namespace singleton {

namespace {

// Constant-initialised, so a host's own setting made while statics are initialised (the test
// support's) is never overwritten.
std::atomic<OnMissing> s_onMissing {OnMissing::Abort};
std::atomic<MissObserver> s_observer {nullptr};

} // namespace

void setOnMissing(OnMissing mode)
{
    s_onMissing.store(mode, std::memory_order_release);
}

OnMissing onMissing()
{
    return s_onMissing.load(std::memory_order_acquire);
}

void setMissObserver(MissObserver observer)
{
    s_observer.store(observer, std::memory_order_release);
}

const char *readableTypeName(const char *mangledTypeName)
{
    // Demangled once per type and kept: the names are few and live as long as the process.
    static std::mutex mutex;
    static std::unordered_map<const char *, std::string> names;
    const std::lock_guard<std::mutex> lock(mutex);
    auto it = names.find(mangledTypeName);
    if (it == names.end()) {
        int status = 0;
        char *demangled = abi::__cxa_demangle(mangledTypeName, nullptr, nullptr, &status);
        it = names.emplace(mangledTypeName, status == 0 && demangled ? demangled : mangledTypeName).first;
        std::free(demangled);
    }
    return it->second.c_str();
}

void reportMissing(const char *mangledTypeName)
{
    const char *name = readableTypeName(mangledTypeName);
    if (MissObserver observer = s_observer.load(std::memory_order_acquire))
        observer(name);
    // Running on without the service would run it without its start-up; the record names it.
    if (onMissing() == OnMissing::Abort)
        qFatal("%s::instance() used before the start order created it", name);
}

} // namespace singleton
