/*
 * Takes part in one Janus video room over HTTP: requests go out as POSTs, and a chain of long
 * polls brings the events that answer them or tell of members. Joining creates a session, attaches
 * a handle and joins as publisher; then the own media is published, and each member is received
 * through its own handle and peer. Every tearDown raises m_generation, by which late callbacks see
 * that their session is over. Peer descriptions and candidates are queued to this object's thread,
 * while frames and sound levels go straight to the listener.
 */
#include "platform/rtc/webrtc/JanusRoomClient.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUuid>
#include <QVariant>
#include <QtDebug>

namespace liveRtc {

namespace {

constexpr int kUnauthorized = 433; // the video room's "wrong pin"
constexpr int kNoSuchRoom = 426;
constexpr int kNoSuchSession = 458;
constexpr qint64 kMaxAnswerBytes = 1 << 20; // a media server answer is a few kB

QString transactionId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Returns 0 for a missing, negative or non-numeric value, so callers use 0 as "no id".
uint64_t idOf(const QJsonValue &value)
{
    // Read as the integer the parser kept: through double, ids above 2^53 would change.
    const QVariant exact = value.toVariant();
    // For example, 9007199254740993 is kept here but would come out of a double as
    // 9007199254740992.
    if (exact.userType() == QMetaType::LongLong)
        return exact.toLongLong() > 0 ? uint64_t(exact.toLongLong()) : 0;
    // Numbers beyond the signed 64-bit range arrive as double. The upper bound is 2^64, since
    // converting a larger double to uint64_t is undefined.
    return value.isDouble() && value.toDouble() > 0 && value.toDouble() < 18446744073709551616.0
        ? uint64_t(value.toDouble())
        : 0;
}

// An answer that grows past the bound is cut off, and its request fails, rather than filling memory.
void limitAnswer(QNetworkReply *reply)
{
    // The abort makes the reply finish with an error, so it takes the normal failure path of post
    // or poll. With the reply itself as context, the connection ends when the reply is deleted.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxAnswerBytes)
            reply->abort();
    });
}

} // namespace

// Maps a channel name to the same room number on every client. A change to this mapping would put
// clients with the old and the new one into different rooms.
uint64_t roomIdForChannel(const std::string &channel)
{
    constexpr uint64_t kMaxSafe = (uint64_t(1) << 53) - 1; // rooms travel as JSON numbers
    // Fifteen digits stay below 2^53, so such a channel is used as its own number: "42" and "0042"
    // both give room 42. "0" and longer numbers are hashed like names.
    bool digits = !channel.empty() && channel.size() <= 15;
    for (const char c : channel)
        digits = digits && c >= '0' && c <= '9';
    if (digits && std::stoull(channel) > 0)
        return std::stoull(channel);
    uint64_t hash = 1469598103934665603ull;
    for (const char c : channel) {
        hash ^= uint8_t(c);
        hash *= 1099511628211ull;
    }
    // The mask keeps the number exact as a JSON double, and the set lowest bit keeps it from being
    // 0.
    return (hash & kMaxSafe) | 1;
}

JanusRoomClient::JanusRoomClient(const LiveMediaConfig &config, LiveMediaListener *listener)
    : m_config(config)
    , m_listener(listener)
{ }

JanusRoomClient::~JanusRoomClient()
{
    shutdown();
}

