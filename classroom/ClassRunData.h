// The per-class duration record of one user ("last-leave", "total-leave"). Stand-in until the run-data
// store lands: the values live in memory for as long as the record is open.
#pragma once

#include <QHash>
#include <QString>

class ClassRunData
{
public:
    ClassRunData(const QString &classId, const QString &uid);
    ~ClassRunData();
    ClassRunData(const ClassRunData &) = delete;
    ClassRunData &operator=(const ClassRunData &) = delete;

    QString classId() const { return m_classId; }
    QString uid() const { return m_uid; }
    // 0 when the key was never set or the record is closed.
    qint64 value(const QString &key) const;
    void setValue(const QString &key, qint64 value);
    bool contains(const QString &key) const { return m_values.contains(key); }
    // Writes the record out; the in-memory stand-in has nothing to write.
    void save() { }
    void close();
    bool isOpen() const { return m_open; }

private:
    QString m_classId;
    QString m_uid;
    QHash<QString, qint64> m_values;
    bool m_open = true;
};
