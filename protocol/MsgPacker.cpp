/*
 * Stamps the envelope of an outgoing message with the protocol version, a running number, the
 * sender's role and a new unique id.
 */
#include "protocol/MsgPacker.h"

#include "core/BuiltinSettings.h"

#include <QUuid>

void MsgPacker::fillHeader(ImMsgHeader &header, int type, const QString &sender)
{
    header.version = kProtocolVersion;
    // Takes the current number and then advances it, so each call uses one up: at 5, this header
    // gets 5 and the next gets 6.
    header.sequence = m_sequence++;
    header.type = type;
    header.src = getSrc();
    header.sender = sender;
    header.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    header.video_local_play_capability = m_videoLocalPlayCapability;
}

int MsgPacker::getSrc()
{
    // Any role other than student is written as 0, the teacher's value.
    return isStudentRole() ? 1 : 0;
}
