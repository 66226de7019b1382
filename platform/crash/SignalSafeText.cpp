/*
 * Builds text in a fixed member buffer and sends it out with plain write calls. The character and
 * number appenders format into small stack arrays and end in the append that takes a length, which
 * alone enforces the capacity and sets the terminator behind new text. The free functions at the
 * end supply the thread id, the time and the calendar fields that a record may need.
 */
#include "platform/crash/SignalSafeText.h"

#include <cerrno>
#include <cstring>

#include <time.h>
#include <unistd.h>

namespace platform::crash {

SignalSafeText &SignalSafeText::append(const char *text)
{
    return text ? append(text, std::strlen(text)) : *this;
}

SignalSafeText &SignalSafeText::append(const char *text, std::size_t length)
{
    // m_size stays within kCapacity, so the subtraction cannot wrap, and the buffer's extra byte
    // holds the terminator when the text is full. With 4090 bytes held, 10 more are cut to 6.
    const std::size_t room = kCapacity - m_size;
    if (length > room) {
        length = room;
        m_overflowed = true;
    }
    std::memcpy(m_buffer + m_size, text, length);
    m_size += length;
    m_buffer[m_size] = '\0';
    return *this;
}

SignalSafeText &SignalSafeText::append(char c)
{
    return append(&c, 1);
}

SignalSafeText &SignalSafeText::appendDecimal(std::int64_t value)
{
    if (value < 0) {
        append('-');
        // Negate in unsigned arithmetic so that the smallest value does not overflow.
        return appendUnsigned(0 - static_cast<std::uint64_t>(value));
    }
    return appendUnsigned(static_cast<std::uint64_t>(value));
}

SignalSafeText &SignalSafeText::appendUnsigned(std::uint64_t value, int minWidth)
{
    // Digits come out lowest first and are reversed below. A 64-bit value has at most 20 of them,
    // so 24 is enough; a larger minWidth is capped there. For 7 with minWidth 2, digits holds 7
    // then 0, and the text is 07.
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && count < 24);
    while (count < minWidth && count < 24)
        digits[count++] = '0';
    char ordered[24];
    for (int i = 0; i < count; ++i)
        ordered[i] = digits[count - 1 - i];
    return append(ordered, static_cast<std::size_t>(count));
}

SignalSafeText &SignalSafeText::appendHex(std::uint64_t value)
{
    static const char kDigits[] = "0123456789abcdef";
    char text[18] = {'0', 'x'};
    // Fills from the right: the lowest four bits land at index 17, the highest at index 2. The
    // array has no terminator, hence the explicit length.
    for (int i = 0; i < 16; ++i)
        text[17 - i] = kDigits[(value >> (4 * i)) & 0xf];
    return append(text, sizeof text);
}

void SignalSafeText::clear()
{
    m_size = 0;
    m_buffer[0] = '\0';
    m_overflowed = false;
}

bool SignalSafeText::writeTo(int fd) const
{
    return writeAll(fd, m_buffer, m_size);
}

bool writeAll(int fd, const char *data, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0) {
            // Interrupted before any byte went out, so the same range is tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

void writeDebugOutput(const char *text)
{
    SignalSafeText line;
    line.append(text).append('\n');
    line.writeTo(STDERR_FILENO);
}

long currentThreadId()
{
    return static_cast<long>(::gettid());
}

std::int64_t currentEpochSeconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec);
}

CivilTime civilTime(std::int64_t secsSinceEpoch, std::int64_t offsetSecs)
{
    const std::int64_t local = secsSinceEpoch + offsetSecs;
    std::int64_t days = local / 86400;
    std::int64_t rest = local % 86400;
    // Division rounds toward zero, so times before 1970 can leave a negative rest. For local -1,
    // days 0 and rest -1 become days -1 and rest 86399, which is 23:59:59 on 31 December 1969.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Days to the proleptic Gregorian calendar, counted in 400-year eras from 0000-03-01.
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    // Years start on 1 March here, which puts the leap day last. For days 0, z is 719468, era 4,
    // dayOfEra 135080, yearOfEra 369 and dayOfYear 306, which gives 1 January 1970.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    CivilTime result;
    result.year = static_cast<int>(year);
    result.month = static_cast<int>(month);
    result.day = static_cast<int>(day);
    result.hour = static_cast<int>(rest / 3600);
    result.minute = static_cast<int>(rest % 3600 / 60);
    result.second = static_cast<int>(rest % 60);
    return result;
}

} // namespace platform::crash
