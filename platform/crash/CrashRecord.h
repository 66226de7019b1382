// The text records that a crash or a freeze leaves in the log folder, and reading them back.
#pragma once

#include "platform/crash/FatalSignalHandler.h"

#include <QString>

#include <optional>

namespace platform::crash {

// What the next start needs from a crash record.
struct CrashRecordHeader
{
    bool isReported = false;
    int signal = 0; // 0 when the record does not say
};

struct FreezeInfo
{
    long pid = 0;
    long writerTid = 0;
    std::int64_t time = 0;
    long guiTid = 0;
    void *const *guiFrames = nullptr; // none when the GUI thread did not answer
    int guiFrameCount = 0;
    void *const *writerFrames = nullptr;
    int writerFrameCount = 0;
};

class CrashRecord
{
public:
    // Writes the record of a crash: signal, fault address, threads and the crashing thread's call
    // stack, marked as not yet reported. Async-signal-safe.
    static void writeCrash(int fd, const CrashInfo &info);
    // Writes the record of a freeze with the call stacks of the GUI thread and of the writer.
    static void writeFreeze(int fd, const FreezeInfo &info);

    // The header of a crash record; nothing when the file is not one (or cannot be read).
    static std::optional<CrashRecordHeader> readHeader(const QString &path);
    // Marks a crash record as reported, in place; false when that failed.
    static bool markReported(const QString &path);
};

} // namespace platform::crash