// Starts a new membership and ends the previous session first. The outcome comes through the
// listener; an unusable address is reported before this returns, and after shutdown the call does
// nothing.
void JanusRoomClient::join(const std::string &channel, const std::string &pin, uint32_t uid)
{
    if (m_shutDown)
        return;
    if (m_network == nullptr) {
        // Made here, on the worker thread, not in the constructor.
        m_network = new QNetworkAccessManager(this);
        m_statsTimer = new QTimer(this);
        m_statsTimer->setInterval(kStatsPeriodMs);
        connect(m_statsTimer, &QTimer::timeout, this, &JanusRoomClient::collectStats);
        m_rejoinTimer = new QTimer(this);
        // Fires once per start; connectionLost starts it after a loss.
        m_rejoinTimer->setSingleShot(true);
        m_rejoinTimer->setInterval(kRejoinPauseMs);
        connect(m_rejoinTimer, &QTimer::timeout, this, &JanusRoomClient::startSession);
        m_keepAliveTimer = new QTimer(this);
        m_keepAliveTimer->setInterval(m_config.keepAliveMs > 0 ? m_config.keepAliveMs : kKeepAlivePeriodMs);
        connect(m_keepAliveTimer, &QTimer::timeout, this, &JanusRoomClient::keepAlive);
    }
    // Must come before m_base changes, because the request that destroys the old session is sent
    // to the old address.
    tearDown(true);
    m_base = QUrl(QString::fromStdString(m_config.serverUrl));
    if (!m_base.isValid() || (m_base.scheme() != QLatin1String("http") && m_base.scheme() != QLatin1String("https"))) {
        m_listener->onLiveJoinFailed(-1, "no media server address");
        return;
    }
    // The channel key goes to the server in the join: in the clear only to this machine; any other
    // server is reached over https, whose certificate Qt verifies.
    const QHostAddress host(m_base.host());
    // The host name "localhost" does not parse as an address, so isLoopback alone would miss it.
    const bool local = host.isLoopback() || m_base.host() == QLatin1String("localhost");
    if (m_base.scheme() == QLatin1String("http") && !local) {
        m_listener->onLiveJoinFailed(-1, "a media server on another machine must be reached over https");
        return;
    }
    // A media server on this machine is reached directly, never through a proxy.
    if (local)
        m_network->setProxy(QNetworkProxy::NoProxy);
    m_channel = channel;
    m_pin = pin;
    m_uid = uid;
    m_room = roomIdForChannel(channel);
    m_wanted = true;
    // Until the first "joined" arrives, a failure ends the attempt and is reported as a failed
    // join instead of a lost connection.
    m_joinedOnce = false;
    m_lost = false;
    startSession();
}

// Leaves without reporting the members as gone: the list is simply emptied. m_wanted is cleared
// first, so that neither startSession nor connectionLost acts any more.
void JanusRoomClient::leave()
{
    m_wanted = false;
    // The timers exist only after a first join, and leave may come before it, for instance from
    // the destructor.
    m_rejoinTimer != nullptr ? m_rejoinTimer->stop() : void();
    tearDown(true);
    m_members.clear();
}

// Final: join does nothing afterwards. A second call, such as the destructor's, returns at once.
void JanusRoomClient::shutdown()
{
    if (m_shutDown)
        return;
    leave();
    m_shutDown = true;
}

// --- HTTP ----------------------------------------------------------------------------------

void JanusRoomClient::post(const QString &path, QJsonObject body, Reply onReply, Failure onFailure)
{
    QUrl url = m_base;
    // The path is added to that of the configured address: a base path of "/janus" and "/12/34"
    // give "/janus/12/34".
    url.setPath(m_base.path() + path);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // pluginMessage brings its own transaction, because it has to recognise the event that answers
    // it.
    if (!body.contains(QLatin1String("transaction")))
        body.insert(QStringLiteral("transaction"), transactionId());
    QNetworkReply *reply = m_network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    limitAnswer(reply);
    // Remembered at sending time and compared when the reply finishes; a reply that outlives its
    // session is deleted and otherwise ignored.
    const uint64_t generation = m_generation;
    connect(reply, &QNetworkReply::finished, this, [this, reply, generation, onReply, onFailure] {
        reply->deleteLater();
        if (generation != m_generation)
            return;
        if (reply->error() != QNetworkReply::NoError) {
            onFailure(-1, reply->errorString());
            return;
        }
        // A body that is not a JSON object becomes an empty object here, so its kind is empty and
        // it ends as an unexpected answer below.
        const QJsonObject answer = QJsonDocument::fromJson(reply->read(kMaxAnswerBytes)).object();
        const QString kind = answer.value(QLatin1String("janus")).toString();
        if (kind == QLatin1String("error")) {
            const QJsonObject error = answer.value(QLatin1String("error")).toObject();
            onFailure(error.value(QLatin1String("code")).toInt(-1), error.value(QLatin1String("reason")).toString());
            return;
        }
        // An "ack" only says that the request was accepted; its result follows as an event through
        // poll.
        if (kind != QLatin1String("success") && kind != QLatin1String("ack")) {
            onFailure(-1, QStringLiteral("unexpected answer from the media server"));
            return;
        }
        onReply(answer);
    });
}

// Sends a request to a plugin handle. onEvent does not get the HTTP answer but the later event
// with the same transaction, which handleEvent looks up in m_pending.
void JanusRoomClient::pluginMessage(uint64_t handle, const QJsonObject &body, const QJsonObject &jsep, Reply onEvent)
{
    QJsonObject message {{QStringLiteral("janus"), QStringLiteral("message")}, {QStringLiteral("body"), body}};
    const QString transaction = transactionId();
    message.insert(QStringLiteral("transaction"), transaction);
    if (!jsep.isEmpty())
        message.insert(QStringLiteral("jsep"), jsep);
    // Registered before sending, since the poll may deliver the event before the POST itself has
    // been answered.
    if (onEvent)
        m_pending[transaction] = onEvent;
    post(
        QStringLiteral("/%1/%2").arg(m_session).arg(handle), message, [](const QJsonObject &) {},
        [this](int code, const QString &reason) {
            // A vanished session or a failed transport affects the whole connection. Any other
            // refusal concerns this request alone, so it is logged and the session goes on.
            if (code == kNoSuchSession || code == -1)
                connectionLost(reason);
            else
                qWarning().noquote() << "<rtc> media server refused a request:" << code << reason;
        });
}

