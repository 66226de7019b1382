/*
 * Acts as one member on the RTM interface, holding a service and a channel and serving as event
 * handler for both. loginAndJoin must come before sendToChannel, which does nothing without a
 * channel. The callbacks turn what arrives into strings in m_events, and m_mutex guards that list
 * between them and received.
 */
#include "tests/support/RtmTestPeer.h"

#include <QMutexLocker>

namespace pelto::test {

RtmTestPeer::RtmTestPeer(const QString &uid)
    : m_uid(uid)
    , m_service(createRtmService())
{
    // When no service could be created, the login and send methods return without doing anything.
    if (m_service)
        m_service->initialize("peer", static_cast<agora::rtm::IRtmServiceEventHandler *>(this));
}

RtmTestPeer::~RtmTestPeer()
{
    // The channel goes before the service that created it.
    if (m_channel)
        m_channel->release();
    if (m_service)
        m_service->release();
}

void RtmTestPeer::loginAndJoin(const QString &channelId)
{
    if (!m_service)
        return;
    // The UTF-8 temporaries live until their statement ends, so these pointers are good for the
    // call alone.
    m_service->login("peer-token", m_uid.toUtf8().constData());
    m_channel = m_service->createChannel(channelId.toUtf8().constData(), this);
    if (m_channel)
        m_channel->join();
}

void RtmTestPeer::sendToChannel(const QString &text)
{
    if (!m_service || !m_channel)
        return;
    agora::rtm::IMessage *m = m_service->createMessage();
    m->setText(text.toUtf8().constData());
    m_channel->sendMessage(m, {});
    m->release();
}

void RtmTestPeer::sendToPeer(const QString &peer, const QString &text)
{
    if (!m_service)
        return;
    agora::rtm::IMessage *m = m_service->createMessage();
    m->setText(text.toUtf8().constData());
    m_service->sendMessageToPeer(peer.toUtf8().constData(), m, {});
    m->release();
}

QStringList RtmTestPeer::received() const
{
    // Copies the list under the lock, so a caller can walk the result while more events arrive.
    QMutexLocker lock(&m_mutex);
    return m_events;
}

void RtmTestPeer::onMessageReceivedFromPeer(const char *peerId, const agora::rtm::IMessage *message)
{
    add(QStringLiteral("peer:%1:%2").arg(QString::fromUtf8(peerId), QString::fromUtf8(message->getText())));
}

void RtmTestPeer::onMessageReceived(const char *userId, const agora::rtm::IMessage *message)
{
    add(QStringLiteral("channel:%1:%2").arg(QString::fromUtf8(userId), QString::fromUtf8(message->getText())));
}

void RtmTestPeer::onJoinSuccess()
{
    add(QStringLiteral("joined"));
}

void RtmTestPeer::add(const QString &event)
{
    QMutexLocker lock(&m_mutex);
    m_events << event;
}

} // namespace pelto::test
