// One video stream of a synthetic engine: a thread of its own that ticks at the stream's frame rate.
#pragma once

#include "platform/rtc/synthetic/SyntheticClock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace synthrtc {

class SyntheticFrameStream
{
public:
    // tick runs on the stream's thread once per frame period with the number of frames the stream has
    // sent; it answers whether it sent one (a stream whose video is off sends nothing and keeps its count).
    using Tick = std::function<bool(uint32_t counter)>;

    SyntheticFrameStream(std::string name, std::shared_ptr<SyntheticClock> clock, int fps, Tick tick);
    ~SyntheticFrameStream();
    SyntheticFrameStream(const SyntheticFrameStream &) = delete;
    SyntheticFrameStream &operator=(const SyntheticFrameStream &) = delete;

    void setFps(int fps);
    // Returns once the thread has ended; no tick runs afterwards.
    void stop();

private:
    void run();

    const std::string m_name;
    const std::shared_ptr<SyntheticClock> m_clock;
    Tick m_tick;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_fps;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace synthrtc