// The server ends a session that sends nothing for a minute; the long poll alone is not counted
// by every transport, and a keep-alive that fails shows a lost server before the poll notices.
void JanusRoomClient::keepAlive()
{
    if (m_session == 0)
        return;
    post(
        QStringLiteral("/%1").arg(m_session), QJsonObject {{QStringLiteral("janus"), QStringLiteral("keepalive")}},
        [](const QJsonObject &) {}, [this](int, const QString &reason) { connectionLost(reason); });
}

// Keeps a single long poll open per session and starts the next one when an answer has been
// handled. Without it no event arrives, and joining would never complete.
void JanusRoomClient::poll()
{
    if (m_session == 0 || m_pollReply != nullptr)
        return;
    QUrl url = m_base;
    url.setPath(m_base.path() + QStringLiteral("/%1").arg(m_session));
    // Allows several events in one answer, which then comes as an array.
    url.setQuery(QStringLiteral("maxev=10"));
    m_pollReply = m_network->get(QNetworkRequest(url));
    limitAnswer(m_pollReply);
    const uint64_t generation = m_generation;
    connect(m_pollReply, &QNetworkReply::finished, this, [this, generation] {
        QNetworkReply *reply = m_pollReply;
        // tearDown clears m_pollReply before it aborts the request, so the finished signal of an
        // aborted poll ends here.
        if (reply == nullptr || reply != sender())
            return;
        m_pollReply = nullptr;
        reply->deleteLater();
        if (generation != m_generation)
            return;
        if (reply->error() != QNetworkReply::NoError) {
            connectionLost(reply->errorString());
            return;
        }
        const QJsonDocument document = QJsonDocument::fromJson(reply->read(kMaxAnswerBytes));
        // A single event is wrapped in an array, so both forms go through the same loop.
        const QJsonArray events = document.isArray() ? document.array() : QJsonArray {document.object()};
        for (const QJsonValue &event : events) {
            // Handling an event may tear the session down; the rest of the batch then belongs to a
            // session that no longer exists.
            if (generation != m_generation)
                return;
            handleEvent(event.toObject());
        }
        if (generation == m_generation)
            poll();
    });
}

// --- Joining -------------------------------------------------------------------------------

void JanusRoomClient::startSession()
{
    if (!m_wanted || m_shutDown)
        return;
    post(
        QString(), QJsonObject {{QStringLiteral("janus"), QStringLiteral("create")}},
        [this](const QJsonObject &answer) {
            m_session = idOf(answer.value(QLatin1String("data")).toObject().value(QLatin1String("id")));
            if (m_session == 0) {
                connectionLost(QStringLiteral("no session id"));
                return;
            }
            // Polling starts before the handle is attached, because the answer to the join request
            // arrives only as an event.
            poll();
            m_keepAliveTimer->start();
            attach([this](const QJsonObject &attached) {
                m_publisherHandle = idOf(attached.value(QLatin1String("data")).toObject().value(QLatin1String("id")));
                joinAsPublisher();
            });
        },
        [this](int code, const QString &reason) {
            // On a first join the caller gets the server's own code instead of the general -1.
            if (!m_joinedOnce && !m_lost) {
                fail(code, reason);
                return;
            }
            connectionLost(reason);
        });
}

// Creates one more video room handle in the session. The publisher takes one, and each
// subscription takes another.
void JanusRoomClient::attach(Reply onAttached)
{
    post(QStringLiteral("/%1").arg(m_session),
        QJsonObject {{QStringLiteral("janus"), QStringLiteral("attach")},
            {QStringLiteral("plugin"), QStringLiteral("janus.plugin.videoroom")}},
        onAttached, [this](int, const QString &reason) { connectionLost(reason); });
}

