// The broker side of the MQTT transport: which brokers it may connect to, which certificates it trusts there, and
// the topics of a class.
#pragma once

#include <QByteArray>
#include <QString>

namespace MqttBroker {

QString channelTopic(const QString &classId);
QString peerTopic(const QString &uid, const QString &classId);
QString rtcChangeTopic(const QString &uid);
QString serverTopic();
QString heartbeatTopic();

bool isTlsUri(const QByteArray &uri);
// The password sent at connect is the web session cookie: a shipped build hands it only to a broker that proves
// its name over TLS, or to one on this machine.
bool isAllowed(const QByteArray &uri);
// A develop build points at a developer's broker whose certificate comes from the private CA named in
// dev_config.ini (its file path); every other build trusts the system store only (empty).
QByteArray devTrustStore();

} // namespace MqttBroker
