/*
 * Holds the uid in one atomic that any thread may read without a lock.
 */
#include "session/TeacherUid.h"

#include <atomic>

namespace {
std::atomic<unsigned int> s_teacherUid {0};
} // namespace

void setTeacherUid(unsigned int uid)
{
    // Relaxed order is enough, because no other data is published together with this value.
    s_teacherUid.store(uid, std::memory_order_relaxed);
}

unsigned int getTeacherUid()
{
    return s_teacherUid.load(std::memory_order_relaxed);
}

void setTeacherUidText(const QString &uid)
{
    bool ok = false;
    const unsigned int number = uid.toUInt(&ok);
    // "12" stores 12; "", "12a" and "-1" store 0, replacing the earlier uid.
    setTeacherUid(ok ? number : 0);
}
