/*
 * Turns commands on standard input into calls of the subclass's virtual methods, and decoded
 * frames into lines on standard output. The socket notifier brings commands in through the event
 * loop, while subclasses pass frames to reportFrame(), which keeps its counts under m_mutex.
 * Output goes through say(), whose own lock keeps lines from different threads whole.
 */
#include "tests/rtc/livepeer/LivePeer.h"

#include "platform/rtc/webrtc/LivePattern.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

uint32_t nowStamp()
{
    // The cast keeps the low 32 bits of the milliseconds, so the stamp wraps after about 49.7
    // days.
    return uint32_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

} // namespace

LivePeer::LivePeer()
{
    m_stdin = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_stdin, &QSocketNotifier::activated, this, &LivePeer::readCommand);
}

LivePeer::~LivePeer() = default;

void LivePeer::readCommand()
{
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
    if (n <= 0) {
        // At end of input the descriptor stays readable, so an enabled notifier would fire without
        // end.
        m_stdin->setEnabled(false);
        return;
    }
    const std::string text(buffer, size_t(n));
    // Commands are searched for, not parsed: several in one read run in the order of these tests,
    // not in the order typed.
    if (text.find("video off") != std::string::npos)
        setVideo(false);
    if (text.find("video on") != std::string::npos)
        setVideo(true);
    if (text.find("audio off") != std::string::npos)
        setAudio(false);
    if (text.find("audio on") != std::string::npos)
        setAudio(true);
    if (text.find("leave") != std::string::npos)
        leave();
    if (text.find("quit") != std::string::npos)
        QCoreApplication::quit();
    say("ok");
}

void LivePeer::say(const std::string &line)
{
    static std::mutex mutex;
    std::lock_guard<std::mutex> guard(mutex);
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}

void LivePeer::reportFrame(uint32_t uid, const uint8_t *y, const uint8_t *u, const uint8_t *v, int strideY, int strideU,
    int strideV, int width, int height)
{
    const uint32_t received = nowStamp();
    // The planes are only read.
    const synthrtc::I420Planes planes {
        const_cast<uint8_t *>(y), const_cast<uint8_t *>(u), const_cast<uint8_t *>(v), strideY, strideU, strideV};
    const bool pattern = liveRtc::showsPatternOf(planes, width, height, uid);
    const std::optional<uint32_t> stamp = liveRtc::readStamp(planes, width, height);
    const int64_t latency = stamp ? liveRtc::stampDistance(*stamp, received) : -1;
    uint64_t frames;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        Seen &seen = m_seen[uid];
        frames = ++seen.frames;
        const auto now = std::chrono::steady_clock::now();
        // Frames without a line are counted already; the first passes whatever lastSaid holds.
        if (frames > 1 && now - seen.lastSaid < std::chrono::milliseconds(250))
            return;
        seen.lastSaid = now;
    }
    say("frame " + std::to_string(uid) + " " + (pattern ? "1" : "0") + " " + std::to_string(latency) + " "
        + std::to_string(frames));
}
