// Wraps classroom payloads in the message envelope; the owner keeps one for the whole program run.
#pragma once

#include "protocol/ImMsg.h"

#include <QJsonDocument>
#include <QString>

class MsgPacker
{
public:
    static constexpr int kProtocolVersion = 3;

    // The compact envelope text of one payload. Each call takes the next sequence number (0 first) and a new uuid,
    // so a message sent on several transports is packed once.
    template<typename T> QString packMsg(const T &data, int type, const QString &sender)
    {
        ImMsg<T> msg;
        fillHeader(msg, type, sender);
        msg.data = data;
        return QString::fromUtf8(QJsonDocument(msg.toJson()).toJson(QJsonDocument::Compact));
    }

    // 1 when the built-in role is student, else 0.
    static int getSrc();

    // Written as "video_local_play_capability" from the next message on; 1 until set.
    void setVideoLocalPlayCapability(int value) { m_videoLocalPlayCapability = value; }
    int videoLocalPlayCapability() const { return m_videoLocalPlayCapability; }
    // The sequence number the next message will carry.
    int nextSequence() const { return m_sequence; }

private:
    // Takes the next sequence number and a fresh uuid.
    void fillHeader(ImMsgHeader &header, int type, const QString &sender);

    int m_sequence = 0;
    int m_videoLocalPlayCapability = 1;
};
