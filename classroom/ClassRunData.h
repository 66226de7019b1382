// How long one user has been away from one class, kept in a small file of its own so that it survives
// leaving, re-entering and a crash: "rundata/<class id>-<user id>" under the data root, holding
// "total,last" (seconds away in total, and the last time the user was seen in class) without a line end.
// GUI thread only.
#pragma once

#include <QString>
#include <QVariant>

#include <memory>

class QFile;

class ClassRunData
{
public:
    // Opens (or creates) the file and reads it. Never fails to the caller: a missing folder, an
    // unopenable file or unreadable content leave both values 0 and a log line.
    ClassRunData(const QString &classId, const QString &uid);
    ~ClassRunData();
    ClassRunData(const ClassRunData &) = delete;
    ClassRunData &operator=(const ClassRunData &) = delete;

    static QString totalLeaveKey();
    static QString lastLeaveKey();

    QString classId() const { return m_classId; }
    QString uid() const { return m_uid; }

    // The value of one of the two keys (exact, case included) as an unsigned number; defaultValue
    // for any other key.
    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;
    // Memory only; a value that is no number stores 0, other keys are ignored.
    void setValue(const QString &key, const QVariant &value);
    // Replaces the file's content with the two current values.
    void save();
    // Writes the values and lets go of the file; nothing without one. Called before the store goes.
    void close();

private:
    void read();

    QString m_classId;
    QString m_uid;
    std::unique_ptr<QFile> m_file;
    quint32 m_totalLeave = 0;
    quint32 m_lastLeave = 0;
};
