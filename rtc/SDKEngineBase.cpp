/*
 * Spreads what happens in a class to the event bus, the action log and the event records. Derived
 * engines call the report methods, while the slots pass on per-member values. Bus calls carry the
 * engine's kind where the bus takes one, which lets it drop reports of an engine that is no longer
 * current.
 */
#include "rtc/SDKEngineBase.h"

#include "core/ActionLog.h"
#include "core/EventRecord.h"
#include "rtc/SDKEventsBus.h"
#include "session/GlobalCurrentUser.h"

#include <QDebug>

namespace {

void writeRoomEvent(int id, const QString &name, const QString &room)
{
    EventRecord(id, name).text(QStringLiteral("room"), room).write();
}

} // namespace

SDKEngineBase::SDKEngineBase(AVSDK::SDKCore kind, QObject *parent)
    : QObject(parent)
    , m_kind(kind)
{ }

// An empty or non-numeric uid becomes 0.
int SDKEngineBase::ownUserId()
{
    return GlobalCurrentUser::uid().toInt();
}

int SDKEngineBase::enableLocalVideoDataSend(bool enable)
{
    ActionLog::instance()->actionNormal(
        QStringLiteral("rtc_video_data_send"), QStringLiteral("flag:%1").arg(enable ? 1 : 0));
    // Sending is switched together with the whole local video; the call is virtual, so the derived
    // engine does the work.
    return enableLocalVideo(enable);
}

void SDKEngineBase::reportSelfJoined(const QString &channel, int uid, const QString &eventName)
{
    SDKEventsBus::instance()->emitSelfJoined(m_kind, true, channel, uid);
    reportNetworkBack();
    ActionLog::instance()->actionNormal(
        QStringLiteral("rtc_joinchannel_success"), QStringLiteral("{channelId:%1}").arg(channel));
    writeRoomEvent(236, eventName, channel);
}

void SDKEngineBase::reportNetworkBack()
{
    // The first call is filtered by kind and arrives as a network state of true; the resume signal
    // goes out unfiltered.
    SDKEventsBus *bus = SDKEventsBus::instance();
    bus->emitNetworkLost(m_kind, false);
    bus->emitNetworkResume();
}

void SDKEngineBase::reportUserJoined(int uid, const QString &eventName, const QString &room)
{
    SDKEventsBus::instance()->emitUserJoined(m_kind, uid);
    writeRoomEvent(236, eventName, room);
}

void SDKEngineBase::reportUserLeft(int uid, int reason, const QString &eventName, const QString &room)
{
    SDKEventsBus::instance()->emitUserLeaved(m_kind, uid);
    ActionLog::instance()->actionError(
        QStringLiteral("rtc_member_offline"), QStringLiteral("{uid:%1, code:%2}").arg(uid).arg(reason));
    writeRoomEvent(239, eventName, room);
}

// The error goes out under errorKind and is not filtered, so it arrives even when the bus drops
// the first two events for m_kind.
void SDKEngineBase::reportConnectionLost(int errorKind, const QString &text)
{
    SDKEventsBus *bus = SDKEventsBus::instance();
    bus->emitConnectionLost(m_kind);
    bus->emitNetworkLost(m_kind, true);
    bus->emitError(errorKind, kConnectionLostError, text);
}

void SDKEngineBase::slot_onUserVolume(int uid, int volume)
{
    if (!isReleased())
        SDKEventsBus::instance()->emitUserVolume(m_kind, uid, volume);
}

void SDKEngineBase::slot_onTotalVolume(int volume)
{
    // The bus does not filter the total volume by kind, so this check alone holds back reports
    // still queued when the engine was released.
    if (!isReleased())
        SDKEventsBus::instance()->emitCurrentAudioVolume(m_kind, volume);
}

void SDKEngineBase::slot_onUserNetworkQuality(int uid, int txQuality, int rxQuality)
{
    if (!isReleased())
        SDKEventsBus::instance()->emitNetworkQuality(m_kind, uid, txQuality, rxQuality);
}

void SDKEngineBase::slot_onUserMuteVideo(int uid, bool mute)
{
    if (isReleased())
        return;
    qInfo().noquote() << QStringLiteral("onUserMuteVideo, uid:%1, muted:%2").arg(uid).arg(mute);
    SDKEventsBus::instance()->emitUserMuteVideo(m_kind, uid, mute);
}
