// The lines of the broker plugin's binding file: which id each MQTT user writes as, and the hashes of the
// sessions that let it in.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace BrokerBindings {

// "$7$<iterations>$<salt>$<hash>": PBKDF2-SHA512 with a fresh salt every call, as the broker's own
// password file writes it.
QByteArray sessionHash(const QString &password);
// "<user> <uid> <hash> ..." (no line end). Names, ids and hashes carry no spaces or control characters.
QByteArray line(const QString &userName, const QString &uid, const QList<QByteArray> &hashes);

} // namespace BrokerBindings
