// Where this user's local sockets live: a folder nobody else can enter.
#pragma once

#include <QString>

class QLocalServer;

// A socket in the shared temporary folder can be created first by another local user, who then
// receives whatever connects by that name. The sockets therefore live in XDG_RUNTIME_DIR when it
// is a private folder of the user's, else in a 0700 folder of the user's own in the temporary
// folder. Both programs of the command channel find the same path here.
class LocalSocketDir
{
public:
    // The folder, created when missing; empty (with a warning line) when no safe folder exists.
    static QString path();
    // name inside path(); empty when there is no safe folder.
    static QString socketPath(const QString &name);

    // Listens on a path of socketPath(), open to this user only. A socket of this user already
    // there (left by a program that died, or one that is exiting) is taken over; a file of another
    // user is never touched. Every failure is logged; what names the server in the log.
    static bool listen(QLocalServer *server, const QString &path, const char *what);

    // Whether the peer on a connected local socket runs as this user.
    static bool isPeerOfSameUser(qintptr descriptor);
};
