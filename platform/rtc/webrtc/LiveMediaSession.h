// The live media back-end of one engine: a worker thread running the room client, so that the HTTP
// exchange with the media server and the media pipelines never run on the caller's thread.
#pragma once

#include "platform/rtc/webrtc/LiveMediaConfig.h"
#include "platform/rtc/webrtc/LiveMediaListener.h"

#include <QThread>

#include <cstdint>
#include <memory>
#include <string>

namespace liveRtc {

class JanusRoomClient;

class LiveMediaSession
{
public:
    // The listener must outlive the session; after the destructor returns it is not called again.
    LiveMediaSession(const LiveMediaConfig &config, LiveMediaListener *listener);
    ~LiveMediaSession();
    LiveMediaSession(const LiveMediaSession &) = delete;
    LiveMediaSession &operator=(const LiveMediaSession &) = delete;

    // All return at once; the work runs on the session's thread.
    void join(const std::string &channel, const std::string &pin, uint32_t uid);
    void leave();
    void setLocalVideo(bool on);
    void setLocalAudio(bool on);
    void setRemoteVideo(uint32_t uid, bool on);
    void setRemoteAudio(uint32_t uid, bool on);

private:
    template<typename Fn> void onThread(Fn fn);

    QThread m_thread;
    JanusRoomClient *m_client = nullptr; // lives on m_thread
};

} // namespace liveRtc
