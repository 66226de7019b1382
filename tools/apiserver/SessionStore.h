// Keeps the API server's sessions in its data folder, so a restart (or a crash) ends no login and no class.
#pragma once

#include <QByteArray>
#include <QList>
#include <QLockFile>
#include <QString>

#include <memory>

// An SQLite file ("sessions.sqlite", owner-only) of the folder: one row a session, written in a transaction of
// its own each (a crash leaves the last complete write). A session is stored under the SHA-256 of its cookie,
// never the cookie itself, with the broker's hash of it, so that a restarted server can hand every live session
// to the broker again without knowing any cookie. One server at a time uses a folder (a lock file beside it): a
// second one would keep a table of its own and write the broker's files over the first one's.
class SessionStore
{
public:
    struct Row
    {
        QString key; // SHA-256 of the cookie, hex
        QString userId; // empty: a session without a user (an SMS step before login)
        bool isTeacher = false;
        QString pendingMobile;
        QString pendingAction;
        bool smsSent = false;
        QString pictureCode;
        QString caller;
        qint64 lastUsedSecs = 0;
        quint64 loginOrder = 0;
        quint64 useOrder = 0;
        QByteArray brokerHash; // the broker's hash of the cookie; empty without a broker
    };

    SessionStore();
    ~SessionStore();
    SessionStore(const SessionStore &) = delete;
    SessionStore &operator=(const SessionStore &) = delete;

    // Opens (or makes) the store in dataDir; false with the reason when it cannot, or another server holds it.
    bool open(const QString &dataDir, QString *error);
    bool isOpen() const { return !m_connection.isEmpty(); }
    // Every stored session; false when the file cannot be read.
    bool load(QList<Row> &rows, QString *error);
    // Writes one session (new or changed) or takes one out; false (logged) when the write failed.
    bool save(const Row &row);
    bool remove(const QString &key);

    // The key a cookie is stored under.
    static QString keyOf(const QString &cookie);

private:
    void close();

    QString m_connection; // the QSqlDatabase connection's name; empty when closed
    std::unique_ptr<QLockFile> m_lock;
};
