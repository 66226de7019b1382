#include "tools/apiserver/BrokerAccess.h"

#include "tools/brokerplugin/BrokerBindings.h"

#include <QDebug>
#include <QFile>
#include <QSaveFile>

#include <algorithm>

#include <signal.h>
#include <sys/types.h>

namespace {

const QString kPrefix = QStringLiteral("tp/pelto/signal/");

// Ids and cookies become names, passwords and topic levels of the broker's line formats.
bool isPlain(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_');
    });
}

bool saveFile(const QString &path, const QByteArray &content, QString *error)
{
    QSaveFile file(path);
    // Password hashes of live sessions: the broker's user alone reads them.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(content) != content.size() || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace

BrokerAccess::BrokerAccess(
    const QString &passwordFile, const QString &aclFile, qint64 brokerPid, const QString &bindingFile)
    : m_passwordFile(passwordFile)
    , m_aclFile(aclFile)
    , m_bindingFile(bindingFile)
    , m_brokerPid(brokerPid)
{ }

QString BrokerAccess::userName(const QString &uid, bool isTeacher)
{
    return (isTeacher ? QStringLiteral("username_teacher_") : QStringLiteral("username_student_")) + uid;
}

QStringList BrokerAccess::aclLines(const QString &userName, const QString &uid, const QList<ClassMembers> &classes)
{
    QStringList lines {QStringLiteral("user ") + userName,
        // What only the server reads: the user's reports and its own engine changes.
        QStringLiteral("topic write ") + kPrefix + QStringLiteral("server"),
        QStringLiteral("topic write ") + kPrefix + QStringLiteral("user/heartbeat"),
        QStringLiteral("topic write ") + kPrefix + QStringLiteral("server/rtc/change/") + uid};
    for (const ClassMembers &c : classes) {
        if (!c.memberIds.contains(uid))
            continue;
        lines << QStringLiteral("topic readwrite %1channel/%2/message").arg(kPrefix, c.classId);
        lines << QStringLiteral("topic read %1p2p/%2/channel/%3").arg(kPrefix, uid, c.classId);
        for (const QString &member : c.memberIds) {
            if (member != uid)
                lines << QStringLiteral("topic write %1p2p/%2/channel/%3").arg(kPrefix, member, c.classId);
        }
    }
    return lines;
}

bool BrokerAccess::setServiceAccount(const QString &userName, const QString &password, const QString &serviceUid)
{
    m_error.clear();
    const bool plain = isPlain(userName) && isPlain(serviceUid) && !password.isEmpty()
        && !password.contains(QLatin1Char('\n')) && !password.contains(QLatin1Char(' '));
    if (!plain) {
        m_error = QStringLiteral("the service account's name or id holds characters the broker's files cannot carry");
        return false;
    }
    m_entries.insert(userName,
        Entry {serviceUid, {BrokerBindings::sessionHash(password)},
            {QStringLiteral("user ") + userName, QStringLiteral("topic readwrite ") + kPrefix + QLatin1Char('#')}});
    return true;
}

bool BrokerAccess::grant(const QString &uid, bool isTeacher, const QList<QByteArray> &sessionHashes,
    const QList<ClassMembers> &classes, bool writeNow)
{
    m_error.clear();
    bool plain = isPlain(uid);
    for (const QByteArray &hash : sessionHashes)
        plain = plain && !hash.isEmpty() && !hash.contains(' ') && !hash.contains('\n') && !hash.contains(':');
    for (const ClassMembers &c : classes) {
        plain = plain && isPlain(c.classId);
        for (const QString &member : c.memberIds)
            plain = plain && isPlain(member);
    }
    if (!plain) {
        m_error = QStringLiteral("an id holds characters the broker's files cannot carry");
        return false;
    }
    const QString name = userName(uid, isTeacher);
    if (sessionHashes.isEmpty())
        m_entries.remove(name);
    else
        m_entries.insert(name, Entry {uid, sessionHashes, aclLines(name, uid, classes)});
    return !writeNow || writeFiles();
}

bool BrokerAccess::readLiveSessions(QMap<QString, QList<QByteArray>> &sessions)
{
    sessions.clear();
    m_error.clear();
    const bool bindings = !m_bindingFile.isEmpty();
    QFile file(bindings ? m_bindingFile : m_passwordFile);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    // "<user> <uid> <hash> ..." or "<user>:<hash>"; anything else is not a session.
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        QList<QByteArray> fields = bindings ? line.split(' ') : line.split(':');
        if (fields.size() < 2 || (!bindings && fields.size() != 2))
            continue;
        const QString user = QString::fromUtf8(fields.takeFirst());
        if (bindings)
            fields.removeFirst();
        for (const QByteArray &hash : qAsConst(fields)) {
            if (hash.startsWith("$7$"))
                sessions[user].append(hash);
        }
    }
    return true;
}

QByteArray BrokerAccess::sessionHash(const QString &cookie)
{
    return BrokerBindings::sessionHash(cookie);
}

bool BrokerAccess::writeFiles()
{
    QByteArray passwords;
    QByteArray acl;
    QByteArray bindings = "# user, the id it writes as, the hashes of its live sessions\n";
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        passwords += it.key().toUtf8() + ':' + it->hashes.constLast() + '\n';
        acl += it->aclLines.join(QLatin1Char('\n')).toUtf8() + "\n\n";
        bindings += BrokerBindings::line(it.key(), it->uid, it->hashes) + '\n';
    }
    if (!saveFile(m_passwordFile, passwords, &m_error) || !saveFile(m_aclFile, acl, &m_error)
        || (!m_bindingFile.isEmpty() && !saveFile(m_bindingFile, bindings, &m_error)))
        return false;
    if (m_brokerPid > 0 && ::kill(pid_t(m_brokerPid), SIGHUP) != 0) {
        m_error = QStringLiteral("cannot ask the broker (pid %1) to reload").arg(m_brokerPid);
        return false;
    }
    return true;
}
