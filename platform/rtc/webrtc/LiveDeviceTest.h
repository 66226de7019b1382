// The device checks of the live back-end: the chosen microphone's level, a sound file played to the
// chosen speaker with its level, and the chosen camera's picture. Each check is a pipeline of its
// own that runs only while the check does; with the test-pattern setting the tone and the pattern
// stand in for microphone and camera. Opening and closing devices can block for seconds, so the
// pipelines start and stop on a thread of their own, never on the caller's (the GUI thread), which
// does not wait for that thread at destruction beyond a short while either: a device that hangs on
// close keeps only the checks' thread.
#pragma once

#include "platform/rtc/webrtc/LiveMediaConfig.h"
#include "platform/rtc/webrtc/WebRtcPeer.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace liveRtc {

class LiveDeviceTest
{
public:
    enum class Check : int
    {
        Microphone = 0,
        Speaker = 1,
        Camera = 2,
    };
    // Camera pictures, on a GStreamer streaming thread; the planes are valid only during the call.
    using Frames = std::function<void(const LiveVideoFrame &frame)>;

    explicit LiveDeviceTest(Frames frames);
    ~LiveDeviceTest();
    LiveDeviceTest(const LiveDeviceTest &) = delete;
    LiveDeviceTest &operator=(const LiveDeviceTest &) = delete;

    // The uid whose pattern the test-pattern camera check shows (the own one, once known).
    void setOwnUid(uint32_t uid);
    // Starts the check (a running one of the same kind is restarted with the new settings) and
    // returns at once. The speaker check plays file over and over. False with the reason when the
    // settings name no usable device or the file cannot be read; a device that fails to open, or a
    // failure later in the run, is a warning line, hasFailed() and a level of zero.
    bool start(Check check, const LiveMediaConfig &config, const std::string &file, std::string *error);
    // Ends the check at once for the caller; its pipeline closes on the checks' thread.
    void stop(Check check);
    void stopAll();
    bool isRunning(Check check) const;
    // The latest level of the microphone or speaker check, 0-255 (-60..0 dB), 0 before the first.
    int level(Check check) const;
    // Level measurements of the running check so far (about ten a second).
    int measurements(Check check) const;
    // Whether the running check stopped on an error after it started.
    bool hasFailed(Check check) const;

    struct Run;
    // What the checks' thread and the pipelines' callbacks share; it outlives this object while the
    // thread still closes pipelines.
    struct Shared;

    // How long the destructor waits for the checks' thread to close the pipelines.
    static constexpr int kCloseWaitMs = 150;
    // Tests: checks' threads still closing after their owner went.
    static int closingThreads();

private:
    // Queues work for the checks' thread, which runs it in order.
    void post(std::function<void()> task);

    uint32_t m_ownUid = 0;
    mutable std::mutex m_mutex;
    std::unique_ptr<Run> m_runs[3];

    std::shared_ptr<Shared> m_shared;
    std::thread m_worker; // last: started once the members above exist
};

} // namespace liveRtc
