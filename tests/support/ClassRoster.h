// A class roster as the class window fills it, for tests and benchmarks that need members.
#pragma once

#include <QString>
#include <QStringList>

class UserList;

namespace pelto::test {

// The teacher, then the students, all in the channel on the new message protocol (version 3); the own user is
// ownUid.
void fillClassRoster(
    UserList &roster, const QString &teacherUid, const QStringList &studentUids, const QString &ownUid);

} // namespace pelto::test
