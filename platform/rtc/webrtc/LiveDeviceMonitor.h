// Watches the machine's cameras, microphones and speakers through GStreamer's device monitor: the
// devices present now, and a callback when one is plugged in or pulled out.
#pragma once

#include "platform/rtc/webrtc/LiveDevice.h"
#include "platform/rtc/webrtc/LiveMediaConfig.h"

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

typedef struct _GstDeviceMonitor GstDeviceMonitor;
typedef struct _GstDevice GstDevice;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;

namespace liveRtc {

class LiveDeviceMonitor
{
public:
    // Called on a GStreamer thread with the monitor's lock held; must not call back into the monitor.
    using Changed = std::function<void(const LiveDevice &device, bool added)>;

    // With the test-pattern source only speakers are watched: the pattern and the tone are the
    // only camera and microphone, and a silent speaker is listed after the real ones.
    LiveDeviceMonitor(SourceKind source, Changed changed);
    ~LiveDeviceMonitor();
    LiveDeviceMonitor(const LiveDeviceMonitor &) = delete;
    LiveDeviceMonitor &operator=(const LiveDeviceMonitor &) = delete;

    // Starts watching and answers the devices present (the stand-ins included). Without a provider
    // that can watch, the list is probed once and no change follows; *watching says which.
    std::vector<LiveDevice> start(bool *watching = nullptr);
    void stop();

    // The device a GStreamer device stands for; kind 0 when it is none of the three or has no id.
    static LiveDevice deviceOf(GstDevice *device);

private:
    static int busThunk(GstBus *bus, GstMessage *message, void *self);
    void onMessage(GstMessage *message);

    const SourceKind m_source;
    const Changed m_changed;
    GstDeviceMonitor *m_monitor = nullptr;
    std::mutex m_mutex;
    bool m_reporting = false;
    std::set<std::pair<int, std::string>> m_known;
};

} // namespace liveRtc