void JanusRoomClient::joinAsPublisher()
{
    // The own uid serves as the publisher id, which is how other members recognise whose feed it
    // is. Sending the room as a double is exact because roomIdForChannel stays below 2^53.
    const QJsonObject body {{QStringLiteral("request"), QStringLiteral("join")},
        {QStringLiteral("ptype"), QStringLiteral("publisher")}, {QStringLiteral("room"), double(m_room)},
        {QStringLiteral("id"), double(m_uid)}, {QStringLiteral("display"), QString::number(m_uid)},
        {QStringLiteral("pin"), QString::fromStdString(m_pin)}};
    pluginMessage(m_publisherHandle, body, QJsonObject(), [this](const QJsonObject &event) {
        const QJsonObject data
            = event.value(QLatin1String("plugindata")).toObject().value(QLatin1String("data")).toObject();
        // Any other event is a refusal, such as a wrong pin or an unknown room, and ends the
        // attempt without a rejoin.
        if (data.value(QLatin1String("videoroom")).toString() != QLatin1String("joined")) {
            const int code = data.value(QLatin1String("error_code")).toInt(-1);
            fail(code, data.value(QLatin1String("error")).toString());
            return;
        }
        const bool rejoined = m_joinedOnce;
        m_joinedOnce = true;
        m_lost = false;
        // After a rejoin, members that went while we were away are gone for good.
        std::set<uint32_t> present;
        for (const QJsonValue &publisher : data.value(QLatin1String("publishers")).toArray())
            present.insert(uint32_t(idOf(publisher.toObject().value(QLatin1String("id")))));
        // A copy, because memberLeft erases from m_members during the loop. If 5 and 7 were known
        // and only 7 is present, 5 is reported as dropped and 7 stays without a second join
        // report.
        const std::set<uint32_t> known = m_members;
        for (const uint32_t uid : known) {
            if (present.count(uid) == 0)
                memberLeft(uid, LeaveReason::Dropped);
        }
        // The listener hears of the join before any member is announced and before the own media
        // starts.
        m_listener->onLiveJoined(rejoined);
        startPublishing();
        addPublishers(data.value(QLatin1String("publishers")).toArray());
        m_statsTimer->start();
    });
}

// Creates the sending peer. Its offer goes out with a publish request, and the server's answer to
// that completes the negotiation.
void JanusRoomClient::startPublishing()
{
    WebRtcPeer::Callbacks callbacks;
    const uint64_t generation = m_generation;
    callbacks.localDescription = [this, generation](const std::string &sdp) {
        // The peer may call from a thread of its own. The queued call moves the work to this
        // object's thread, where m_generation and the handles are used.
        QMetaObject::invokeMethod(
            this,
            [this, generation, sdp] {
                if (generation != m_generation || m_publisher == nullptr)
                    return;
                const QJsonObject body {{QStringLiteral("request"), QStringLiteral("publish")},
                    {QStringLiteral("audio"), true}, {QStringLiteral("video"), true}};
                const QJsonObject jsep {{QStringLiteral("type"), QStringLiteral("offer")},
                    {QStringLiteral("sdp"), QString::fromStdString(sdp)}};
                pluginMessage(m_publisherHandle, body, jsep, [this, generation](const QJsonObject &event) {
                    const QJsonObject answer = event.value(QLatin1String("jsep")).toObject();
                    // The answer may arrive after the publisher was stopped or replaced.
                    if (generation != m_generation || m_publisher == nullptr)
                        return;
                    if (answer.value(QLatin1String("type")).toString() != QLatin1String("answer")) {
                        m_listener->onLiveMediaError("the media server did not accept the own media");
                        return;
                    }
                    m_publisher->setRemoteDescription(answer.value(QLatin1String("sdp")).toString().toStdString());
                });
                // Candidates may go out only after the offer, so those found earlier were held
                // back. The handle has to be marked first, or trickle would hold them again.
                m_describedHandles.insert(m_publisherHandle);
                flushTrickles(m_publisherHandle);
            },
            Qt::QueuedConnection);
    };
    callbacks.iceCandidate = [this, generation](int mline, const std::string &candidate) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, mline, candidate] {
                if (generation == m_generation)
                    trickle(m_publisherHandle, mline, candidate);
            },
            Qt::QueuedConnection);
    };
    // These three are not queued: the listener is called on whatever thread the peer uses and has
    // to cope with that.
    callbacks.videoFrame = [this](const LiveVideoFrame &frame) { m_listener->onLiveLocalFrame(frame); };
    callbacks.audioLevel = [this](int level) { m_listener->onLiveAudioLevel(0, level); };
    callbacks.failed = [this](const std::string &error) { m_listener->onLiveMediaError(error); };
    m_publisher = std::make_unique<WebRtcPeer>(WebRtcPeer::Role::Publisher, m_config, m_uid, std::move(callbacks));
    // Set before the start, so that a camera or microphone switched off earlier does not send from
    // the first moment.
    m_publisher->setVideoFlowing(m_localVideo);
    m_publisher->setAudioFlowing(m_localAudio);
    std::string error;
    // Without a working publisher the membership goes on: the error is reported, and other members
    // can still be received.
    if (!m_publisher->start(&error)) {
        m_publisher.reset();
        m_listener->onLiveMediaError(error);
    }
}

