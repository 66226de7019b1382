/*
 * Writes crash and freeze records as text to a file descriptor and reads the crash header back.
 * The writers collect the header in a SignalSafeText and flush it before the frames, which go
 * straight to the descriptor. readHeader and markReported rely on the title and the status line
 * being the first bytes of a crash record; a freeze record has another title and no status, so
 * both turn it down.
 */
#include "platform/crash/CrashRecord.h"

#include "platform/crash/SignalSafeText.h"

#include <QFile>

#include <execinfo.h>

namespace platform::crash {

namespace {

constexpr char kCrashTitle[] = "pelto crash record\n";
constexpr char kFreezeTitle[] = "pelto freeze record\n";
// Both status lines have the same length, so the mark is changed in place.
constexpr char kUnreported[] = "status: unreported\n";
constexpr char kReported[] = "status: reported  \n";
static_assert(sizeof kUnreported == sizeof kReported, "status lines differ in length");
constexpr char kSignalKey[] = "signal: ";
// The header lies well within this; the rest is call stack.
constexpr qint64 kHeaderBytes = 1024;

void writeFrames(int fd, void *const *frames, int count)
{
    // backtrace_symbols_fd writes straight to the descriptor, while backtrace_symbols would
    // allocate memory, which a signal handler must not do.
    if (frames && count > 0)
        ::backtrace_symbols_fd(frames, count, fd);
    else
        writeAll(fd, "(not available)\n", 16);
}

} // namespace

void CrashRecord::writeCrash(int fd, const CrashInfo &info)
{
    SignalSafeText text;
    text.append(kCrashTitle).append(kUnreported);
    // readHeader takes the number up to the space written here, so "signal: 11 " must keep this
    // form.
    text.append(kSignalKey).appendDecimal(info.signal).append(' ').append(FatalSignalHandler::signalName(info.signal));
    text.append("\ncode: ").appendDecimal(info.code);
    text.append("\naddress: ").appendHex(info.address);
    text.append("\npid: ").appendDecimal(info.pid);
    text.append("\ntid: ").appendDecimal(info.tid);
    text.append("\ntime: ").appendDecimal(info.time);
    text.append("\nbacktrace:\n");
    // Flushed before writeFrames, or the stack would land above its own header.
    text.writeTo(fd);
    writeFrames(fd, info.frames, info.frameCount);
}

void CrashRecord::writeFreeze(int fd, const FreezeInfo &info)
{
    SignalSafeText text;
    text.append(kFreezeTitle);
    text.append("pid: ").appendDecimal(info.pid);
    text.append("\nwriter tid: ").appendDecimal(info.writerTid);
    text.append("\ntime: ").appendDecimal(info.time);
    text.append("\ngui thread tid: ").appendDecimal(info.guiTid);
    text.append("\ngui thread backtrace:\n");
    text.writeTo(fd);
    writeFrames(fd, info.guiFrames, info.guiFrameCount);
    writeAll(fd, "writer backtrace:\n", 18);
    writeFrames(fd, info.writerFrames, info.writerFrameCount);
}

std::optional<CrashRecordHeader> CrashRecord::readHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(kHeaderBytes);
    if (!head.startsWith(kCrashTitle))
        return std::nullopt;

    CrashRecordHeader header;
    // sizeof counts the closing zero, hence the -1: the title has 19 characters and the status
    // starts at offset 19. A record with neither status line, such as one cut off early, is not
    // accepted.
    const int statusAt = int(sizeof kCrashTitle) - 1;
    if (head.mid(statusAt, int(sizeof kReported) - 1) == kReported)
        header.isReported = true;
    else if (head.mid(statusAt, int(sizeof kUnreported) - 1) != kUnreported)
        return std::nullopt;

    // The leading newline ties the key to the start of a line.
    const int signalAt = head.indexOf(QByteArray("\n") + kSignalKey);
    if (signalAt >= 0) {
        // Skips the newline and the key. A missing or unreadable number leaves signal at 0, and
        // the header is still returned.
        const int from = signalAt + 1 + int(sizeof kSignalKey) - 1;
        const int end = head.indexOf(' ', from);
        bool ok = false;
        const int signal = head.mid(from, end < 0 ? -1 : end - from).toInt(&ok);
        if (ok && signal > 0)
            header.signal = signal;
    }
    return header;
}

bool CrashRecord::markReported(const QString &path)
{
    QFile file(path);
    // ReadWrite keeps the existing content, where WriteOnly alone would empty the record.
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const qint64 statusAt = qint64(sizeof kCrashTitle) - 1;
    // Nothing is written unless the title matches, so another kind of file is left unchanged.
    if (file.read(statusAt) != kCrashTitle)
        return false;
    const qint64 length = qint64(sizeof kReported) - 1;
    return file.seek(statusAt) && file.write(kReported, length) == length;
}

} // namespace platform::crash
