/*
 * Replaces whatever the roster held with a teacher and students whose names equal their uids, then
 * sets the teacher and own-user indices from the same list order.
 */
#include "tests/support/ClassRoster.h"

#include "session/UserList.h"

namespace pelto::test {

void fillClassRoster(UserList &roster, const QString &teacherUid, const QStringList &studentUids, const QString &ownUid)
{
    roster.clear();
    const QStringList uids = QStringList(teacherUid) + studentUids;
    for (const QString &uid : uids) {
        Utility::UserInfo info;
        info.uid = uid;
        info.name = uid;
        info.type = uid == teacherUid ? UserList::kTeacherType : UserList::kStudentType;
        info.imProtocolVersion = 3;
        info.inChannel = true;
        roster.append(info);
    }
    roster.setTeacherIdx(0);
    // An ownUid that is in neither argument gives -1 here.
    roster.setCurUserIdx(int(uids.indexOf(ownUid)));
}

} // namespace pelto::test
