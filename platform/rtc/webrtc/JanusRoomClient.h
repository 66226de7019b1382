// Joins one class channel on the media server's video room: publishes the own media, subscribes to
// every other member's, follows members coming and going, and rejoins after losing the server.
// Lives on the live session's worker thread.
#pragma once

#include "platform/rtc/webrtc/LiveMediaConfig.h"
#include "platform/rtc/webrtc/LiveMediaListener.h"
#include "platform/rtc/webrtc/WebRtcPeer.h"

#include <QJsonObject>
#include <QObject>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace liveRtc {

// A numeric room id for a channel name: the number itself when it is one, else a stable hash.
uint64_t roomIdForChannel(const std::string &channel);

class JanusRoomClient : public QObject
{
    Q_OBJECT

public:
    JanusRoomClient(const LiveMediaConfig &config, LiveMediaListener *listener);
    ~JanusRoomClient() override;

    // These run on the worker thread (the session queues them there).
    void join(const std::string &channel, const std::string &pin, uint32_t uid);
    void leave();
    void setLocalVideo(bool on);
    void setLocalAudio(bool on);
    void setRemoteVideo(uint32_t uid, bool on);
    void setRemoteAudio(uint32_t uid, bool on);
    // Stops every peer and timer; afterwards nothing reaches the listener.
    void shutdown();

    // Test and benchmark hooks: the media server's poll period and the rejoin pause.
    static constexpr int kRejoinPauseMs = 2000;
    static constexpr int kStatsPeriodMs = 2000;
    // Well inside the server's 60 s session time-out (LiveMediaConfig::keepAliveMs overrides it).
    static constexpr int kKeepAlivePeriodMs = 25000;

private:
    struct Subscriber
    {
        uint64_t handle = 0;
        std::unique_ptr<WebRtcPeer> peer;
        uint64_t lastBytes = 0;
        uint64_t lastFrames = 0;
        int64_t lastReceived = 0;
        int64_t lastLost = 0;
        int width = 0;
        int height = 0;
    };
    using Reply = std::function<void(const QJsonObject &answer)>;
    using Failure = std::function<void(int code, const QString &reason)>;

    void post(const QString &path, QJsonObject body, Reply onReply, Failure onFailure);
    void pluginMessage(uint64_t handle, const QJsonObject &body, const QJsonObject &jsep, Reply onEvent);
    void startSession();
    void attach(Reply onAttached);
    void joinAsPublisher();
    void startPublishing();
    void subscribe(uint32_t feed);
    void dropSubscriber(uint32_t feed);
    void poll();
    void keepAlive();
    void handleEvent(const QJsonObject &event);
    void handlePluginEvent(uint64_t sender, const QJsonObject &data, const QJsonObject &jsep);
    void addPublishers(const QJsonArray &publishers);
    void memberLeft(uint32_t feed, LeaveReason reason);
    void trickle(uint64_t handle, int mline, const std::string &candidate);
    void flushTrickles(uint64_t handle);
    void connectionLost(const QString &why);
    void fail(int code, const QString &reason);
    void tearDown(bool destroySession);
    void collectStats();

    const LiveMediaConfig m_config;
    LiveMediaListener *m_listener;
    QNetworkAccessManager *m_network = nullptr;
    QTimer *m_statsTimer = nullptr;
    QTimer *m_rejoinTimer = nullptr;
    QTimer *m_keepAliveTimer = nullptr;
    QNetworkReply *m_pollReply = nullptr;
    QUrl m_base;

    std::string m_channel;
    std::string m_pin;
    uint32_t m_uid = 0;
    uint64_t m_room = 0;
    bool m_wanted = false; // join asked and not left
    bool m_joinedOnce = false;
    bool m_lost = false;
    bool m_shutDown = false;
    uint64_t m_generation = 0; // bumped by every tear-down; late answers of an older one are ignored

    uint64_t m_session = 0;
    uint64_t m_publisherHandle = 0;
    std::unique_ptr<WebRtcPeer> m_publisher;
    bool m_localVideo = true;
    bool m_localAudio = true;
    uint64_t m_lastSentBytes = 0;
    uint64_t m_lastSentFrames = 0;
    std::set<uint32_t> m_members; // reported joined
    std::map<uint32_t, Subscriber> m_subscribers;
    std::set<uint32_t> m_remoteVideoOff;
    std::set<uint32_t> m_remoteAudioOff;
    std::map<QString, Reply> m_pending; // plugin events awaited by transaction
    std::map<uint64_t, std::vector<std::pair<int, std::string>>> m_heldTrickles; // before the description went
    std::set<uint64_t> m_describedHandles;
};

} // namespace liveRtc
