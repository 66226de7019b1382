#include "core/LocalSocketDir.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
enum class Create
{
    No,
    Yes,
};

// A folder only this user may enter. lstat, so that a link planted at the path is not followed.
bool isPrivateDir(const QString &path, Create create)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st = {};
    if (::lstat(native.constData(), &st) != 0) {
        if (errno != ENOENT || create == Create::No) {
            qWarning("local sockets: cannot use %s: %s", native.constData(), std::strerror(errno));
            return false;
        }
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
            qWarning("local sockets: cannot create %s: %s", native.constData(), std::strerror(errno));
            return false;
        }
        if (::lstat(native.constData(), &st) != 0) {
            qWarning("local sockets: cannot use %s: %s", native.constData(), std::strerror(errno));
            return false;
        }
    }
    if (!S_ISDIR(st.st_mode)) {
        qWarning("local sockets: %s is not a folder; refused", native.constData());
        return false;
    }
    if (st.st_uid != ::getuid()) {
        qWarning("local sockets: %s belongs to user %u; refused", native.constData(), unsigned(st.st_uid));
        return false;
    }
    if ((st.st_mode & 077) != 0) {
        // Ours but open to others. Only our own fallback folder is tightened; a foreign file that
        // was put in meanwhile is then refused by the socket check.
        if (create == Create::No || ::chmod(native.constData(), 0700) != 0) {
            qWarning("local sockets: %s is open to other users (mode %o); refused", native.constData(),
                unsigned(st.st_mode & 07777));
            return false;
        }
        qWarning("local sockets: %s was open to other users (mode %o); now 0700", native.constData(),
            unsigned(st.st_mode & 07777));
    }
    return true;
}

// True when nothing is at path, or a socket of this user is.
bool mayUseSocketPath(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st = {};
    if (::lstat(native.constData(), &st) != 0)
        return errno == ENOENT;
    // Qt puts its socket in place by a rename, which would replace a file of anyone's.
    if (st.st_uid != ::getuid()) {
        qWarning("local sockets: %s is a %s of user %u; refused", native.constData(),
            S_ISSOCK(st.st_mode) ? "socket" : "file that is no socket", unsigned(st.st_uid));
        return false;
    }
    return true;
}
#endif

} // namespace

QString LocalSocketDir::path()
{
#ifdef Q_OS_UNIX
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivateDir(runtime, Create::No))
        return QDir::cleanPath(runtime);
    const QString own = QDir::cleanPath(QDir::tempPath() + QStringLiteral("/pelto-%1").arg(::getuid()));
    if (isPrivateDir(own, Create::Yes))
        return own;
    return QString();
#else
    // Elsewhere names live in a per-user namespace; UserAccessOption keeps others out.
    return QStringLiteral(".");
#endif
}

QString LocalSocketDir::socketPath(const QString &name)
{
#ifdef Q_OS_UNIX
    const QString dir = path();
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + name;
#else
    return name;
#endif
}

bool LocalSocketDir::listen(QLocalServer *server, const QString &path, const char *what)
{
    if (path.isEmpty()) {
        qWarning("%s: no private folder for its socket; not listening", what);
        return false;
    }
    server->setSocketOptions(QLocalServer::UserAccessOption);
#ifdef Q_OS_UNIX
    if (!mayUseSocketPath(path)) {
        qWarning("%s: not listening on %s", what, qUtf8Printable(path));
        return false;
    }
#endif
    if (server->listen(path))
        return true;
    if (server->serverError() == QAbstractSocket::AddressInUseError) {
        // A socket file of this user's; the running program owns the name now.
        QLocalServer::removeServer(path);
        if (server->listen(path))
            return true;
    }
    qWarning("%s: cannot listen on %s: %s", what, qUtf8Printable(path), qUtf8Printable(server->errorString()));
    return false;
}

bool LocalSocketDir::isPeerOfSameUser(qintptr descriptor)
{
#ifdef Q_OS_LINUX
    ucred cred = {};
    socklen_t len = sizeof(cred);
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::getuid();
#else
    // Elsewhere the server is opened to the current user only (UserAccessOption).
    Q_UNUSED(descriptor)
    return true;
#endif
}
