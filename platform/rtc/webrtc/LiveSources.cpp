/*
 * Turns the media configuration into pieces of GStreamer pipeline text for the camera, the
 * microphone and the speaker, and turns the pipeline's level messages into a 0-255 volume. Chosen
 * device ids are checked before they are pasted into the text. ensureGstreamer has to succeed
 * before a camera is looked up, because that lookup calls GStreamer itself.
 */
#include "platform/rtc/webrtc/LiveSources.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include <gst/gst.h>

namespace liveRtc {

namespace {

// Returns the path of the first device in the class that has one, or an empty string. The monitor
// is never started, so asking it for devices probes the hardware at that moment.
std::string firstDevice(const char *klass)
{
    GstDeviceMonitor *monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, klass, nullptr);
    std::string id;
    GList *devices = gst_device_monitor_get_devices(monitor);
    for (GList *it = devices; it != nullptr && id.empty(); it = it->next) {
        GstStructure *props = gst_device_get_properties(GST_DEVICE(it->data));
        if (props != nullptr) {
            const char *path = gst_structure_get_string(props, "device.path");
            if (path == nullptr)
                path = gst_structure_get_string(props, "api.v4l2.path");
            // The path belongs to props, so it is copied into id before props is freed.
            if (path != nullptr)
                id = path;
            gst_structure_free(props);
        }
    }
    g_list_free_full(devices, gst_object_unref);
    gst_object_unref(monitor);
    return id;
}

} // namespace

bool ensureGstreamer(std::string *error)
{
    static std::once_flag once;
    static bool ok = false;
    static std::string reason;
    // Initialisation is tried once per process. A failure is permanent, and its reason is kept so
    // that later callers receive it too.
    std::call_once(once, [] {
        GError *err = nullptr;
        ok = gst_init_check(nullptr, nullptr, &err);
        if (!ok) {
            reason = err != nullptr ? err->message : "GStreamer cannot start";
            g_clear_error(&err);
        }
    });
    if (!ok && error != nullptr)
        *error = reason;
    return ok;
}

// The id becomes part of a pipeline description, where a space or "!" would start a new property
// or element. An empty id passes, so callers handle that case themselves.
bool safeDeviceId(const std::string &id)
{
    for (const char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/'
            || c == '.' || c == '_' || c == '-' || c == ':';
        if (!ok)
            return false;
    }
    return true;
}

bool videoSourceText(const LiveMediaConfig &config, std::string *text, std::string *error)
{
    char caps[160];
    // The defaults give width=320,height=240,framerate=15/1. Both sources end in these caps, so
    // what follows sees one format whichever is used.
    std::snprintf(caps, sizeof caps, "video/x-raw,format=I420,width=%d,height=%d,framerate=%d/1", config.width,
        config.height, config.fps);
    if (config.source == SourceKind::TestPattern) {
        *text = std::string("videotestsrc is-live=true pattern=black ! ") + caps;
        return true;
    }
    const std::string camera = config.cameraId.empty() ? firstDevice("Video/Source") : config.cameraId;
    // On failure *text is left untouched; only *error is written, if given.
    if (camera.empty() || !safeDeviceId(camera)) {
        if (error != nullptr)
            *error = camera.empty() ? "no camera found (the test pattern is a setting: PELTO_MEDIA_SOURCE=testpattern)"
                                    : "the camera id is not a device path";
        return false;
    }
    *text = "v4l2src device=" + camera + " ! videoconvert ! videoscale ! videorate ! " + caps;
    return true;
}

bool audioSourceText(const LiveMediaConfig &config, std::string *text, std::string *error)
{
    if (config.source == SourceKind::TestPattern) {
        *text = "audiotestsrc is-live=true wave=sine freq=440 volume=0.4";
        return true;
    }
    // An empty id is not an error here, unlike for the camera: autoaudiosrc picks the microphone.
    if (!config.microphoneId.empty() && !safeDeviceId(config.microphoneId)) {
        if (error != nullptr)
            *error = "the microphone id is not a device name";
        return false;
    }
    *text = config.microphoneId.empty() ? "autoaudiosrc" : "pulsesrc device=" + config.microphoneId;
    return true;
}

const char *const kSilentSpeakerId = "silent-output";

std::string audioSinkText(const LiveMediaConfig &config, bool sync)
{
    // Received audio is still consumed, just not heard. With sync=true the sink keeps to the clock
    // as a real output would; with false it takes buffers as they come.
    if (!config.playout || config.speakerId == kSilentSpeakerId)
        return sync ? "fakesink sync=true" : "fakesink sync=false";
    // A speaker id that fails the check falls back to the automatic output, while a bad microphone
    // id is an error.
    if (config.speakerId.empty() || !safeDeviceId(config.speakerId))
        return "autoaudiosink";
    return "pulsesink device=" + config.speakerId;
}

// Gives the loudest channel on a scale where -60 dB or less is 0 and 0 dB is 255; -30 dB gives
// 127.5, rounded to 128. Returns -1 when the message holds no usable rms array, which callers must
// tell apart from silence.
int levelOf(const GstStructure *structure)
{
    const GValue *rms = gst_structure_get_value(structure, "rms");
    if (rms == nullptr || !G_VALUE_HOLDS_BOXED(rms))
        return -1;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    const GValueArray *channels = static_cast<const GValueArray *>(g_value_get_boxed(rms));
    if (channels == nullptr)
        return -1;
    // Starts far below the scale, so an array without any double values ends up as 0.
    double loudest = -200;
    for (guint i = 0; i < channels->n_values; ++i) {
        const GValue *value = &channels->values[i];
        if (G_VALUE_HOLDS_DOUBLE(value))
            loudest = std::max(loudest, g_value_get_double(value));
    }
    G_GNUC_END_IGNORE_DEPRECATIONS
    const double scaled = (loudest + 60.0) / 60.0 * 255.0;
    return int(std::lround(std::min(255.0, std::max(0.0, scaled))));
}

} // namespace liveRtc
