/*
 * Lists the audio and video devices GStreamer reports and turns its add and remove messages into
 * callbacks. start() builds a monitor, hooks its bus and takes the list; from then on messages go
 * through busThunk() to onMessage() on the thread that posts them. The set m_known links the two
 * halves: the list fills it and device messages are checked against it, so repeats are dropped.
 * m_mutex guards m_known and m_reporting but not m_monitor, so start() and stop() must not run at
 * the same time.
 */
#include "platform/rtc/webrtc/LiveDeviceMonitor.h"

#include "platform/rtc/webrtc/LiveSources.h"

#include <gst/gst.h>

#include <cstdio>

namespace liveRtc {

namespace {

struct Filter
{
    const char *klass;
    int kind;
};

const Filter kFilters[] = {{"Audio/Sink", 1}, {"Audio/Source", 2}, {"Video/Source", 3}};

std::string idOf(GstDevice *device)
{
    std::string id;
    GstStructure *props = gst_device_get_properties(device);
    if (props != nullptr) {
        // Tried in this order, and the first one present as a string wins: a device with both a
        // device.path and a node.name is known by its path. The value belongs to props, so it is
        // copied before props is freed.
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

void addStandIns(SourceKind source, std::vector<LiveDevice> &out)
{
    if (source != SourceKind::TestPattern)
        return;
    out.push_back({2, "testtone", "Test tone"});
    out.push_back({3, "testpattern", "Test pattern"});
    // Last, so that a real speaker stays the first choice.
    out.push_back({1, kSilentSpeakerId, "Silent output"});
}

} // namespace

LiveDeviceMonitor::LiveDeviceMonitor(SourceKind source, Changed changed)
    : m_source(source)
    , m_changed(std::move(changed))
{ }

LiveDeviceMonitor::~LiveDeviceMonitor()
{
    stop();
}

LiveDevice LiveDeviceMonitor::deviceOf(GstDevice *device)
{
    LiveDevice out;
    if (device == nullptr)
        return out;
    for (const Filter &filter : kFilters) {
        if (gst_device_has_classes(device, filter.klass)) {
            out.kind = filter.kind;
            break;
        }
    }
    out.id = idOf(device);
    // Without an id an arrival and a later removal could not be matched, so the device becomes
    // kind 0, which start() and onMessage() skip.
    if (out.id.empty()) {
        out.kind = 0;
        return out;
    }
    gchar *name = gst_device_get_display_name(device);
    out.name = name != nullptr && name[0] != '\0' ? name : out.id;
    g_free(name);
    return out;
}

std::vector<LiveDevice> LiveDeviceMonitor::start(bool *watching)
{
    std::vector<LiveDevice> out;
    if (watching != nullptr)
        *watching = false;
    if (!gst_is_initialized() && !gst_init_check(nullptr, nullptr, nullptr)) {
        addStandIns(m_source, out);
        return out;
    }
    // A second start() releases the earlier monitor first; with none running this does nothing.
    stop();
    m_monitor = gst_device_monitor_new();
    for (const Filter &filter : kFilters) {
        if (m_source == SourceKind::TestPattern && filter.kind != 1)
            continue;
        gst_device_monitor_add_filter(m_monitor, filter.klass, nullptr);
    }
    // Set before starting, so that nothing plugged in meanwhile is missed; changes are reported
    // only once the list below is taken.
    GstBus *bus = gst_device_monitor_get_bus(m_monitor);
    gst_bus_set_sync_handler(
        bus, [](GstBus *b, GstMessage *m, gpointer self) { return GstBusSyncReply(busThunk(b, m, self)); }, this,
        nullptr);
    gst_object_unref(bus);
    const bool started = gst_device_monitor_start(m_monitor) != FALSE;
    if (!started)
        std::fprintf(stderr, "<rtc> no device provider can watch the devices: the list is read once\n");

    GList *devices = gst_device_monitor_get_devices(m_monitor);
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_known.clear();
        for (GList *it = devices; it != nullptr; it = it->next) {
            const LiveDevice device = deviceOf(GST_DEVICE(it->data));
            // insert() answers false in second for a pair already in the set, so a device found
            // twice is listed once.
            if (device.kind != 0 && m_known.insert({device.kind, device.id}).second)
                out.push_back(device);
        }
        // Set under the same lock that filled m_known, so the first reported change is measured
        // against the complete list.
        m_reporting = started;
    }
    g_list_free_full(devices, gst_object_unref);
    addStandIns(m_source, out);
    if (watching != nullptr)
        *watching = started;
    return out;
}

void LiveDeviceMonitor::stop()
{
    if (m_monitor == nullptr)
        return;
    {
        // Reporting goes off before the monitor stops, so messages posted during the shutdown call
        // nobody. m_changed runs under this same non-recursive lock, so calling stop() from it
        // would deadlock.
        std::lock_guard<std::mutex> guard(m_mutex);
        m_reporting = false;
    }
    gst_device_monitor_stop(m_monitor);
    GstBus *bus = gst_device_monitor_get_bus(m_monitor);
    // The handler holds a bare pointer to this object, so it is removed in case the bus outlives
    // the monitor.
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(m_monitor);
    m_monitor = nullptr;
}

int LiveDeviceMonitor::busThunk(GstBus *, GstMessage *message, void *self)
{
    static_cast<LiveDeviceMonitor *>(self)->onMessage(message);
    // Nothing pops messages from this bus; passed on, they would pile up in its queue.
    return GST_BUS_DROP;
}

void LiveDeviceMonitor::onMessage(GstMessage *message)
{
    const bool added = GST_MESSAGE_TYPE(message) == GST_MESSAGE_DEVICE_ADDED;
    if (!added && GST_MESSAGE_TYPE(message) != GST_MESSAGE_DEVICE_REMOVED)
        return;
    GstDevice *gstDevice = nullptr;
    if (added)
        gst_message_parse_device_added(message, &gstDevice);
    else
        gst_message_parse_device_removed(message, &gstDevice);
    const LiveDevice device = deviceOf(gstDevice);
    if (gstDevice != nullptr)
        gst_object_unref(gstDevice);
    if (device.kind == 0)
        return;
    // Held during the call, so that stop() waits for a report in flight.
    std::lock_guard<std::mutex> guard(m_mutex);
    // For example, a microphone already known as {2, "a"} and announced again fails the insert and
    // is not reported; its first removal erases one entry and is reported, a repeated removal
    // erases none and is not.
    const auto key = std::make_pair(device.kind, device.id);
    // A provider may announce at start what the list already holds, or repeat itself.
    const bool changed = added ? m_known.insert(key).second : m_known.erase(key) != 0;
    if (changed && m_reporting)
        m_changed(device, added);
}

} // namespace liveRtc
