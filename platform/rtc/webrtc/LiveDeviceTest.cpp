/*
 * Runs up to three device checks, each a GStreamer pipeline with its own Run record. start()
 * builds the pipeline on the caller's thread and queues its opening, and stop() detaches the Run
 * and queues its closing; one worker thread carries out both in order, so a Run is freed only
 * after its pipeline has closed. Meanwhile the pipeline's threads write levels, failures and
 * pictures into the Run, and the getters read them under m_mutex. Shared holds the task queue and
 * the picture callback, and the worker co-owns it so that it can outlast the LiveDeviceTest.
 */
#include "platform/rtc/webrtc/LiveDeviceTest.h"

#include "platform/rtc/webrtc/LivePattern.h"
#include "platform/rtc/webrtc/LiveSources.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include <unistd.h>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

namespace liveRtc {

struct LiveDeviceTest::Shared
{
    // Emptied by the owner's destructor, under the lock, so no picture reaches a gone owner.
    std::mutex framesMutex;
    // Called with framesMutex held, so the callback must not destroy the LiveDeviceTest: its
    // destructor takes the same lock.
    LiveDeviceTest::Frames frames;

    std::mutex taskMutex;
    // Signals both ways: tasks and quit to the worker, finished to the waiting destructor.
    std::condition_variable taskReady;
    std::deque<std::function<void()>> tasks;
    bool quit = false;
    bool finished = false;
    bool abandoned = false; // the owner went before the thread ended

    void workLoop();
};

namespace {

// Counts across all instances. It is raised by a destructor that gives up waiting and lowered by
// the abandoned thread as it ends.
std::atomic<int> s_closingThreads {0};

} // namespace

void LiveDeviceTest::Shared::workLoop()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(taskMutex);
            taskReady.wait(lock, [this] { return quit || !tasks.empty(); });
            // Empty here means quit was set. With tasks still queued the loop goes on, so quitting
            // with three stops pending runs all three before finished is set.
            if (tasks.empty()) {
                finished = true;
                taskReady.notify_all();
                return;
            }
            task = std::move(tasks.front());
            tasks.pop_front();
        }
        // Run without the lock, so post() and the destructor's timed wait are not held up while a
        // device blocks.
        task();
    }
}

struct LiveDeviceTest::Run
{
    LiveDeviceTest::Shared *shared = nullptr; // outlives the run: the checks' thread holds it
    uint32_t uid = 0;
    Check check = Check::Microphone;
    bool drawPattern = false;
    GstElement *pipeline = nullptr;
    // Atomic because the pipeline's threads write these values while the getters read them from
    // other threads.
    std::atomic<int> level {0};
    std::atomic<int> measurements {0};
    std::atomic<bool> failed {false};
    // Set by stop() before the closing is queued: a start still waiting is skipped, and late
    // messages and samples are ignored.
    std::atomic<bool> stopping {false};
    uint32_t counter = 0; // streaming thread only
    std::vector<uint8_t> picture; // streaming thread only: the drawn test picture
};

namespace {

const char *nameOf(LiveDeviceTest::Check check)
{
    switch (check) {
    case LiveDeviceTest::Check::Microphone:
        return "microphone";
    case LiveDeviceTest::Check::Speaker:
        return "speaker";
    case LiveDeviceTest::Check::Camera:
        return "camera";
    }
    return "device";
}

// The flushing seek to 0 also clears the end-of-stream state, so the file plays again in the same
// pipeline.
void rewind(GstElement *pipeline, gpointer)
{
    gst_element_seek_simple(pipeline, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT), 0);
}

// Runs on the thread that posts the message, so no main loop is needed. Messages are used up here
// and dropped, as nothing reads the bus queue.
GstBusSyncReply onBusMessage(GstBus *, GstMessage *message, gpointer data)
{
    auto *run = static_cast<LiveDeviceTest::Run *>(data);
    if (run->stopping)
        return GST_BUS_DROP;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ELEMENT: {
        const GstStructure *structure = gst_message_get_structure(message);
        if (structure != nullptr && gst_structure_has_name(structure, "level")) {
            const int level = liveRtc::levelOf(structure);
            // A negative value leaves the last level and the count as they were.
            if (level >= 0) {
                run->level = level;
                ++run->measurements;
            }
        }
        break;
    }
    case GST_MESSAGE_EOS:
        // The speaker check plays its file again; the seek may not run on the streaming thread.
        if (run->check == LiveDeviceTest::Check::Speaker)
            gst_element_call_async(run->pipeline, rewind, nullptr, nullptr);
        break;
    case GST_MESSAGE_ERROR: {
        GError *err = nullptr;
        gst_message_parse_error(message, &err, nullptr);
        std::fprintf(stderr, "<rtc> live %s check failed: %s\n", nameOf(run->check),
            err != nullptr ? err->message : "pipeline error");
        g_clear_error(&err);
        // Clears the last reading, which would otherwise stay on show after the pipeline has
        // failed.
        run->level = 0;
        run->failed = true;
        break;
    }
    default:
        break;
    }
    return GST_BUS_DROP;
}

