/*
 * Stores one row per session in an SQLite table, reached through a named Qt SQL connection. open()
 * takes the folder's lock, prepares the file and the table, and sets m_connection only when all of
 * that worked. load(), save() and remove() look the connection up by that name; while it is empty
 * they report success without touching a database. Failed writes are logged here, while open() and
 * load() hand the reason back through error.
 */
#include "tools/apiserver/SessionStore.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace {

const char kFileName[] = "sessions.sqlite";
const char kLockName[] = "sessions.lock";

const char kCreate[] = "CREATE TABLE IF NOT EXISTS sessions ("
                       " key TEXT PRIMARY KEY NOT NULL,"
                       " user_id TEXT NOT NULL,"
                       " is_teacher INTEGER NOT NULL,"
                       " pending_mobile TEXT NOT NULL,"
                       " pending_action TEXT NOT NULL,"
                       " sms_sent INTEGER NOT NULL,"
                       " picture_code TEXT NOT NULL,"
                       " caller TEXT NOT NULL,"
                       " last_used INTEGER NOT NULL,"
                       " login_order INTEGER NOT NULL,"
                       " use_order INTEGER NOT NULL,"
                       " broker_hash BLOB NOT NULL)";

bool exec(QSqlQuery &query, QString *error)
{
    if (query.exec())
        return true;
    *error = query.lastError().text();
    return false;
}

// An empty text, never SQL's NULL.
QString text(const QString &value)
{
    // Qt binds a null QString as NULL, which the table's NOT NULL columns would refuse.
    return value.isNull() ? QString::fromLatin1("") : value;
}

} // namespace

SessionStore::SessionStore() = default;

SessionStore::~SessionStore()
{
    close();
}

QString SessionStore::keyOf(const QString &cookie)
{
    // The digest depends on the cookie alone, so after a restart the same cookie gives the same 64
    // hex digits.
    return QString::fromLatin1(QCryptographicHash::hash(cookie.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool SessionStore::open(const QString &dataDir, QString *error)
{
    // A second open() first drops the earlier connection and lock. This also leaves m_connection
    // empty, which the check near the end takes as failure.
    close();
    if (!QDir().mkpath(dataDir)) {
        *error = QStringLiteral("cannot make the folder %1").arg(dataDir);
        return false;
    }
    const QDir dir(dataDir);
    m_lock = std::make_unique<QLockFile>(dir.filePath(QLatin1String(kLockName)));
    // Held as long as the server runs: never stale by age, only when its process is gone.
    m_lock->setStaleLockTime(0);
    // Zero wait: a held lock is reported at once. It is taken before the database file is touched,
    // so a refused server changes nothing there.
    if (!m_lock->tryLock(0)) {
        qint64 pid = 0;
        QString host;
        QString app;
        m_lock->getLockInfo(&pid, &host, &app);
        *error = QStringLiteral("another server (pid %1) keeps its sessions in %2").arg(pid).arg(dataDir);
        m_lock.reset();
        return false;
    }
    // The file holds what lets each user's broker connection in: its owner alone reads it (SQLite gives its
    // journal the same permissions).
    const QString path = dir.filePath(QLatin1String(kFileName));
    // A new file is made here, still empty, so that its permissions are narrowed before SQLite
    // writes any session; SQLite takes an empty file as a new database.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        m_lock.reset();
        return false;
    }
    // Closed before SQLite opens it: on POSIX systems, closing any descriptor of a file drops the
    // process's locks on it, SQLite's included.
    file.close();
    // addDatabase() replaces a connection of the same name, so each open() picks a fresh one.
    const QString name = QStringLiteral("sessions-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        // db and query live in this block only: removeDatabase() below needs every handle to the
        // connection gone.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open()) {
            *error = QStringLiteral("cannot open %1: %2").arg(path, db.lastError().text());
        } else {
            // A rollback journal synced at every commit: a crash or power cut keeps the last whole write.
            QSqlQuery query(db);
            for (const char *statement : {"PRAGMA journal_mode=DELETE", "PRAGMA synchronous=FULL", kCreate}) {
                query.prepare(QLatin1String(statement));
                if (!exec(query, error))
                    break;
                // exec() leaves error alone on success, so text the caller passed in would look
                // like a failed statement after the loop.
                error->clear();
            }
            if (error->isEmpty())
                m_connection = name;
        }
    }
    if (m_connection.isEmpty()) {
        QSqlDatabase::removeDatabase(name);
        m_lock.reset();
        if (error->isEmpty())
            *error = QStringLiteral("cannot prepare %1").arg(path);
        return false;
    }
    return true;
}

void SessionStore::close()
{
    if (!m_connection.isEmpty()) {
        // The false keeps Qt from reopening the connection just to close it. The handle is a
        // temporary, gone before removeDatabase() runs.
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
        m_connection.clear();
    }
    // Last, so that another server can take the folder only after the database is closed here.
    m_lock.reset();
}

bool SessionStore::load(QList<Row> &rows, QString *error)
{
    rows.clear();
    if (!isOpen())
        return true;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT key, user_id, is_teacher, pending_mobile, pending_action, sms_sent, "
                                 "picture_code, caller, last_used, login_order, use_order, broker_hash FROM sessions"));
    if (!exec(query, error))
        return false;
    while (query.next()) {
        Row row;
        row.key = query.value(0).toString();
        row.userId = query.value(1).toString();
        row.isTeacher = query.value(2).toInt() != 0;
        row.pendingMobile = query.value(3).toString();
        row.pendingAction = query.value(4).toString();
        row.smsSent = query.value(5).toInt() != 0;
        row.pictureCode = query.value(6).toString();
        row.caller = query.value(7).toString();
        row.lastUsedSecs = query.value(8).toLongLong();
        row.loginOrder = query.value(9).toULongLong();
        row.useOrder = query.value(10).toULongLong();
        row.brokerHash = query.value(11).toByteArray();
        rows.append(row);
    }
    return true;
}

