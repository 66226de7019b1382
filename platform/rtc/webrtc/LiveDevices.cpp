/*
 * Takes a one-time list of devices from GStreamer, without watching for changes. listDevices()
 * calls collect() for each device class it wants, and collect() appends what it finds to the
 * shared output, so speakers come first, then microphones, then cameras.
 */
#include "platform/rtc/webrtc/LiveDevices.h"

#include <gst/gst.h>

namespace liveRtc {

namespace {

std::string idOf(GstDevice *device)
{
    std::string id;
    GstStructure *props = gst_device_get_properties(device);
    if (props != nullptr) {
        for (const char *key : {"device.path", "api.v4l2.path", "node.name", "device.name"}) {
            if (const char *value = gst_structure_get_string(props, key)) {
                id = value;
                break;
            }
        }
        gst_structure_free(props);
    }
    return id;
}

void collect(const char *klass, int kind, std::vector<LiveDevice> &out)
{
    GstDeviceMonitor *monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, klass, nullptr);
    // The monitor is never started, so this call probes the hardware itself.
    GList *devices = gst_device_monitor_get_devices(monitor);
    for (GList *it = devices; it != nullptr; it = it->next) {
        GstDevice *device = GST_DEVICE(it->data);
        const std::string id = idOf(device);
        gchar *name = gst_device_get_display_name(device);
        // A device without an id could not be selected later, so it is left out.
        if (!id.empty())
            out.push_back({kind, id, name != nullptr ? name : id});
        g_free(name);
    }
    g_list_free_full(devices, gst_object_unref);
    gst_object_unref(monitor);
}

} // namespace

std::vector<LiveDevice> listDevices(SourceKind source)
{
    std::vector<LiveDevice> out;
    // If GStreamer cannot be initialised the list is empty, even with the test-pattern source.
    if (!gst_is_initialized() && !gst_init_check(nullptr, nullptr, nullptr))
        return out;
    collect("Audio/Sink", 1, out);
    if (source == SourceKind::TestPattern) {
        out.push_back({2, "testtone", "Test tone"});
        out.push_back({3, "testpattern", "Test pattern"});
        return out;
    }
    collect("Audio/Source", 2, out);
    collect("Video/Source", 3, out);
    return out;
}

} // namespace liveRtc
