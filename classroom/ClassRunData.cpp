#include "classroom/ClassRunData.h"

ClassRunData::ClassRunData(const QString &classId, const QString &uid)
    : m_classId(classId)
    , m_uid(uid)
{ }

ClassRunData::~ClassRunData() = default;

qint64 ClassRunData::value(const QString &key) const
{
    return m_open ? m_values.value(key, 0) : 0;
}

void ClassRunData::setValue(const QString &key, qint64 value)
{
    if (m_open)
        m_values.insert(key, value);
}

void ClassRunData::close()
{
    m_open = false;
    m_values.clear();
}
