// Wraps classroom payloads in the message envelope; the owner keeps one for the whole program run.
#pragma once

#include <QJsonObject>
#include <QString>

class MsgPacker
{
public:
    static constexpr int kProtocolVersion = 3;

    // The compact envelope text of one payload. Each call takes the next sequence number (0 first) and a new uuid,
    // so a message sent on several transports is packed once.
    template<typename T> QString packMsg(const T &data, int type, const QString &sender)
    {
        return packEnvelope(data.toJson(), type, sender);
    }
    QString packEnvelope(const QJsonObject &data, int type, const QString &sender);

    // 1 when the built-in role is student, else 0.
    static int getSrc();

    // Written as "video_local_play_capability" from the next message on; 1 until set.
    void setVideoLocalPlayCapability(int value) { m_videoLocalPlayCapability = value; }
    int videoLocalPlayCapability() const { return m_videoLocalPlayCapability; }

private:
    int m_sequence = 0;
    int m_videoLocalPlayCapability = 1;
};