bool SessionStore::save(const Row &row)
{
    if (!isOpen())
        return true;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // key is the primary key, so saving a stored session again replaces its whole row: the caller
    // must fill every field, not only the changed ones.
    query.prepare(QStringLiteral(
        "INSERT OR REPLACE INTO sessions (key, user_id, is_teacher, pending_mobile, pending_action, sms_sent, "
        "picture_code, caller, last_used, login_order, use_order, broker_hash) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?)"));
    query.addBindValue(text(row.key));
    query.addBindValue(text(row.userId));
    query.addBindValue(int(row.isTeacher));
    query.addBindValue(text(row.pendingMobile));
    query.addBindValue(text(row.pendingAction));
    query.addBindValue(int(row.smsSent));
    query.addBindValue(text(row.pictureCode));
    query.addBindValue(text(row.caller));
    query.addBindValue(row.lastUsedSecs);
    // SQLite integers are signed 64-bit, so the order numbers are stored in that form; load()
    // reads them back as unsigned.
    query.addBindValue(qint64(row.loginOrder));
    query.addBindValue(qint64(row.useOrder));
    query.addBindValue(row.brokerHash.isNull() ? QByteArray("") : row.brokerHash);
    QString error;
    if (exec(query, &error))
        return true;
    qWarning().noquote() << QStringLiteral("session not stored: %1").arg(error);
    return false;
}

bool SessionStore::remove(const QString &key)
{
    if (!isOpen())
        return true;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("DELETE FROM sessions WHERE key = ?"));
    query.addBindValue(key);
    QString error;
    // Deleting a key that has no row succeeds too, so true does not tell that one was there.
    if (exec(query, &error))
        return true;
    qWarning().noquote() << QStringLiteral("session not taken out of the store: %1").arg(error);
    return false;
}
