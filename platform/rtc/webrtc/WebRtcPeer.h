// One WebRTC peer connection over GStreamer's webrtcbin: a publisher sends the local camera (or test
// pattern) and microphone (or tone); a subscriber receives one member's video and audio.
#pragma once

#include "platform/rtc/I420Frame.h"
#include "platform/rtc/webrtc/LiveMediaConfig.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;
typedef struct _GstMessage GstMessage;
typedef struct _GstSample GstSample;
typedef struct _GstVideoFrame GstVideoFrame;

namespace liveRtc {

// A frame in I420; the planes are valid only during the callback.
using LiveVideoFrame = I420FrameView;

// Maps an I420 sample into frame and points out at its planes; false for another format or a failed
// map. The caller unmaps frame after using out.
bool mapI420Frame(GstSample *sample, GstVideoFrame *frame, LiveVideoFrame *out);

// Counters read from the connection's statistics.
struct PeerCounters
{
    uint64_t bytesSent = 0;
    uint64_t bytesReceived = 0;
    int64_t packetsSent = 0;
    int64_t packetsReceived = 0;
    int64_t packetsLost = 0; // reported by the far end for what we sent, or counted for what we receive
    double roundTripMs = -1; // -1: not measured yet
};

class WebRtcPeer
{
public:
    enum class Role
    {
        Publisher,
        Subscriber
    };
    // Called on GStreamer's threads; they must not call back into the peer synchronously.
    struct Callbacks
    {
        std::function<void(const std::string &sdp)> localDescription; // offer or answer
        std::function<void(int mline, const std::string &candidate)> iceCandidate;
        std::function<void(const LiveVideoFrame &frame)> videoFrame; // captured (publisher) or decoded
        std::function<void(int level)> audioLevel; // 0-255, about ten times a second
        std::function<void(const std::string &error)> failed;
    };

    WebRtcPeer(Role role, const LiveMediaConfig &config, uint32_t ownUid, Callbacks callbacks);
    ~WebRtcPeer();
    WebRtcPeer(const WebRtcPeer &) = delete;
    WebRtcPeer &operator=(const WebRtcPeer &) = delete;

    // Builds the pipeline and sets it playing; a publisher then makes its offer. False with the
    // reason when an element is missing or a device cannot be opened.
    bool start(std::string *error);
    // The answer (publisher) or offer (subscriber, which then makes its answer).
    void setRemoteDescription(const std::string &sdp);
    void addRemoteCandidate(int mline, const std::string &candidate);
    // Publisher: stop or resume sending; subscriber: stop or resume delivering.
    void setVideoFlowing(bool on);
    void setAudioFlowing(bool on);
    // Asks the connection for its statistics without waiting: the answer, given on a GStreamer
    // thread, replaces the counters below. A request still unanswered is not repeated.
    void refreshCounters();
    // The counters of the latest answer (all zero before the first); returns at once.
    PeerCounters counters() const;
    // Statistics requests answered so far.
    uint64_t countersAnswered() const;
    void stop();

    // Bus messages, from the thread that posts them.
    void onBusMessage(GstMessage *message);

    // The latest counters, kept apart from the peer for the statistics request that answers them.
    struct CounterCache;

    // Frames handed out since start.
    uint64_t framesDelivered() const { return m_frames.load(); }

private:
    bool buildPublisher(std::string *error);
    bool buildSubscriber(std::string *error);
    void onNegotiationNeeded();
    void setRemoteDescriptionOn(GstElement *webrtc, const std::string &sdp);
    // Asks webrtc for an "offer" or an "answer"; the result reaches the callbacks.
    void createDescription(GstElement *webrtc, const char *kind);
    void onIncomingPad(GstPad *pad);
    void onDecodedPad(GstPad *pad);
    void handOut(GstElement *sink);
    void addIceAddress();

    static void negotiationNeededThunk(GstElement *webrtc, void *self);
    static void iceCandidateThunk(GstElement *webrtc, unsigned mline, char *candidate, void *self);
    static void padAddedThunk(GstElement *element, GstPad *pad, void *self);
    static void decodedPadThunk(GstElement *element, GstPad *pad, void *self);
    static int newSampleThunk(GstElement *sink, void *self);

    const Role m_role;
    const LiveMediaConfig m_config;
    const uint32_t m_ownUid;
    Callbacks m_callbacks;
    std::mutex m_mutex; // guards the element pointers against stop()
    GstElement *m_pipeline = nullptr;
    GstElement *m_webrtc = nullptr;
    GstElement *m_videoValve = nullptr;
    GstElement *m_audioValve = nullptr;
    std::atomic<bool> m_videoOn {true};
    std::atomic<bool> m_audioOn {true};
    std::atomic<bool> m_stopped {false};
    std::atomic<uint64_t> m_frames {0};
    std::atomic<uint32_t> m_counter {0};
    // Shared with an unanswered statistics request, which may outlive the peer.
    std::shared_ptr<CounterCache> m_counterCache;
};

} // namespace liveRtc