// Gets the list from the join answer as well as later additions, and may meet the same member more
// than once.
void JanusRoomClient::addPublishers(const QJsonArray &publishers)
{
    for (const QJsonValue &value : publishers) {
        const uint64_t id = idOf(value.toObject().value(QLatin1String("id")));
        // Uids have 32 bits, so a larger id would be cut to a different one: 4294967296 would
        // become 0. The own entry is passed over, as nobody subscribes to themselves.
        if (id == 0 || id > 0xFFFFFFFFu || uint32_t(id) == m_uid)
            continue;
        const uint32_t uid = uint32_t(id);
        // Reporting and subscribing are decided separately. After a rejoin a known member is still
        // in m_members, so it is not announced again, but it gets a new subscription.
        if (m_members.insert(uid).second)
            m_listener->onLiveRemoteJoined(uid);
        if (m_subscribers.count(uid) == 0)
            subscribe(uid);
    }
}

void JanusRoomClient::subscribe(uint32_t feed)
{
    // Entered before the handle exists, so that a second notice about the member in the meantime
    // does not subscribe twice.
    m_subscribers[feed] = Subscriber();
    const uint64_t generation = m_generation;
    attach([this, feed, generation](const QJsonObject &attached) {
        // The member may have left while the handle was being attached.
        auto it = m_subscribers.find(feed);
        if (generation != m_generation || it == m_subscribers.end())
            return;
        const uint64_t handle = idOf(attached.value(QLatin1String("data")).toObject().value(QLatin1String("id")));
        it->second.handle = handle;
        const QJsonObject body {{QStringLiteral("request"), QStringLiteral("join")},
            {QStringLiteral("ptype"), QStringLiteral("subscriber")}, {QStringLiteral("room"), double(m_room)},
            {QStringLiteral("feed"), double(feed)}, {QStringLiteral("pin"), QString::fromStdString(m_pin)}};
        // The roles are the reverse of publishing: the server answers the join with an offer, and
        // the local peer creates the answer.
        pluginMessage(handle, body, QJsonObject(), [this, feed, handle, generation](const QJsonObject &event) {
            auto sub = m_subscribers.find(feed);
            const QJsonObject offer = event.value(QLatin1String("jsep")).toObject();
            // A member that left and came back has a new entry under the same uid; comparing the
            // handles keeps a late offer from reaching it.
            if (generation != m_generation || sub == m_subscribers.end() || sub->second.handle != handle)
                return;
            if (offer.value(QLatin1String("type")).toString() != QLatin1String("offer")) {
                qWarning().noquote() << "<rtc> no media offer for member" << feed;
                return;
            }
            WebRtcPeer::Callbacks callbacks;
            callbacks.localDescription = [this, handle, generation](const std::string &sdp) {
                QMetaObject::invokeMethod(
                    this,
                    [this, handle, generation, sdp] {
                        if (generation != m_generation)
                            return;
                        const QJsonObject jsep {{QStringLiteral("type"), QStringLiteral("answer")},
                            {QStringLiteral("sdp"), QString::fromStdString(sdp)}};
                        // Sends the answer and starts the media. With no handler given, nothing is
                        // stored in m_pending.
                        pluginMessage(
                            handle, QJsonObject {{QStringLiteral("request"), QStringLiteral("start")}}, jsep, nullptr);
                        m_describedHandles.insert(handle);
                        flushTrickles(handle);
                    },
                    Qt::QueuedConnection);
            };
            callbacks.iceCandidate = [this, handle, generation](int mline, const std::string &candidate) {
                QMetaObject::invokeMethod(
                    this,
                    [this, handle, generation, mline, candidate] {
                        if (generation == m_generation)
                            trickle(handle, mline, candidate);
                    },
                    Qt::QueuedConnection);
            };
            callbacks.videoFrame
                = [this, feed](const LiveVideoFrame &frame) { m_listener->onLiveRemoteFrame(feed, frame); };
            callbacks.audioLevel = [this, feed](int level) { m_listener->onLiveAudioLevel(feed, level); };
            callbacks.failed = [this](const std::string &error) { m_listener->onLiveMediaError(error); };
            sub->second.peer
                = std::make_unique<WebRtcPeer>(WebRtcPeer::Role::Subscriber, m_config, m_uid, std::move(callbacks));
            // Applies what setRemoteVideo and setRemoteAudio were told before this peer existed.
            sub->second.peer->setVideoFlowing(m_remoteVideoOff.count(feed) == 0);
            sub->second.peer->setAudioFlowing(m_remoteAudioOff.count(feed) == 0);
            std::string error;
            if (!sub->second.peer->start(&error)) {
                sub->second.peer.reset();
                m_listener->onLiveMediaError(error);
                return;
            }
            // Needs a started peer. Its answer then comes back through localDescription above.
            sub->second.peer->setRemoteDescription(offer.value(QLatin1String("sdp")).toString().toStdString());
        });
    });
}

