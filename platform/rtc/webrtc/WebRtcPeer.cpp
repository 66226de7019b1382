/*
 * Builds and runs a GStreamer pipeline around webrtcbin, either sending local media or receiving a
 * remote member's. A publisher's pipeline is parsed whole from text and starts negotiation with an
 * offer; a subscriber begins with webrtcbin alone, answers an offer and grows a decoding branch
 * for each incoming pad. Descriptions, candidates, frames, levels and errors leave through the
 * callbacks, mostly on GStreamer's threads. The valves and the on/off flags together gate the
 * media, and the mutex covers the element pointers those threads share with stop(). Statistics
 * take a separate path through a cache with its own lock.
 */
#include "platform/rtc/webrtc/WebRtcPeer.h"

#include "platform/rtc/webrtc/LivePattern.h"
#include "platform/rtc/webrtc/LiveSources.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>

#define GST_USE_UNSTABLE_API
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/video/video.h>
#include <gst/webrtc/webrtc.h>
#include <nice/agent.h>

namespace liveRtc {

namespace {

// Milliseconds since the epoch cut to 32 bits, so the value wraps about every 49.7 days
// (4294967296 ms). Subtract two stamps as uint32_t and the difference stays right across a wrap.
uint32_t wallStampMs()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// Declared ahead because start() installs it, while its body stands beside onBusMessage further
// down.
GstBusSyncReply busThunk(GstBus *, GstMessage *message, gpointer data);

} // namespace

// State shared by the peer and a statistics request in flight. Its mutex is separate from the
// peer's, so reading counters does not wait for pipeline work, and the two locks are not held
// together.
struct WebRtcPeer::CounterCache
{
    std::mutex mutex;
    PeerCounters latest;
    uint64_t answered = 0;
    // True from just before a request goes out until it is answered or its promise is freed;
    // refreshCounters sends nothing meanwhile.
    bool pending = false;
    bool publisher = false;
};

WebRtcPeer::WebRtcPeer(Role role, const LiveMediaConfig &config, uint32_t ownUid, Callbacks callbacks)
    : m_role(role)
    , m_config(config)
    , m_ownUid(ownUid)
    , m_callbacks(std::move(callbacks))
    , m_counterCache(std::make_shared<CounterCache>())
{
    // Written once, before a request can exist, which is why onStatsAnswered reads it without the
    // lock.
    m_counterCache->publisher = role == Role::Publisher;
}

WebRtcPeer::~WebRtcPeer()
{
    stop();
}

// When the state change fails, the built pipeline stays in m_pipeline, and stop() or the
// destructor releases it.
bool WebRtcPeer::start(std::string *error)
{
    if (!ensureGstreamer(error))
        return false;
    const bool built = m_role == Role::Publisher ? buildPublisher(error) : buildSubscriber(error);
    if (!built)
        return false;
    GstBus *bus = gst_element_get_bus(m_pipeline);
    // Installed before the pipeline starts, so an error posted while a device is being opened
    // already reaches the failed callback.
    gst_bus_set_sync_handler(bus, busThunk, this, nullptr);
    gst_object_unref(bus);
    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        if (error != nullptr)
            *error = "the media pipeline does not start (device busy or missing?)";
        return false;
    }
    return true;
}

