/*
 * Builds salted password hashes and joins them with a user's name and id into one space-separated
 * line. The two steps are independent: line() takes finished hashes and does not check or escape
 * its input, so a space in a name would shift the fields after it.
 */
#include "tools/brokerplugin/BrokerBindings.h"

#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace {

// The broker's own defaults for its PBKDF2-SHA512 lines.
constexpr int kIterations = 101;
// Twelve bytes become exactly 16 Base64 characters, without padding.
constexpr int kSaltBytes = 12;
constexpr int kHashBytes = 64;

} // namespace

namespace BrokerBindings {

QByteArray sessionHash(const QString &password)
{
    QByteArray salt(kSaltBytes, '\0');
    for (char &c : salt)
        c = char(QRandomGenerator::system()->bounded(256));
    const QByteArray hash = QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha512, password.toUtf8(), salt, kIterations, kHashBytes);
    return "$7$" + QByteArray::number(kIterations) + '$' + salt.toBase64() + '$' + hash.toBase64();
}

QByteArray line(const QString &userName, const QString &uid, const QList<QByteArray> &hashes)
{
    QByteArray out = userName.toUtf8() + ' ' + uid.toUtf8();
    for (const QByteArray &hash : hashes)
        out += ' ' + hash;
    return out;
}

} // namespace BrokerBindings
