/*
 * Turns service callbacks into queued slot calls on the target. Each callback copies its texts
 * into QStrings first, because the service's pointers need not outlive the callback while the slot
 * runs later. invokeSlot then finds the slot by its name and argument types, so both must match
 * the target's declaration.
 */
#include "signal/AgoraRtmCallback.h"

#include <QDebug>
#include <QMetaMethod>
#include <QString>

namespace {

QString utf8(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

QString textOf(const agora::rtm::IMessage *message)
{
    // A null message becomes an empty text and is still forwarded.
    return message ? utf8(message->getText()) : QString();
}

QString userOf(const agora::rtm::IChannelMember *member)
{
    return member ? utf8(member->getUserId()) : QString();
}

} // namespace

// The target is not owned and must not be null, as invokeSlot uses it unchecked.
AgoraRtmCallback::AgoraRtmCallback(QObject *target)
    : m_target(target)
{ }

bool AgoraRtmCallback::invokeSlot(const char *slot, QGenericArgument a0, QGenericArgument a1) const
{
    // Checked first, so that a wrong name is one clear line rather than a call that silently never runs.
    QByteArray signature = QByteArray(slot) + '(';
    // An argument left out has a null name. One int gives "slot_onLogout(int)", none gives
    // "slot_onJoinSuccess()".
    if (a0.name())
        signature += a0.name();
    if (a1.name())
        signature += QByteArray(",") + a1.name();
    signature += ')';
    if (m_target->metaObject()->indexOfSlot(QMetaObject::normalizedSignature(signature.constData())) < 0) {
        qCritical().noquote() << QStringLiteral("AgoraRtmCallback: the manager has no slot ")
                + QString::fromLatin1(signature);
        return false;
    }
    // The arguments are copied now; true means the call was queued, not that the slot has run.
    return QMetaObject::invokeMethod(m_target, slot, Qt::QueuedConnection, a0, a1);
}

void AgoraRtmCallback::onLoginSuccess()
{
    invokeSlot("slot_onLoginSuccess");
}

void AgoraRtmCallback::onLoginFailure(int errorCode)
{
    invokeSlot("slot_onLoginFailure", Q_ARG(int, errorCode));
}

void AgoraRtmCallback::onLogout(int errorCode)
{
    invokeSlot("slot_onLogout", Q_ARG(int, errorCode));
}

void AgoraRtmCallback::onConnectionStateChanged(
    agora::rtm::CONNECTION_STATE state, agora::rtm::CONNECTION_CHANGE_REASON reason)
{
    // Cast to int because the slot takes plain ints and the lookup compares types: it searches for
    // "slot_onConnectionStateChanged(int,int)".
    invokeSlot("slot_onConnectionStateChanged", Q_ARG(int, int(state)), Q_ARG(int, int(reason)));
}

void AgoraRtmCallback::onSendPeerMessageResult(long long messageId, int errorCode)
{
    // qlonglong in the slot is Qt's typedef for long long, so the id passes unchanged.
    invokeSlot("slot_onSendPeerMessageResult", Q_ARG(long long, messageId), Q_ARG(int, errorCode));
}

void AgoraRtmCallback::onMessageReceivedFromPeer(const char *peerId, const agora::rtm::IMessage *message)
{
    invokeSlot("slot_onMessageReceivedFromPeer", Q_ARG(QString, utf8(peerId)), Q_ARG(QString, textOf(message)));
}

void AgoraRtmCallback::onJoinSuccess()
{
    invokeSlot("slot_onJoinSuccess");
}

void AgoraRtmCallback::onJoinFailure(int errorCode)
{
    invokeSlot("slot_onJoinFailure", Q_ARG(int, errorCode));
}

void AgoraRtmCallback::onLeave(int errorCode)
{
    invokeSlot("slot_onLeave", Q_ARG(int, errorCode));
}

void AgoraRtmCallback::onMessageReceived(const char *userId, const agora::rtm::IMessage *message)
{
    invokeSlot("slot_onMessageReceived", Q_ARG(QString, utf8(userId)), Q_ARG(QString, textOf(message)));
}

void AgoraRtmCallback::onSendChannelMessageResult(long long messageId, int state)
{
    invokeSlot("slot_onSendChannelMessageResult", Q_ARG(long long, messageId), Q_ARG(int, state));
}

void AgoraRtmCallback::onMemberJoined(agora::rtm::IChannelMember *member)
{
    // Only the uid text is queued, never the member pointer; a null member arrives as an empty
    // uid.
    invokeSlot("slot_onMemberJoined", Q_ARG(QString, userOf(member)));
}

void AgoraRtmCallback::onMemberLeft(agora::rtm::IChannelMember *member)
{
    invokeSlot("slot_onMemberLeft", Q_ARG(QString, userOf(member)));
}