bool WebRtcPeer::buildPublisher(std::string *error)
{
    std::string video;
    std::string audio;
    if (!videoSourceText(m_config, &video, error) || !audioSourceText(m_config, &audio, error))
        return false;
    // This element changes nothing itself. It gives the stamping probe below a named pad, placed
    // before the tee so that the local view and the encoded picture carry the same stamp.
    if (m_config.source == SourceKind::TestPattern)
        video += " ! identity name=stamp";
    // The picture splits at the tee: one branch feeds the local view through a two-buffer queue
    // that discards old frames when the callback is slow, the other encodes for sending. The valve
    // sits before the encoder, so a switched-off camera costs no encoding. The level interval is
    // in nanoseconds: 100000000 is 100 ms, ten messages a second.
    const std::string description = "webrtcbin name=webrtc bundle-policy=max-bundle " + video
        + " ! tee name=vtee vtee. ! queue leaky=downstream max-size-buffers=2 ! appsink name=framesink "
          "emit-signals=true sync=false max-buffers=1 drop=true "
          "vtee. ! queue ! valve name=vvalve ! vp8enc deadline=1 cpu-used=8 keyframe-max-dist=30 "
          "target-bitrate=600000 ! rtpvp8pay pt=96 ! application/x-rtp,media=video,encoding-name=VP8,payload=96 "
          "! webrtc. "
        + audio
        + " ! audioconvert ! audioresample ! audio/x-raw,rate=48000,channels=1 ! level name=level "
          "interval=100000000 post-messages=true ! valve name=avalve ! opusenc ! rtpopuspay pt=111 ! "
          "application/x-rtp,media=audio,encoding-name=OPUS,payload=111 ! webrtc.";
    GError *err = nullptr;
    m_pipeline = gst_parse_launch(description.c_str(), &err);
    // The parser can return a pipeline and an error together, for example when one element is
    // missing, so both are checked and a partial pipeline is released.
    if (m_pipeline == nullptr || err != nullptr) {
        if (error != nullptr)
            *error = std::string("media elements missing: ") + (err != nullptr ? err->message : "?");
        g_clear_error(&err);
        if (m_pipeline != nullptr) {
            gst_object_unref(m_pipeline);
            m_pipeline = nullptr;
        }
        return false;
    }
    // Each lookup by name returns a reference of its own; these three are kept until stop() drops
    // them.
    m_webrtc = gst_bin_get_by_name(GST_BIN(m_pipeline), "webrtc");
    m_videoValve = gst_bin_get_by_name(GST_BIN(m_pipeline), "vvalve");
    m_audioValve = gst_bin_get_by_name(GST_BIN(m_pipeline), "avalve");
    // The flags may have been changed before start(), when there was no valve to set, so they are
    // applied here.
    g_object_set(m_videoValve, "drop", !m_videoOn.load(), nullptr);
    g_object_set(m_audioValve, "drop", !m_audioOn.load(), nullptr);
    if (GstElement *stamp = gst_bin_get_by_name(GST_BIN(m_pipeline), "stamp")) {
        GstPad *pad = gst_element_get_static_pad(stamp, "src");
        // Draws the test frame into each buffer as it passes. The probe holds a bare pointer to
        // the peer, so the pipeline must have stopped before the peer goes away; the destructor
        // sees to that through stop().
        gst_pad_add_probe(
            pad, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad *probePad, GstPadProbeInfo *info, gpointer data) -> GstPadProbeReturn {
                auto *self = static_cast<WebRtcPeer *>(data);
                GstCaps *padCaps = gst_pad_get_current_caps(probePad);
                GstVideoInfo videoInfo;
                const bool known = padCaps != nullptr && gst_video_info_from_caps(&videoInfo, padCaps);
                if (padCaps != nullptr)
                    gst_caps_unref(padCaps);
                // Without known caps the plane layout cannot be worked out, so the buffer passes
                // on unstamped.
                if (!known)
                    return GST_PAD_PROBE_OK;
                // This may return a copy in place of a shared buffer and uses up the old
                // reference, so the result must be stored back in the probe info. Otherwise the
                // pipeline would go on with a pointer it no longer owns.
                GstBuffer *buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
                GST_PAD_PROBE_INFO_DATA(info) = buffer;
                GstVideoFrame frame;
                if (gst_video_frame_map(&frame, &videoInfo, buffer, GST_MAP_WRITE)) {
                    synthrtc::I420Planes planes {static_cast<uint8_t *>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                        static_cast<uint8_t *>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 1)),
                        static_cast<uint8_t *>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 2)),
                        GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 1),
                        GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 2)};
                    // The counter rises only for frames that could be mapped, so its numbers have
                    // no gap at a frame left unstamped.
                    drawTestFrame(planes, GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame), self->m_ownUid,
                        self->m_counter++, wallStampMs());
                    gst_video_frame_unmap(&frame);
                }
                return GST_PAD_PROBE_OK;
            },
            this, nullptr);
        gst_object_unref(pad);
        gst_object_unref(stamp);
    }
    GstElement *sink = gst_bin_get_by_name(GST_BIN(m_pipeline), "framesink");
    g_signal_connect(sink, "new-sample", G_CALLBACK(newSampleThunk), this);
    gst_object_unref(sink);
    // Done before the pipeline plays, so the address is known to the agent before negotiation
    // makes it gather candidates.
    addIceAddress();
    g_signal_connect(m_webrtc, "on-negotiation-needed", G_CALLBACK(negotiationNeededThunk), this);
    g_signal_connect(m_webrtc, "on-ice-candidate", G_CALLBACK(iceCandidateThunk), this);
    return true;
}

