// The program's role and signed-in user as a test sets them: built-in settings of the role, or the
// develop environment against a local API server, and the users the role's code reads.
#pragma once

#include <QString>

namespace pelto::test {

// Which signed-in users signIn sets.
enum class SignedIn
{
    Own, // the role's own user gets the id; the other role's stays as it was
    OwnAlone, // the role's own user gets the id and the other role's none, as after a real login
    Both, // both users get the id, for code that reads either role's user
};

// Built-in settings of the role in the master environment, from a role file written into dir;
// moreSettings (ini lines) follow the role's section.
void useRoleSettings(const QString &dir, bool student, const QString &moreSettings = QString());

// Sets the signed-in user of the role (and of the other role as said) to uid.
void signIn(bool student, const QString &uid, SignedIn users);

// The role's built-in settings (useRoleSettings) and its user signed in with uid.
void useRole(
    const QString &dir, bool student, const QString &uid, SignedIn users, const QString &moreSettings = QString());

// The develop environment of the role ("student" or "teacher") against the API server at apiBaseUrl,
// with the role's user signed in alone.
void useServerRole(const QString &apiBaseUrl, const QString &role, const QString &uid);

// As useServerRole, with the HTTP client and the MQTT client started for uid; MQTT connects to
// brokerUri or, when it is empty, to a closed loopback port where no broker answers.
void useOnlineRole(
    const QString &apiBaseUrl, const QString &role, const QString &uid, const QString &brokerUri = QString());

} // namespace pelto::test
