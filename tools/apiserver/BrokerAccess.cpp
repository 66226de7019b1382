/*
 * Holds one entry per broker user in memory (name, id, session hashes, topic rules) and rewrites
 * the broker's password, ACL and, when one is named, binding files from these entries. Granting
 * calls check their input and replace a user's entry; writing saves every file whole and then
 * signals the broker to reload. Because the files are replaced and not merged, a user found in
 * them by the reading call stays only if granted again before the next write. Calls that can fail
 * return false and leave the reason in m_error.
 */
#include "tools/apiserver/BrokerAccess.h"

#include "tools/brokerplugin/BrokerBindings.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPasswordDigestor>
#include <QSaveFile>

#include <algorithm>

#include <signal.h>
#include <sys/types.h>

namespace {

// Ends in a slash, so topic levels, or the wildcard '#', are appended directly.
const QString kPrefix = QStringLiteral("tp/pelto/signal/");
// The comment after a user's binding line that gives its sessions' last uses.
const QByteArray kUsedTag = "#used ";
// As many PBKDF2 iterations as the broker plugin takes in a hash.
constexpr int kMaxIterations = 1000000;

// Ids and cookies become names, passwords and topic levels of the broker's line formats.
bool isPlain(const QString &text)
{
    // Refusing everything but letters, digits, '-' and '_' keeps out the separators of the files
    // (space, colon, line break) and the topic characters '/', '+' and '#', so an id cannot add a
    // field, a line or a wider topic. Empty text is refused too, as it would leave a field or
    // topic level blank.
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_');
    });
}

bool saveFile(const QString &path, const QByteArray &content, QString *error)
{
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failure at any
    // step leaves the previous file as it was. The permissions are narrowed before the content is
    // written.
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
    // The role is part of the name, so a student and a teacher with the same id are two broker
    // users: id 42 gives username_student_42 or username_teacher_42.
    return (isTeacher ? QStringLiteral("username_teacher_") : QStringLiteral("username_student_")) + uid;
}

QStringList BrokerAccess::aclLines(const QString &userName, const QString &uid, const QList<ClassMembers> &classes)
{
    // The "user" line comes first because the topic lines after it apply to that user.
    QStringList lines {QStringLiteral("user ") + userName,
        // What only the server reads: the user's reports and its own engine changes.
        QStringLiteral("topic write ") + kPrefix + QStringLiteral("server"),
        QStringLiteral("topic write ") + kPrefix + QStringLiteral("user/heartbeat"),
        QStringLiteral("topic write ") + kPrefix + QStringLiteral("server/rtc/change/") + uid};
    for (const ClassMembers &c : classes) {
        // A class that does not list the user gives no rules. For user 1 in class 7 with members
        // 1, 2 and 3, the rules are read and write on channel/7/message, read on p2p/1/channel/7,
        // and write on p2p/2/channel/7 and p2p/3/channel/7.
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
    // Only changes memory; the account reaches the files with the next write. Its last use of 0
    // means that no "#used" line is written for it.
    m_entries.insert(userName,
        Entry {serviceUid, {LiveSession {BrokerBindings::sessionHash(password), 0}},
            {QStringLiteral("user ") + userName, QStringLiteral("topic readwrite ") + kPrefix + QLatin1Char('#')}});
    return true;
}

bool BrokerAccess::grant(const QString &uid, bool isTeacher, const QList<LiveSession> &sessions,
    const QList<ClassMembers> &classes, bool writeNow)
{
    m_error.clear();
    bool plain = isPlain(uid);
    for (const LiveSession &session : sessions) {
        const QByteArray &hash = session.hash;
        // A space would split the hash in the binding line, a colon in the password line, and a
        // line break would end either.
        plain = plain && !hash.isEmpty() && !hash.contains(' ') && !hash.contains('\n') && !hash.contains(':');
    }
    for (const ClassMembers &c : classes) {
        plain = plain && isPlain(c.classId);
        for (const QString &member : c.memberIds)
            plain = plain && isPlain(member);
    }
    // One unfit id, even of another class member, refuses the whole grant and leaves the user's
    // earlier entry untouched.
    if (!plain) {
        m_error = QStringLiteral("an id holds characters the broker's files cannot carry");
        return false;
    }
    const QString name = userName(uid, isTeacher);
    // An entry always has at least one session: writeFiles() takes the last hash of each list,
    // which must not be empty.
    if (sessions.isEmpty())
        m_entries.remove(name);
    else
        m_entries.insert(name, Entry {uid, sessions, aclLines(name, uid, classes)});
    // With writeNow false, true means only that the entry was accepted; several users can be
    // granted this way and written with one reload.
    return !writeNow || writeFiles();
}

bool BrokerAccess::readLiveSessions(QMap<QString, QList<LiveSession>> &sessions)
{
    sessions.clear();
    m_error.clear();
    const bool bindings = !m_bindingFile.isEmpty();
    QFile file(bindings ? m_bindingFile : m_passwordFile);
    // No file yet counts as no sessions, not as a failure.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    // Sessions without a last use of their own were used when the file was written, at the latest.
    const qint64 written = QFileInfo(file).lastModified().toSecsSinceEpoch();
    // "<user> <uid> <hash> ..." or "<user>:<hash>", and "#used <user> <secs> ..." (one a hash of the user's line);
    // anything else is not a session.
    QMap<QString, QList<QByteArray>> fieldsOf;
    QHash<QString, QList<qint64>> usedOf;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        // Must come before the test for '#', which would skip these lines as plain comments.
        if (bindings && line.startsWith(kUsedTag)) {
            QList<QByteArray> fields = line.mid(kUsedTag.size()).split(' ');
            const QString user = QString::fromUtf8(fields.takeFirst());
            QList<qint64> used;
            for (const QByteArray &field : qAsConst(fields)) {
                bool ok = false;
                const qint64 secs = field.toLongLong(&ok);
                // An unreadable or non-positive time is replaced, not dropped, so the times stay
                // in step with the hashes by position.
                used.append(ok && secs > 0 ? secs : written);
            }
            usedOf.insert(user, used);
            continue;
        }
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        QList<QByteArray> fields = bindings ? line.split(' ') : line.split(':');
        if (fields.size() < 2 || (!bindings && fields.size() != 2))
            continue;
        const QString user = QString::fromUtf8(fields.takeFirst());
        // The second field of a binding line is the user's id, not a hash.
        if (bindings)
            fields.removeFirst();
        fieldsOf.insert(user, fields);
    }
    for (auto it = fieldsOf.cbegin(); it != fieldsOf.cend(); ++it) {
        // A comment that does not fit the user's line gives no times.
        const QList<qint64> used = usedOf.value(it.key());
        const bool fits = used.size() == it->size();
        for (int i = 0; i < it->size(); ++i) {
            // Fields of another hash scheme are skipped, but still count in the index, so later
            // hashes keep their own times.
            if (it->at(i).startsWith("$7$"))
                sessions[it.key()].append(LiveSession {it->at(i), fits ? used.at(i) : written});
        }
    }
    return true;
}

