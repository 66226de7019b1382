/*
 * Turns each transport send into one line of text in a shared Calls, so a test can compare what
 * was sent and in which order. The sends without a result record first and then forward. The mqtt
 * sends forward first, because mqtt() records the entry and then returns the token they got back.
 */
#include "tests/protocol/RecordingTransports.h"

#include <QJsonDocument>

namespace pelto::test {

// calls must not be null, as each send dereferences it unchecked. A null m_forward means record
// only.
RecordingTransports::RecordingTransports(std::shared_ptr<Calls> calls, bool forward)
    : m_calls(std::move(calls))
    , m_forward(forward ? std::make_unique<SingletonMsgTransports>() : nullptr)
{ }

void RecordingTransports::rtmSendChannelMessage(const QString &text)
{
    m_calls->entries << QStringLiteral("rtm||") + text;
    if (m_forward)
        m_forward->rtmSendChannelMessage(text);
}

void RecordingTransports::rtmSendPeerMessage(const QString &peerId, const QString &text)
{
    // text is appended after arg(), so a "%1" inside a message stays as it is.
    m_calls->entries << QStringLiteral("rtm|%1|").arg(peerId) + text;
    if (m_forward)
        m_forward->rtmSendPeerMessage(peerId, text);
}

void RecordingTransports::imSendChannelMessage(const QString &text, const QString &extra)
{
    m_calls->entries << QStringLiteral("im|%1|").arg(extra) + text;
    if (m_forward)
        m_forward->imSendChannelMessage(text, extra);
}

void RecordingTransports::imSendC2CMessage(
    const QString &text, const QString &peerId, int conversationType, const QString &work)
{
    // work goes to the forwarded call but not into the entry. Type 1, peer 1001 and text "hi" give
    // "im-c2c-1|1001|hi".
    m_calls->entries << QStringLiteral("im-c2c-%1|%2|").arg(conversationType).arg(peerId) + text;
    if (m_forward)
        m_forward->imSendC2CMessage(text, peerId, conversationType, work);
}

int RecordingTransports::mqtt(const QString &entry, int forwarded)
{
    m_calls->entries << entry;
    // mqttResult is read at each call, so a test can change it between two sends.
    return m_forward ? forwarded : m_calls->mqttResult;
}

int RecordingTransports::mqttSendChannelMsg(const QString &text)
{
    // The 0 is a filler that mqtt() drops when nothing is forwarded.
    const int token = m_forward ? m_forward->mqttSendChannelMsg(text) : 0;
    return mqtt(QStringLiteral("mqtt||") + text, token);
}

int RecordingTransports::mqttSendPeerMsg(const QString &dstUid, const QString &text)
{
    const int token = m_forward ? m_forward->mqttSendPeerMsg(dstUid, text) : 0;
    return mqtt(QStringLiteral("mqtt|%1|").arg(dstUid) + text, token);
}

int RecordingTransports::mqttSendServerMsg(const QString &text)
{
    const int token = m_forward ? m_forward->mqttSendServerMsg(text) : 0;
    return mqtt(QStringLiteral("mqtt-server||") + text, token);
}

int RecordingTransports::mqttSendRtcChangeMsg(const QString &text)
{
    const int token = m_forward ? m_forward->mqttSendRtcChangeMsg(text) : 0;
    return mqtt(QStringLiteral("mqtt-rtc||") + text, token);
}

QString peerMessage(int type, const QString &sender, const QString &uuid, const QJsonObject &data, int capability)
{
    // QJsonObject sorts its keys, so the text does not follow the order written here.
    const QJsonObject o {{QStringLiteral("version"), 3}, {QStringLiteral("sequence"), 4},
        {QStringLiteral("type"), type}, {QStringLiteral("src"), 1}, {QStringLiteral("sender"), sender},
        {QStringLiteral("uuid"), uuid}, {QStringLiteral("video_local_play_capability"), capability},
        {QStringLiteral("data"), data}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace pelto::test
