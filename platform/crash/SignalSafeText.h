// Text built in a fixed buffer, and other helpers that are safe to call inside a signal handler.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::crash {

// No allocation, no locks, no locale: usable from a fatal-signal handler. Text that does not fit is
// cut off and marks the text as overflowed.
class SignalSafeText
{
public:
    static constexpr std::size_t kCapacity = 4096;

    SignalSafeText &append(const char *text);
    SignalSafeText &append(const char *text, std::size_t length);
    SignalSafeText &append(char c);
    SignalSafeText &appendDecimal(std::int64_t value);
    // Zero-padded to at least minWidth digits.
    SignalSafeText &appendUnsigned(std::uint64_t value, int minWidth = 0);
    // "0x" and 16 hexadecimal digits.
    SignalSafeText &appendHex(std::uint64_t value);

    // Always NUL-terminated.
    const char *data() const { return m_buffer; }
    std::size_t size() const { return m_size; }
    bool isOverflowed() const { return m_overflowed; }
    void clear();
    bool writeTo(int fd) const;

private:
    char m_buffer[kCapacity + 1] = {};
    std::size_t m_size = 0;
    bool m_overflowed = false;
};

// write(2) until everything is written; false on an error.
bool writeAll(int fd, const char *data, std::size_t length);
// The text and a line break on the standard error stream, where debugger-style output goes.
void writeDebugOutput(const char *text);
// The kernel's id of the calling thread.
long currentThreadId();
// Seconds since the epoch from the real-time clock.
std::int64_t currentEpochSeconds();

struct CivilTime
{
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The calendar date and time of a second count, for a clock offsetSecs ahead of UTC. Pure arithmetic,
// so it can stand in for localtime_r, which takes a lock.
CivilTime civilTime(std::int64_t secsSinceEpoch, std::int64_t offsetSecs);

} // namespace platform::crash