// No handler for needed negotiation is connected here: this side waits for the offer and answers
// it in setRemoteDescriptionOn. Media branches are added later, from onIncomingPad.
bool WebRtcPeer::buildSubscriber(std::string *error)
{
    m_pipeline = gst_pipeline_new(nullptr);
    m_webrtc = gst_element_factory_make("webrtcbin", "webrtc");
    if (m_webrtc == nullptr) {
        if (error != nullptr)
            *error = "media elements missing: webrtcbin";
        gst_object_unref(m_pipeline);
        m_pipeline = nullptr;
        return false;
    }
    g_object_set(m_webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
    gst_bin_add(GST_BIN(m_pipeline), m_webrtc);
    gst_object_ref(m_webrtc); // the pipeline's reference and ours, as gst_bin_get_by_name gives
    addIceAddress();
    g_signal_connect(m_webrtc, "pad-added", G_CALLBACK(padAddedThunk), this);
    g_signal_connect(m_webrtc, "on-ice-candidate", G_CALLBACK(iceCandidateThunk), this);
    return true;
}

// Libnice leaves loopback-flagged interfaces out when it lists them, and a test network has only
// such an address; naming the address makes it the one ICE uses.
void WebRtcPeer::addIceAddress()
{
    if (m_config.iceAddress.empty())
        return;
    GObject *ice = nullptr;
    // Reading an object property returns a new reference, hence the two unrefs at the end, one for
    // the ICE object and one for the agent inside it.
    g_object_get(m_webrtc, "ice-agent", &ice, nullptr);
    if (ice == nullptr)
        return;
    NiceAgent *agent = nullptr;
    g_object_get(ice, "agent", &agent, nullptr);
    if (agent != nullptr) {
        g_object_set(agent, "upnp", FALSE, nullptr);
        NiceAddress address;
        nice_address_init(&address);
        // Text that does not parse as an IP address is skipped, and the agent then keeps to its
        // own list of interfaces.
        if (nice_address_set_from_string(&address, m_config.iceAddress.c_str()))
            nice_agent_add_local_address(agent, &address);
        g_object_unref(agent);
    }
    g_object_unref(ice);
}

void WebRtcPeer::negotiationNeededThunk(GstElement *, void *self)
{
    static_cast<WebRtcPeer *>(self)->onNegotiationNeeded();
}

namespace {

// Carries one create-offer or create-answer request to its reply. It is allocated per request,
// holds a reference on webrtcbin so the element outlives the wait, and is deleted by
// onDescriptionCreated.
struct PromiseContext
{
    WebRtcPeer *peer;
    GstElement *webrtc;
    std::function<void(const std::string &)> done;
    const char *field;
};

std::string sdpText(GstWebRTCSessionDescription *description)
{
    gchar *text = gst_sdp_message_as_text(description->sdp);
    std::string sdp = text != nullptr ? text : "";
    g_free(text);
    return sdp;
}

// Sets the description made by create-offer or create-answer as the local one and hands its text out.
void onDescriptionCreated(GstPromise *promise, gpointer data)
{
    auto *context = static_cast<PromiseContext *>(data);
    GstWebRTCSessionDescription *description = nullptr;
    // The change function runs once the promise is settled, so this wait returns at once and only
    // tells a reply from an interrupted or expired request.
    if (gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED) {
        const GstStructure *reply = gst_promise_get_reply(promise);
        if (reply != nullptr)
            gst_structure_get(reply, context->field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr);
    }
    // The structure getter made a copy of the description, so dropping the promise and its reply
    // here leaves it valid.
    gst_promise_unref(promise);
    if (description != nullptr) {
        // The local description is set before its text is handed out, so the far end's reply
        // cannot be applied ahead of it.
        g_signal_emit_by_name(context->webrtc, "set-local-description", description, nullptr);
        context->done(sdpText(description));
        gst_webrtc_session_description_free(description);
    } else {
        // Empty text stands for failure; the function set in createDescription turns it into an
        // error message.
        context->done(std::string());
    }
    gst_object_unref(context->webrtc);
    delete context;
}

} // namespace

void WebRtcPeer::onNegotiationNeeded()
{
    if (m_stopped)
        return;
    createDescription(m_webrtc, "offer");
}

// The kind serves as signal suffix, reply field and error word: "offer" gives the signal
// "create-offer", the field "offer" and "no offer could be made". Only its pointer is kept until
// the reply, so pass a string literal.
void WebRtcPeer::createDescription(GstElement *webrtc, const char *kind)
{
    auto *context = new PromiseContext {this, GST_ELEMENT(gst_object_ref(webrtc)), nullptr, kind};
    context->done = [this, kind](const std::string &sdp) {
        if (sdp.empty()) {
            if (m_callbacks.failed)
                m_callbacks.failed(std::string("no ") + kind + " could be made");
        } else if (!m_stopped && m_callbacks.localDescription) {
            m_callbacks.localDescription(sdp);
        }
    };
    const std::string signal = std::string("create-") + kind;
    GstPromise *promise = gst_promise_new_with_change_func(onDescriptionCreated, context, nullptr);
    g_signal_emit_by_name(webrtc, signal.c_str(), nullptr, promise);
}

void WebRtcPeer::setRemoteDescription(const std::string &sdp)
{
    GstElement *webrtc = nullptr;
    {
        // Not held across the waits below: the streaming threads take it when pads appear.
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_webrtc == nullptr || m_stopped)
            return;
        // The extra reference keeps the element alive during the wait even if stop() drops the
        // peer's own meanwhile.
        webrtc = GST_ELEMENT(gst_object_ref(m_webrtc));
    }
    setRemoteDescriptionOn(webrtc, sdp);
    gst_object_unref(webrtc);
}

