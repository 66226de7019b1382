/*
 * Runs the room client on a thread of its own and turns each public call into a closure queued to
 * that thread. The closures run in the order they were queued, so settings made before a join are
 * applied before it. Destruction is the one call that waits for the worker.
 */
#include "platform/rtc/webrtc/LiveMediaSession.h"

#include "platform/rtc/webrtc/JanusRoomClient.h"

#include <QMetaObject>

namespace liveRtc {

LiveMediaSession::LiveMediaSession(const LiveMediaConfig &config, LiveMediaListener *listener)
    : m_client(new JanusRoomClient(config, listener))
{
    m_client->moveToThread(&m_thread);
    // The client belongs to the worker thread, so its deletion is tied to that thread's end
    // instead of being done by the destructor here.
    QObject::connect(&m_thread, &QThread::finished, m_client, &QObject::deleteLater);
    m_thread.setObjectName(QStringLiteral("LiveMediaThread"));
    m_thread.start();
}

// Must not run on the worker thread: a blocking queued call to one's own thread deadlocks.
LiveMediaSession::~LiveMediaSession()
{
    // Shut down on the worker thread itself, so that its pipelines stop before the thread does;
    // the blocking call is safe because the worker never waits for the caller.
    QMetaObject::invokeMethod(
        m_client, [client = m_client] { client->shutdown(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

template<typename Fn> void LiveMediaSession::onThread(Fn fn)
{
    // Queued even if the caller is already on the worker thread. The callers capture strings by
    // value, because the closure outlives their arguments.
    QMetaObject::invokeMethod(m_client, std::move(fn), Qt::QueuedConnection);
}

void LiveMediaSession::join(const std::string &channel, const std::string &pin, uint32_t uid)
{
    onThread([client = m_client, channel, pin, uid] { client->join(channel, pin, uid); });
}

void LiveMediaSession::leave()
{
    onThread([client = m_client] { client->leave(); });
}

void LiveMediaSession::setLocalVideo(bool on)
{
    onThread([client = m_client, on] { client->setLocalVideo(on); });
}

void LiveMediaSession::setLocalAudio(bool on)
{
    onThread([client = m_client, on] { client->setLocalAudio(on); });
}

void LiveMediaSession::setRemoteVideo(uint32_t uid, bool on)
{
    onThread([client = m_client, uid, on] { client->setRemoteVideo(uid, on); });
}

void LiveMediaSession::setRemoteAudio(uint32_t uid, bool on)
{
    onThread([client = m_client, uid, on] { client->setRemoteAudio(uid, on); });
}

} // namespace liveRtc