// Ends the reception of one member without telling the listener; memberLeft does that.
void JanusRoomClient::dropSubscriber(uint32_t feed)
{
    auto it = m_subscribers.find(feed);
    if (it == m_subscribers.end())
        return;
    if (it->second.peer)
        it->second.peer->stop();
    // The handle is 0 while attaching is still under way, and then there is nothing to detach. The
    // result of the request is ignored because the entry is removed in any case.
    if (it->second.handle != 0 && m_session != 0) {
        post(
            QStringLiteral("/%1/%2").arg(m_session).arg(it->second.handle),
            QJsonObject {{QStringLiteral("janus"), QStringLiteral("detach")}}, [](const QJsonObject &) {},
            [](int, const QString &) {});
    }
    m_heldTrickles.erase(it->second.handle);
    m_describedHandles.erase(it->second.handle);
    m_subscribers.erase(it);
}

// The peer is gone before the listener hears of the departure. If both "leaving" and "unpublished"
// arrive for a member, only the first is reported, with its reason.
void JanusRoomClient::memberLeft(uint32_t feed, LeaveReason reason)
{
    dropSubscriber(feed);
    if (m_members.erase(feed) != 0)
        m_listener->onLiveRemoteLeft(feed, reason);
}

// Passes a local network candidate on to the server, or holds it until the handle's own
// description has been sent.
void JanusRoomClient::trickle(uint64_t handle, int mline, const std::string &candidate)
{
    if (m_describedHandles.count(handle) == 0) {
        m_heldTrickles[handle].emplace_back(mline, candidate);
        return;
    }
    QJsonObject body {{QStringLiteral("janus"), QStringLiteral("trickle")}};
    // An empty candidate marks the end of the search, which the server is told with "completed".
    if (candidate.empty()) {
        body.insert(QStringLiteral("candidate"), QJsonObject {{QStringLiteral("completed"), true}});
    } else {
        body.insert(QStringLiteral("candidate"),
            QJsonObject {{QStringLiteral("sdpMLineIndex"), mline},
                {QStringLiteral("candidate"), QString::fromStdString(candidate)}});
    }
    post(
        QStringLiteral("/%1/%2").arg(m_session).arg(handle), body, [](const QJsonObject &) {},
        [](int, const QString &) {});
}

void JanusRoomClient::flushTrickles(uint64_t handle)
{
    auto it = m_heldTrickles.find(handle);
    if (it == m_heldTrickles.end())
        return;
    // Taken out of the map before sending, so the loop does not depend on a map that trickle may
    // change. The caller must already have marked the handle as described.
    const auto held = std::move(it->second);
    m_heldTrickles.erase(it);
    for (const auto &candidate : held)
        trickle(handle, candidate.first, candidate.second);
}

// --- Events --------------------------------------------------------------------------------

void JanusRoomClient::handleEvent(const QJsonObject &event)
{
    const QString kind = event.value(QLatin1String("janus")).toString();
    const uint64_t sender = idOf(event.value(QLatin1String("sender")));
    if (kind == QLatin1String("event")) {
        const QString transaction = event.value(QLatin1String("transaction")).toString();
        auto pending = m_pending.find(transaction);
        if (!transaction.isEmpty() && pending != m_pending.end()) {
            // Copied and removed before the call: the handler may end in tearDown, which clears
            // m_pending and would destroy the function while it runs. It also means a handler
            // answers one event only.
            const Reply reply = pending->second;
            m_pending.erase(pending);
            reply(event);
            return;
        }
        const QJsonObject data
            = event.value(QLatin1String("plugindata")).toObject().value(QLatin1String("data")).toObject();
        handlePluginEvent(sender, data, event.value(QLatin1String("jsep")).toObject());
    } else if (kind == QLatin1String("trickle")) {
        const QJsonObject candidate = event.value(QLatin1String("candidate")).toObject();
        const std::string text = candidate.value(QLatin1String("candidate")).toString().toStdString();
        const int mline = candidate.value(QLatin1String("sdpMLineIndex")).toInt(0);
        if (sender == m_publisherHandle && m_publisher) {
            m_publisher->addRemoteCandidate(mline, text);
            return;
        }
        // Finds the subscriber by handle, since the map is ordered by uid. A candidate for an
        // unknown handle is dropped.
        for (auto &entry : m_subscribers) {
            if (entry.second.handle == sender && entry.second.peer)
                entry.second.peer->addRemoteCandidate(mline, text);
        }
    } else if (kind == QLatin1String("timeout")) {
        connectionLost(QStringLiteral("the media server ended the session"));
    } else if (kind == QLatin1String("hangup") && sender == m_publisherHandle && m_wanted) {
        // Only the own media has ended, so the session and the reception of others are left alone.
        m_listener->onLiveMediaError("the media server hung up the own media");
    }
}