void WebRtcPeer::setRemoteDescriptionOn(GstElement *webrtc, const std::string &sdp)
{
    GstSDPMessage *message = nullptr;
    gst_sdp_message_new_from_text(sdp.c_str(), &message);
    if (message == nullptr) {
        if (m_callbacks.failed)
            m_callbacks.failed("the media server's description is not SDP");
        return;
    }
    const bool offer = m_role == Role::Subscriber;
    // The description takes ownership of the parsed message, so freeing the description later
    // frees both.
    GstWebRTCSessionDescription *description
        = gst_webrtc_session_description_new(offer ? GST_WEBRTC_SDP_TYPE_OFFER : GST_WEBRTC_SDP_TYPE_ANSWER, message);
    GstPromise *promise = gst_promise_new();
    g_signal_emit_by_name(webrtc, "set-remote-description", description, promise);
    // Blocks the caller until webrtcbin has processed the description, because a subscriber's
    // answer can be made only once the offer is in place.
    gst_promise_wait(promise);
    gst_promise_unref(promise);
    gst_webrtc_session_description_free(description);
    if (!offer)
        return;
    createDescription(webrtc, "answer");
}

// Candidates that are empty, or that come before start() or after stop(), are dropped without a
// report.
void WebRtcPeer::addRemoteCandidate(int mline, const std::string &candidate)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_webrtc == nullptr || m_stopped || candidate.empty())
        return;
    g_signal_emit_by_name(m_webrtc, "add-ice-candidate", guint(mline), candidate.c_str());
}

void WebRtcPeer::iceCandidateThunk(GstElement *, unsigned mline, char *candidate, void *self)
{
    auto *peer = static_cast<WebRtcPeer *>(self);
    if (!peer->m_stopped && peer->m_callbacks.iceCandidate)
        peer->m_callbacks.iceCandidate(int(mline), candidate != nullptr ? candidate : "");
}

void WebRtcPeer::padAddedThunk(GstElement *, GstPad *pad, void *self)
{
    static_cast<WebRtcPeer *>(self)->onIncomingPad(pad);
}

