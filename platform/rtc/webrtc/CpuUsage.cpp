/*
 * Measures processor use as the difference between two readings: sampleCpu takes a new one and
 * compares it with the one kept from the previous call. The process's own time comes from
 * getrusage, the machine's from the counters in /proc/stat. The kept reading is shared under a
 * mutex, so a result covers the time since any caller last asked.
 */
#include "platform/rtc/webrtc/CpuUsage.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include <sys/resource.h>

namespace liveRtc {

namespace {

struct Sample
{
    double processSeconds = 0;
    double wallSeconds = 0;
    unsigned long long busy = 0;
    unsigned long long all = 0;
};

Sample take()
{
    Sample sample;
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    sample.processSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    sample.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (std::FILE *file = std::fopen("/proc/stat", "r")) {
        unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0;
        if (std::fscanf(
                file, "cpu %llu %llu %llu %llu %llu %llu %llu", &user, &nice, &system, &idle, &iowait, &irq, &softirq)
            == 7) {
            sample.busy = user + nice + system + irq + softirq;
            sample.all = sample.busy + idle + iowait;
        }
        std::fclose(file);
    }
    return sample;
}

} // namespace

CpuShares sampleCpu()
{
    static std::mutex mutex;
    static Sample last = take();
    std::lock_guard<std::mutex> guard(mutex);
    const Sample now = take();
    CpuShares shares;
    const double wall = now.wallSeconds - last.wallSeconds;
    // hardware_concurrency may return 0 when the number is unknown, and the share is divided by
    // it. On 4 cores, 2 s of process time within 1 s give 50 %.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    if (wall > 0)
        shares.processPercent = 100.0 * (now.processSeconds - last.processSeconds) / wall / cores;
    if (now.all > last.all)
        shares.totalPercent = 100.0 * double(now.busy - last.busy) / double(now.all - last.all);
    last = now;
    return shares;
}

} // namespace liveRtc