void JanusRoomClient::handlePluginEvent(uint64_t sender, const QJsonObject &data, const QJsonObject &)
{
    // News about the room comes on the publisher handle; events on subscriber handles that nobody
    // waits for are ignored.
    if (sender != m_publisherHandle)
        return;
    if (data.value(QLatin1String("publishers")).isArray())
        addPublishers(data.value(QLatin1String("publishers")).toArray());
    // A member that leaves says so; one whose connection died is unpublished when its session times out.
    const uint64_t leaving = idOf(data.value(QLatin1String("leaving")));
    // A text in place of the number reads as 0 through idOf and is passed over.
    if (leaving != 0 && leaving <= 0xFFFFFFFFu)
        memberLeft(uint32_t(leaving), LeaveReason::Quit);
    const uint64_t unpublished = idOf(data.value(QLatin1String("unpublished")));
    if (unpublished != 0 && unpublished <= 0xFFFFFFFFu)
        memberLeft(uint32_t(unpublished), LeaveReason::Dropped);
    if (data.value(QLatin1String("videoroom")).toString() == QLatin1String("destroyed"))
        connectionLost(QStringLiteral("the class room was closed"));
}

// --- Failure and rejoin ----------------------------------------------------------------------

void JanusRoomClient::fail(int code, const QString &reason)
{
    const std::string why = code == kUnauthorized ? "the channel key was refused"
        : code == kNoSuchRoom                     ? "no such class room on the media server"
                                                  : reason.toStdString();
    m_wanted = false;
    tearDown(false);
    m_listener->onLiveJoinFailed(code, why);
}

void JanusRoomClient::connectionLost(const QString &why)
{
    if (!m_wanted || m_lost)
        return;
    // Nobody was told of a successful join yet, so this is reported as a failed one and no rejoin
    // is planned.
    if (!m_joinedOnce) {
        fail(-1, why);
        return;
    }
    qWarning().noquote() << "<rtc> media server connection lost:" << why;
    m_lost = true;
    // No destroy request is sent on a connection just found broken. m_members is kept, so that the
    // next join answer can show who left in the meantime.
    tearDown(false);
    m_listener->onLiveConnectionLost();
    m_rejoinTimer->start();
}

// Brings the object back to having no session, for a departure, a failure or a new join. The
// members and the wishes about local and remote media are kept.
void JanusRoomClient::tearDown(bool destroySession)
{
    // Raised first, because aborting the poll below can run its finished handler at once, and that
    // must already see an outdated generation.
    ++m_generation;
    if (m_statsTimer != nullptr)
        m_statsTimer->stop();
    if (m_keepAliveTimer != nullptr)
        m_keepAliveTimer->stop();
    if (m_pollReply != nullptr) {
        QNetworkReply *reply = m_pollReply;
        m_pollReply = nullptr;
        reply->abort();
        reply->deleteLater();
    }
    if (m_publisher)
        m_publisher->stop();
    m_publisher.reset();
    for (auto &entry : m_subscribers) {
        if (entry.second.peer)
            entry.second.peer->stop();
    }
    m_subscribers.clear();
    // Sent directly and not watched: the reply only deletes itself, and a failure changes nothing
    // here.
    if (destroySession && m_session != 0 && m_network != nullptr) {
        // Others see us leave at once rather than after the session time-out.
        QUrl url = m_base;
        url.setPath(m_base.path() + QStringLiteral("/%1").arg(m_session));
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply *reply = m_network->post(request,
            QJsonDocument(QJsonObject {{QStringLiteral("janus"), QStringLiteral("destroy")},
                              {QStringLiteral("transaction"), transactionId()}})
                .toJson(QJsonDocument::Compact));
        connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    }
    m_session = 0;
    m_publisherHandle = 0;
    m_pending.clear();
    m_heldTrickles.clear();
    m_describedHandles.clear();
    // The next publisher counts from zero, so the values to compare with start over too.
    m_lastSentBytes = 0;
    m_lastSentFrames = 0;
}