void WebRtcPeer::onIncomingPad(GstPad *pad)
{
    // Webrtcbin announces its sink pads through the same signal; only source pads carry received
    // media.
    if (m_stopped || GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        return;
    // The order matters: the handler is connected before the decoder runs, so no decoded pad is
    // missed, and the decoder is in the pipeline and brought to its state before data is linked to
    // it.
    GstElement *decode = gst_element_factory_make("decodebin", nullptr);
    g_signal_connect(decode, "pad-added", G_CALLBACK(decodedPadThunk), this);
    gst_bin_add(GST_BIN(m_pipeline), decode);
    gst_element_sync_state_with_parent(decode);
    GstPad *sinkPad = gst_element_get_static_pad(decode, "sink");
    gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
}

void WebRtcPeer::decodedPadThunk(GstElement *, GstPad *pad, void *self)
{
    static_cast<WebRtcPeer *>(self)->onDecodedPad(pad);
}

void WebRtcPeer::onDecodedPad(GstPad *pad)
{
    if (m_stopped)
        return;
    // A pad may not have fixed caps yet; the caps it could produce are then enough to tell video
    // from audio.
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (caps == nullptr)
        caps = gst_pad_query_caps(pad, nullptr);
    const char *name = gst_structure_get_name(gst_caps_get_structure(caps, 0));
    const bool video = g_str_has_prefix(name, "video/");
    const bool audio = g_str_has_prefix(name, "audio/");
    gst_caps_unref(caps);
    std::string description;
    if (video) {
        // The conversion to I420 is required, since mapI420Frame refuses other formats.
        description = "queue ! valve name=vvalve ! videoconvert ! video/x-raw,format=I420 ! appsink name=framesink "
                      "emit-signals=true sync=false max-buffers=1 drop=true";
    } else if (audio) {
        const std::string sink = audioSinkText(m_config, false);
        description = "queue ! audioconvert ! audioresample ! level name=level interval=100000000 "
                      "post-messages=true ! valve name=avalve ! "
            + sink;
    } else {
        return;
    }
    GError *err = nullptr;
    // TRUE exposes the unlinked end of the first element as a pad of the bin named "sink", which
    // is the pad linked at the end of this method.
    GstElement *bin = gst_parse_bin_from_description(description.c_str(), TRUE, &err);
    if (bin == nullptr || err != nullptr) {
        if (m_callbacks.failed)
            m_callbacks.failed(std::string("media elements missing: ") + (err != nullptr ? err->message : "?"));
        g_clear_error(&err);
        return;
    }
    gst_bin_add(GST_BIN(m_pipeline), bin);
    if (video) {
        GstElement *sink = gst_bin_get_by_name(GST_BIN(bin), "framesink");
        g_signal_connect(sink, "new-sample", G_CALLBACK(newSampleThunk), this);
        gst_object_unref(sink);
        // This runs on a streaming thread, so the new valve is published under the lock that
        // stop() and setVideoFlowing take.
        std::lock_guard<std::mutex> guard(m_mutex);
        m_videoValve = gst_bin_get_by_name(GST_BIN(bin), "vvalve");
        g_object_set(m_videoValve, "drop", !m_videoOn.load(), nullptr);
    } else {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_audioValve = gst_bin_get_by_name(GST_BIN(bin), "avalve");
        g_object_set(m_audioValve, "drop", !m_audioOn.load(), nullptr);
    }
    gst_element_sync_state_with_parent(bin);
    GstPad *sinkPad = gst_element_get_static_pad(bin, "sink");
    gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
}

// On false nothing stays mapped and the frame must not be unmapped. On true the planes point into
// the sample, so keep it until after the unmap. Strides can exceed the plane's width, so rows must
// be stepped by stride.
bool mapI420Frame(GstSample *sample, GstVideoFrame *frame, LiveVideoFrame *out)
{
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample))
        || GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_I420
        || !gst_video_frame_map(frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ))
        return false;
    out->width = GST_VIDEO_FRAME_WIDTH(frame);
    out->height = GST_VIDEO_FRAME_HEIGHT(frame);
    out->y = static_cast<const uint8_t *>(GST_VIDEO_FRAME_PLANE_DATA(frame, 0));
    out->u = static_cast<const uint8_t *>(GST_VIDEO_FRAME_PLANE_DATA(frame, 1));
    out->v = static_cast<const uint8_t *>(GST_VIDEO_FRAME_PLANE_DATA(frame, 2));
    out->strideY = GST_VIDEO_FRAME_PLANE_STRIDE(frame, 0);
    out->strideU = GST_VIDEO_FRAME_PLANE_STRIDE(frame, 1);
    out->strideV = GST_VIDEO_FRAME_PLANE_STRIDE(frame, 2);
    return true;
}

int WebRtcPeer::newSampleThunk(GstElement *sink, void *self)
{
    static_cast<WebRtcPeer *>(self)->handOut(sink);
    return GST_FLOW_OK;
}

