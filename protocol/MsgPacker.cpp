#include "protocol/MsgPacker.h"

#include "core/BuiltinSettings.h"

#include <QJsonDocument>
#include <QUuid>

QString MsgPacker::packEnvelope(const QJsonObject &data, int type, const QString &sender)
{
    const int sequence = m_sequence++;
    QJsonObject envelope;
    envelope.insert(QStringLiteral("version"), kProtocolVersion);
    envelope.insert(QStringLiteral("sequence"), sequence);
    envelope.insert(QStringLiteral("type"), type);
    envelope.insert(QStringLiteral("src"), getSrc());
    envelope.insert(QStringLiteral("sender"), sender);
    envelope.insert(QStringLiteral("uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    envelope.insert(QStringLiteral("video_local_play_capability"), m_videoLocalPlayCapability);
    envelope.insert(QStringLiteral("data"), data);
    return QString::fromUtf8(QJsonDocument(envelope).toJson(QJsonDocument::Compact));
}

int MsgPacker::getSrc()
{
    return isStudentRole() ? 1 : 0;
}