GstFlowReturn onCameraSample(GstAppSink *sink, gpointer data);

} // namespace

LiveDeviceTest::LiveDeviceTest(Frames frames)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->frames = std::move(frames);
    // The thread captures the shared state by value and never this, which is what lets the
    // destructor detach it.
    m_worker = std::thread([shared = m_shared] {
        shared->workLoop();
        // Taking the lock lets the destructor settle first whether it joins or abandons the
        // thread, so the counter is lowered only if it was raised.
        std::lock_guard<std::mutex> guard(shared->taskMutex);
        if (shared->abandoned)
            --s_closingThreads;
    });
}

int LiveDeviceTest::closingThreads()
{
    return s_closingThreads;
}

void LiveDeviceTest::setOwnUid(uint32_t uid)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_ownUid = uid;
}

LiveDeviceTest::~LiveDeviceTest()
{
    stopAll();
    {
        // Waits for a picture being delivered; later ones find the callback empty.
        std::lock_guard<std::mutex> guard(m_shared->framesMutex);
        m_shared->frames = nullptr;
    }
    std::unique_lock<std::mutex> lock(m_shared->taskMutex);
    m_shared->quit = true;
    m_shared->taskReady.notify_all();
    // Every queued stop closes its pipeline before the thread ends. A device that hangs on close would
    // hold the caller (the GUI thread) here: after a short wait the thread goes on alone with what it
    // shares, and ends once the device lets go.
    if (m_shared->taskReady.wait_for(
            lock, std::chrono::milliseconds(kCloseWaitMs), [this] { return m_shared->finished; })) {
        lock.unlock();
        m_worker.join();
        return;
    }
    // Still under taskMutex, which the timed wait took again before returning. The worker
    // therefore sees both the flag and the raised counter, or had already finished and was joined
    // above.
    m_shared->abandoned = true;
    ++s_closingThreads;
    lock.unlock();
    std::fprintf(stderr, "<rtc> live device checks still closing a device, not waited for\n");
    m_worker.detach();
}

void LiveDeviceTest::post(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> guard(m_shared->taskMutex);
        m_shared->tasks.push_back(std::move(task));
    }
    m_shared->taskReady.notify_all();
}

bool LiveDeviceTest::start(Check check, const LiveMediaConfig &config, const std::string &file, std::string *error)
{
    // Comes before any check of the settings, so a start() that fails also leaves no earlier check
    // of this kind running.
    stop(check);
    if (!ensureGstreamer(error))
        return false;
    std::string source;
    std::string description;
    if (check == Check::Microphone) {
        if (!audioSourceText(config, &source, error))
            return false;
        // The interval is in nanoseconds: 100000000 is 100 ms, so about ten measurements a second.
        description = source
            + " ! audioconvert ! audioresample ! level name=level interval=100000000 post-messages=true ! "
              "fakesink sync=false";
    } else if (check == Check::Speaker) {
        if (file.empty()) {
            if (error != nullptr)
                *error = "no sound file to play";
            return false;
        }
        // Checked without opening it: opening can block (a pipe with no writer), and that is the
        // checks' thread's part.
        if (::access(file.c_str(), R_OK) != 0) {
            if (error != nullptr)
                *error = "the sound file cannot be read";
            return false;
        }
        // The file's name is set as a property below, never written into the description.
        description = "filesrc name=file ! decodebin ! audioconvert ! audioresample ! "
                      "level name=level interval=100000000 post-messages=true ! "
            + audioSinkText(config, true);
    } else {
        if (!videoSourceText(config, &source, error))
            return false;
        // With one buffer and drop=true a slow receiver gets the newest picture instead of a
        // growing backlog.
        description = source + " ! appsink name=framesink sync=false max-buffers=1 drop=true";
    }
    GError *err = nullptr;
    GstElement *pipeline = gst_parse_launch(description.c_str(), &err);
    // gst_parse_launch can return a pipeline and an error together, when it could build only part
    // of the description. That counts as a failure too, and the partial pipeline is released.
    if (pipeline == nullptr || err != nullptr) {
        if (error != nullptr)
            *error = std::string("media elements missing: ") + (err != nullptr ? err->message : "?");
        g_clear_error(&err);
        if (pipeline != nullptr)
            gst_object_unref(pipeline);
        return false;
    }
    auto run = std::make_unique<Run>();
    run->shared = m_shared.get();
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // Copied once, so a later setOwnUid() shows only after the check is started again.
        run->uid = m_ownUid;
    }
    run->check = check;
    run->pipeline = pipeline;
    run->drawPattern = check == Check::Camera && config.source == SourceKind::TestPattern;
    // Only the speaker pipeline has an element of this name; the others get null. The lookup
    // returns a reference, which must be given back.
    if (GstElement *filesrc = gst_bin_get_by_name(GST_BIN(pipeline), "file")) {
        g_object_set(filesrc, "location", file.c_str(), nullptr);
        gst_object_unref(filesrc);
    }
    if (GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "framesink")) {
        GstAppSinkCallbacks callbacks {};
        callbacks.new_sample = onCameraSample;
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, run.get(), nullptr);
        gst_object_unref(sink);
    }
    GstBus *bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, onBusMessage, run.get(), nullptr);
    gst_object_unref(bus);
    // The run lives until the stop queued after this task has run, so the pointer stays valid.
    Run *started = run.get();
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_runs[int(check)] = std::move(run);
    }
    post([started] {
        // stop() may have come before this task's turn; the device is then never opened.
        if (started->stopping)
            return;
        if (gst_element_set_state(started->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            std::fprintf(stderr, "<rtc> live %s check does not start (device busy or missing, or no such file?)\n",
                nameOf(started->check));
            started->level = 0;
            started->failed = true;
        }
    });
    return true;
}