// The sample is pulled even when the picture is switched off, which empties the sink. The flag
// check matters most for a publisher: its local view branches off before the valve, so only this
// check stops it.
void WebRtcPeer::handOut(GstElement *sink)
{
    GstSample *sample = gst_app_sink_pull_sample(GST_APP_SINK(sink));
    if (sample == nullptr)
        return;
    GstVideoFrame frame;
    LiveVideoFrame out;
    if (!m_stopped && m_videoOn && mapI420Frame(sample, &frame, &out)) {
        // Counts every mapped frame, whether or not a callback is set.
        ++m_frames;
        if (m_callbacks.videoFrame)
            m_callbacks.videoFrame(out);
        gst_video_frame_unmap(&frame);
    }
    gst_sample_unref(sample);
}

namespace {

GstBusSyncReply busThunk(GstBus *, GstMessage *message, gpointer data)
{
    auto *peer = static_cast<WebRtcPeer *>(data);
    peer->onBusMessage(message);
    // Dropping keeps messages out of the bus's queue, which nothing here reads; all handling takes
    // place on the posting thread.
    return GST_BUS_DROP;
}

} // namespace

void WebRtcPeer::onBusMessage(GstMessage *message)
{
    if (m_stopped)
        return;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError *err = nullptr;
        gst_message_parse_error(message, &err, nullptr);
        const std::string text = err != nullptr ? err->message : "media pipeline error";
        g_clear_error(&err);
        if (m_callbacks.failed)
            m_callbacks.failed(text);
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ELEMENT) {
        const GstStructure *structure = gst_message_get_structure(message);
        if (structure != nullptr && gst_structure_has_name(structure, "level")) {
            const int level = liveRtc::levelOf(structure);
            // The level element stands before the valve and goes on measuring while sound is off,
            // so the flag has to silence the meter. A level of -1 means there was no reading.
            if (level >= 0 && m_audioOn && m_callbacks.audioLevel)
                m_callbacks.audioLevel(level);
        }
    }
}

void WebRtcPeer::setVideoFlowing(bool on)
{
    // The flag is stored before the lock is taken. If onDecodedPad is just adding the valve,
    // either it reads the new flag, or this call gets the lock after it and finds the valve, so
    // the change is not lost.
    m_videoOn = on;
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_videoValve != nullptr)
        g_object_set(m_videoValve, "drop", !on, nullptr);
}

void WebRtcPeer::setAudioFlowing(bool on)
{
    m_audioOn = on;
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_audioValve != nullptr)
        g_object_set(m_audioValve, "drop", !on, nullptr);
}

namespace {

// The reply holds one nested structure per statistic. Bytes and packets are summed over streams:
// 1000 bytes of video and 200 of audio give 1200. A null reply gives the defaults.
PeerCounters countersOf(const GstStructure *reply, bool publisher)
{
    PeerCounters counters;
    const int fields = reply != nullptr ? gst_structure_n_fields(reply) : 0;
    for (int i = 0; i < fields; ++i) {
        const GValue *value = gst_structure_get_value(reply, gst_structure_nth_field_name(reply, i));
        if (value == nullptr || !GST_VALUE_HOLDS_STRUCTURE(value))
            continue;
        const GstStructure *stat = gst_value_get_structure(value);
        GstWebRTCStatsType type;
        if (!gst_structure_get(stat, "type", GST_TYPE_WEBRTC_STATS_TYPE, &type, nullptr))
            continue;
        guint64 u64 = 0;
        gint64 i64 = 0;
        double seconds = 0;
        if (type == GST_WEBRTC_STATS_OUTBOUND_RTP) {
            if (gst_structure_get_uint64(stat, "bytes-sent", &u64))
                counters.bytesSent += u64;
            if (gst_structure_get_uint64(stat, "packets-sent", &u64))
                counters.packetsSent += int64_t(u64);
        } else if (type == GST_WEBRTC_STATS_INBOUND_RTP) {
            if (gst_structure_get_uint64(stat, "bytes-received", &u64))
                counters.bytesReceived += u64;
            if (gst_structure_get_uint64(stat, "packets-received", &u64))
                counters.packetsReceived += int64_t(u64);
            // Loss can be reported as negative when duplicates arrive, so each stream is clamped
            // before adding: -2 and 5 give 5, not 3. A subscriber counts its own loss here; a
            // publisher takes it from the far end's reports below.
            if (!publisher && gst_structure_get_int64(stat, "packets-lost", &i64))
                counters.packetsLost += std::max<gint64>(0, i64);
        } else if (type == GST_WEBRTC_STATS_REMOTE_INBOUND_RTP) {
            if (publisher && gst_structure_get_int64(stat, "packets-lost", &i64))
                counters.packetsLost += std::max<gint64>(0, i64);
            // Seconds become milliseconds, 0.05 giving 50, and the slowest stream wins. A zero is
            // passed over, so the value stays at -1 until there is a real measurement.
            if (gst_structure_get_double(stat, "round-trip-time", &seconds) && seconds > 0)
                counters.roundTripMs = std::max(counters.roundTripMs, seconds * 1000.0);
        }
    }
    return counters;
}

void onStatsAnswered(GstPromise *promise, gpointer data)
{
    auto &cache = *static_cast<std::shared_ptr<WebRtcPeer::CounterCache> *>(data);
    const bool replied = gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED;
    // The reply is read before the lock is taken, so callers of counters() wait only for a short
    // copy.
    const PeerCounters counters
        = replied ? countersOf(gst_promise_get_reply(promise), cache->publisher) : PeerCounters();
    std::lock_guard<std::mutex> guard(cache->mutex);
    cache->pending = false;
    // A request that ends without a reply keeps the previous counters and does not raise the
    // answered count.
    if (replied) {
        cache->latest = counters;
        ++cache->answered;
    }
}

// Runs when the promise is freed. The inner scope must end before the delete: this may be the last
// owner, and the mutex would otherwise be destroyed while still locked.
void releaseCache(gpointer data)
{
    auto *cache = static_cast<std::shared_ptr<WebRtcPeer::CounterCache> *>(data);
    {
        // A request dropped unanswered must not keep the next one from going out.
        std::lock_guard<std::mutex> guard((*cache)->mutex);
        (*cache)->pending = false;
    }
    delete cache;
}

} // namespace