QByteArray BrokerAccess::sessionHash(const QString &cookie)
{
    return BrokerBindings::sessionHash(cookie);
}

bool BrokerAccess::sessionMatches(const QByteArray &hash, const QString &cookie)
{
    // "$7$<iterations>$<salt>$<hash>", salt and hash in base64.
    const QList<QByteArray> parts = hash.split('$');
    // The leading '$' makes the first part empty: "$7$100$c2FsdA==$aGFzaA==" splits into "", "7",
    // "100", the salt and the hash.
    if (parts.size() != 5 || !parts.at(0).isEmpty() || parts.at(1) != "7")
        return false;
    bool ok = false;
    const int iterations = parts.at(2).toInt(&ok);
    const QByteArray salt = QByteArray::fromBase64(parts.at(3));
    const QByteArray expected = QByteArray::fromBase64(parts.at(4));
    // The upper bound limits how long one stored hash can occupy the caller.
    if (!ok || iterations < 1 || iterations > kMaxIterations || salt.isEmpty() || expected.isEmpty())
        return false;
    const QByteArray derived = QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha512, cookie.toUtf8(), salt, iterations, quint64(expected.size()));
    if (derived.size() != expected.size())
        return false;
    // Compared in full whatever differs, as the broker does.
    char differs = 0;
    // Each differing bit stays set in the accumulator, so it ends at 0 only when all bytes are
    // equal.
    for (int i = 0; i < derived.size(); ++i)
        differs |= char(derived.at(i) ^ expected.at(i));
    return differs == 0;
}

bool BrokerAccess::writeFiles()
{
    QByteArray passwords;
    QByteArray acl;
    QByteArray bindings = "# user, the id it writes as, the hashes of its live sessions; after it, when they were "
                          "last used\n";
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        QList<QByteArray> hashes;
        QByteArray used = kUsedTag + it.key().toUtf8();
        bool timed = true;
        for (const LiveSession &session : it->sessions) {
            hashes << session.hash;
            used += ' ' + QByteArray::number(session.usedSecs);
            timed = timed && session.usedSecs > 0;
        }
        // The password file has room for one hash a user, so it gets the last of the list; the
        // binding line carries them all.
        passwords += it.key().toUtf8() + ':' + hashes.constLast() + '\n';
        acl += it->aclLines.join(QLatin1Char('\n')).toUtf8() + "\n\n";
        bindings += BrokerBindings::line(it.key(), it->uid, hashes) + '\n';
        // One session without a last use drops the times of the whole user: with uses 1700000000
        // and 0 no line is written, and a later read gives both sessions the file's modification
        // time.
        if (timed)
            bindings += used + '\n';
    }
    // Stops at the first file that fails; those saved before it are already replaced, and the
    // broker is not signalled.
    if (!saveFile(m_passwordFile, passwords, &m_error) || !saveFile(m_aclFile, acl, &m_error)
        || (!m_bindingFile.isEmpty() && !saveFile(m_bindingFile, bindings, &m_error)))
        return false;
    // The test for a positive pid also matters to kill(), which takes 0 or a negative number as a
    // group of processes.
    if (m_brokerPid > 0 && ::kill(pid_t(m_brokerPid), SIGHUP) != 0) {
        m_error = QStringLiteral("cannot ask the broker (pid %1) to reload").arg(m_brokerPid);
        return false;
    }
    return true;
}
