// The broker side of the MQTT transport: which brokers it may connect to, which certificates it trusts there, and
// the topics of a class.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace MqttBroker {

QString channelTopic(const QString &classId);
QString peerTopic(const QString &uid, const QString &classId);
QString rtcChangeTopic(const QString &uid);
QString serverTopic();
QString heartbeatTopic();
// A user id that becomes a topic level: refused when empty, too long, or holding a level separator, a wildcard or a
// control character, any of which would change which topic it names.
bool isSafeTopicLevel(const QString &id);

bool isTlsUri(const QByteArray &uri);
// The part of the address the client library connects to, "host:port", as the library reads it: what
// follows "scheme://" (the scheme may be missing) up to the path.
QByteArray authorityOf(const QByteArray &uri);
// "scheme://user@host": the client library connects to another host than an address reader sees
// ("tcp://host:1883@127.0.0.1" reads as 127.0.0.1 and goes to host in clear). Refused in every build.
bool hasUserInfo(const QByteArray &uri);
// The password sent at connect is the web session cookie: a shipped build hands it only to a broker that proves
// its name over TLS, or to one on this machine. An address with user information is never allowed.
bool isAllowed(const QByteArray &uri);
// Whether a login can use any of the brokers (the login answer's list); false for an empty list.
bool anyAllowed(const QStringList &uris);
// A develop build points at a developer's broker whose certificate comes from the private CA named in
// dev_config.ini (its file path); every other build trusts the system store only (empty).
QByteArray devTrustStore();

} // namespace MqttBroker