// --- Controls and statistics -------------------------------------------------------------------

void JanusRoomClient::setLocalVideo(bool on)
{
    // Remembered even without a publisher; startPublishing applies it, also after a rejoin.
    m_localVideo = on;
    if (m_publisher)
        m_publisher->setVideoFlowing(on);
}

void JanusRoomClient::setLocalAudio(bool on)
{
    m_localAudio = on;
    if (m_publisher)
        m_publisher->setAudioFlowing(on);
}

void JanusRoomClient::setRemoteVideo(uint32_t uid, bool on)
{
    // Only the members switched off are stored, so a member never mentioned is received. The
    // choice outlasts the subscription and applies again when the member returns.
    on ? void(m_remoteVideoOff.erase(uid)) : void(m_remoteVideoOff.insert(uid));
    auto it = m_subscribers.find(uid);
    if (it != m_subscribers.end() && it->second.peer)
        it->second.peer->setVideoFlowing(on);
}

void JanusRoomClient::setRemoteAudio(uint32_t uid, bool on)
{
    on ? void(m_remoteAudioOff.erase(uid)) : void(m_remoteAudioOff.insert(uid));
    auto it = m_subscribers.find(uid);
    if (it != m_subscribers.end() && it->second.peer)
        it->second.peer->setAudioFlowing(on);
}

// Turns the peers' running totals into rates by subtracting the values of the previous period,
// then hands one report to the listener.
void JanusRoomClient::collectStats()
{
    const double seconds = kStatsPeriodMs / 1000.0;
    LiveStats stats;
    if (m_publisher) {
        // The counters answered since the last period; the next answer is asked for without waiting.
        const PeerCounters sent = m_publisher->counters();
        m_publisher->refreshCounters();
        const uint64_t frames = m_publisher->framesDelivered();
        // Over 2 s, 250000 new bytes would give 1000 kbit/s. The min turns a counter that went
        // backwards into 0, where the unsigned subtraction would wrap to a huge number.
        stats.sentKbps = int(double(sent.bytesSent - std::min(sent.bytesSent, m_lastSentBytes)) * 8 / 1000 / seconds);
        stats.sentFps = m_localVideo ? int(double(frames - std::min(frames, m_lastSentFrames)) / seconds) : 0;
        m_lastSentBytes = sent.bytesSent;
        m_lastSentFrames = frames;
        // This share covers all packets since the peer started, while the loss of the members
        // below covers the last period only.
        stats.upLossPercent = sent.packetsSent > 0 ? 100.0 * double(sent.packetsLost) / double(sent.packetsSent) : 0;
        stats.rttMs = sent.roundTripMs >= 0 ? int(sent.roundTripMs) : 0;
    }
    int64_t received = 0;
    int64_t lost = 0;
    for (auto &entry : m_subscribers) {
        Subscriber &sub = entry.second;
        if (!sub.peer)
            continue;
        const PeerCounters in = sub.peer->counters();
        sub.peer->refreshCounters();
        const uint64_t frames = sub.peer->framesDelivered();
        RemoteMediaStats remote;
        remote.receivedKbps
            = int(double(in.bytesReceived - std::min(in.bytesReceived, sub.lastBytes)) * 8 / 1000 / seconds);
        remote.receivedFps = int(double(frames - std::min(frames, sub.lastFrames)) / seconds);
        const int64_t newReceived = in.packetsReceived - sub.lastReceived;
        const int64_t newLost = in.packetsLost - sub.lastLost;
        // The loss counter can fall when packets thought lost arrive late; that counts as no loss.
        // With 95 new packets received and 5 lost, the result is 5 %.
        remote.lossPercent = newReceived + newLost > 0
            ? 100.0 * double(std::max<int64_t>(0, newLost)) / double(newReceived + std::max<int64_t>(0, newLost))
            : 0;
        received += std::max<int64_t>(0, newReceived);
        lost += std::max<int64_t>(0, newLost);
        sub.lastBytes = in.bytesReceived;
        sub.lastFrames = frames;
        sub.lastReceived = in.packetsReceived;
        sub.lastLost = in.packetsLost;
        // The size is the configured one, not measured from the received picture.
        remote.width = m_config.width;
        remote.height = m_config.height;
        stats.receivedKbps += remote.receivedKbps;
        stats.remotes[entry.first] = remote;
    }
    // Weighted by packets, not averaged over members: 900 received with none lost and 50 received
    // with 50 lost give 5 %, not 25 %.
    stats.downLossPercent = received + lost > 0 ? 100.0 * double(lost) / double(received + lost) : 0;
    m_listener->onLiveStats(stats);
}

} // namespace liveRtc
