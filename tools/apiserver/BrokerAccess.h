// Keeps the MQTT broker's password and ACL files in step with the logins of the local API server.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The broker knows nobody on its own: a login makes the user's MQTT name known with the session
// cookie as its password (the client sends that cookie at connect) and lets it reach only its own
// topics and those of the classes it is a member of. After each change the broker is asked to read
// the files again (SIGHUP). The files are the broker's formats: "name:$7$..." lines
// (PBKDF2-SHA512) and "user"/"topic" blocks; with a binding file, also the lines the pelto broker
// plugin reads: the id each user writes as and every live session of it (tools/brokerplugin), and after each
// user's line a comment the plugin passes over, "#used <user> <secs> ...": when each of those sessions was last
// used as the server knew it at the write, so that a server that lost its own record of them keeps their age.
class BrokerAccess
{
public:
    struct ClassMembers
    {
        QString classId;
        QStringList memberIds; // teacher and students
    };
    struct LiveSession
    {
        QByteArray hash; // sessionHash() of the cookie
        qint64 usedSecs = 0; // its last use (seconds since the epoch)
    };

    // brokerPid 0: the files are written but nobody is told. bindingFile empty: none is written (a
    // broker without the plugin).
    BrokerAccess(
        const QString &passwordFile, const QString &aclFile, qint64 brokerPid, const QString &bindingFile = QString());

    // The MQTT user name the client uses for this user.
    static QString userName(const QString &uid, bool isTeacher);
    // The ACL block of one user.
    static QStringList aclLines(const QString &userName, const QString &uid, const QList<ClassMembers> &classes);

    // The service's own account (what sends kick-outs and engine switches and reads the reports): it
    // reads and writes every class and server topic, and writes classroom messages as serviceUid only.
    // Written with the next write() (ApiServer::setBrokerAccess() writes at once), so it can sign in before any
    // login; false when the name or id cannot be written.
    bool setServiceAccount(const QString &userName, const QString &password, const QString &serviceUid);

    // Sets (or replaces) the user's live sessions (oldest login first) and topics, writes the files and tells
    // the broker; with writeNow false only the next write() or grant() writes them. Through the plugin any of the
    // sessions lets the user in; the password file, which holds one password a user, takes the last of them (the
    // newest login). No session removes the user.
    bool grant(const QString &uid, bool isTeacher, const QList<LiveSession> &sessions,
        const QList<ClassMembers> &classes, bool writeNow = true);
    bool write() { return writeFiles(); }
    // The sessions the broker's files let in now, by MQTT user name (the binding file's, else the password
    // file's one a user): what an earlier run of the server wrote, each with the last use the binding file gives
    // it, else the time the file was written. Nothing when there are no files yet; false when they cannot be
    // read.
    bool readLiveSessions(QMap<QString, QList<LiveSession>> &sessions);
    // What the broker checks a session's cookie against: "$7$..." (PBKDF2-SHA512, a fresh salt each call).
    static QByteArray sessionHash(const QString &cookie);
    // Whether the cookie is the one the hash was made of, as the broker checks it.
    static bool sessionMatches(const QByteArray &hash, const QString &cookie);
    QString errorString() const { return m_error; }

private:
    struct Entry
    {
        QString uid;
        QList<LiveSession> sessions; // oldest login first
        QStringList aclLines;
    };

    bool writeFiles();

    QString m_passwordFile;
    QString m_aclFile;
    QString m_bindingFile;
    qint64 m_brokerPid = 0;
    QMap<QString, Entry> m_entries; // by MQTT user name, so the files come out in a stable order
    QString m_error;
};