void WebRtcPeer::refreshCounters()
{
    GstElement *webrtc = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_webrtc == nullptr || m_stopped)
            return;
        webrtc = GST_ELEMENT(gst_object_ref(m_webrtc));
    }
    {
        std::lock_guard<std::mutex> guard(m_counterCache->mutex);
        if (m_counterCache->pending) {
            gst_object_unref(webrtc);
            return;
        }
        // Set before the signal goes out, because the answer can arrive on another thread before
        // the emission returns.
        m_counterCache->pending = true;
    }
    // The answer comes from webrtcbin's own thread; nothing here waits for it.
    GstPromise *promise = gst_promise_new_with_change_func(
        onStatsAnswered, new std::shared_ptr<CounterCache>(m_counterCache), releaseCache);
    // The null pad asks for the statistics of the whole connection rather than of one stream.
    g_signal_emit_by_name(webrtc, "get-stats", nullptr, promise);
    gst_promise_unref(promise);
    gst_object_unref(webrtc);
}

PeerCounters WebRtcPeer::counters() const
{
    std::lock_guard<std::mutex> guard(m_counterCache->mutex);
    return m_counterCache->latest;
}

// A rise in this number tells a caller that counters() holds a new answer even if its values are
// unchanged. The two calls lock separately, so an answer may land between them.
uint64_t WebRtcPeer::countersAnswered() const
{
    std::lock_guard<std::mutex> guard(m_counterCache->mutex);
    return m_counterCache->answered;
}

void WebRtcPeer::stop()
{
    // Only the first caller goes on; the destructor's later call returns here. Setting the flag
    // first also makes callbacks already under way turn back early.
    if (m_stopped.exchange(true))
        return;
    GstElement *pipeline = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        pipeline = m_pipeline;
        m_pipeline = nullptr;
    }
    // The lock is not held here: going to NULL waits for the streaming threads, and one of them
    // may be waiting for that lock in onDecodedPad. For the same reason stop() must not be called
    // from a GStreamer thread.
    if (pipeline != nullptr)
        gst_element_set_state(pipeline, GST_STATE_NULL);
    std::lock_guard<std::mutex> guard(m_mutex);
    // Null pointers are skipped, so this also works after a failed start or for a subscriber that
    // received no media.
    for (GstElement **element : {&m_webrtc, &m_videoValve, &m_audioValve}) {
        if (*element != nullptr)
            gst_object_unref(*element);
        *element = nullptr;
    }
    if (pipeline != nullptr)
        gst_object_unref(pipeline);
}

} // namespace liveRtc
