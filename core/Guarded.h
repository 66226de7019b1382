// A value several threads read and write: each access copies it under the value's own lock.
#pragma once

#include <QMutex>
#include <QMutexLocker>

#include <utility>

template<typename T> class Guarded
{
public:
    explicit Guarded(T value = T {})
        : m_value(std::move(value))
    { }

    void set(const T &value)
    {
        QMutexLocker lock(&m_mutex);
        m_value = value;
    }

    T get() const
    {
        QMutexLocker lock(&m_mutex);
        return m_value;
    }

    // What read(value) gives, under the lock: one field without copying the whole value.
    template<typename Read> auto read(Read read) const
    {
        QMutexLocker lock(&m_mutex);
        return read(m_value);
    }

private:
    mutable QMutex m_mutex;
    T m_value;
};