// Moving the Run out under the lock makes isRunning() false at once, and a second stop() finds
// nothing to do.
void LiveDeviceTest::stop(Check check)
{
    std::unique_ptr<Run> run;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        run = std::move(m_runs[int(check)]);
    }
    if (!run)
        return;
    run->stopping = true;
    // std::function needs a copyable task: the run travels as a shared pointer.
    std::shared_ptr<Run> closing(std::move(run));
    // The task is the last owner, so the Run is freed on the worker thread after its pipeline is
    // closed and released.
    post([closing] {
        // Joins the streaming threads: no sample or message reaches the run after this.
        gst_element_set_state(closing->pipeline, GST_STATE_NULL);
        gst_object_unref(closing->pipeline);
    });
}

void LiveDeviceTest::stopAll()
{
    for (const Check check : {Check::Microphone, Check::Speaker, Check::Camera})
        stop(check);
}

bool LiveDeviceTest::isRunning(Check check) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    // Stays true after a failure: the Run is kept until stop(), so that hasFailed() can report it.
    return m_runs[int(check)] != nullptr;
}

int LiveDeviceTest::level(Check check) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    // The lock keeps stop() from taking the Run away between the test and the read.
    return m_runs[int(check)] ? m_runs[int(check)]->level.load() : 0;
}

int LiveDeviceTest::measurements(Check check) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_runs[int(check)] ? m_runs[int(check)]->measurements.load() : 0;
}

bool LiveDeviceTest::hasFailed(Check check) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_runs[int(check)] && m_runs[int(check)]->failed.load();
}

namespace {

uint32_t wallStampMs()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Keeps the low 32 bits, so the stamp wraps about every 49.7 days: 4294967301 ms becomes 5.
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

GstFlowReturn onCameraSample(GstAppSink *sink, gpointer data)
{
    auto *run = static_cast<LiveDeviceTest::Run *>(data);
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (sample == nullptr)
        return GST_FLOW_OK;
    GstVideoFrame frame;
    LiveVideoFrame out;
    // Stopping is tested first, so a stopped run maps nothing; the unmap below belongs only to a
    // successful mapping.
    if (!run->stopping && mapI420Frame(sample, &frame, &out)) {
        if (run->drawPattern) {
            // The same picture the own stream sends: the pattern of the own uid, stamped.
            const int chromaW = (out.width + 1) / 2;
            const int chromaH = (out.height + 1) / 2;
            const size_t lumaSize = size_t(out.width) * size_t(out.height);
            const size_t chromaSize = size_t(chromaW) * size_t(chromaH);
            // Chroma sizes round up so that odd edges are covered: 641x481 gives 321x241, thus
            // 308321 + 2 * 77361 = 463043 bytes. The buffer is kept in the Run and reused for the
            // next picture.
            run->picture.resize(lumaSize + 2 * chromaSize);
            uint8_t *y = run->picture.data();
            uint8_t *u = y + lumaSize;
            uint8_t *v = u + chromaSize;
            drawTestFrame(synthrtc::I420Planes {y, u, v, out.width, chromaW, chromaW}, out.width, out.height, run->uid,
                run->counter++, wallStampMs());
            out.y = y;
            out.u = u;
            out.v = v;
            out.strideY = out.width;
            out.strideU = chromaW;
            out.strideV = chromaW;
        }
        std::lock_guard<std::mutex> guard(run->shared->framesMutex);
        if (run->shared->frames)
            run->shared->frames(out);
        // Only after the callback, because without the drawn pattern the planes point into this
        // mapping.
        gst_video_frame_unmap(&frame);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

} // namespace

} // namespace liveRtc
