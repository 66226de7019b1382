// The action log: one line per user action or notable step, six comma-separated fields.
#pragma once

#include <QMutex>
#include <QString>

class QFile;

class ActionLog
{
public:
    static ActionLog *instance();

    void actionError(const QString &name, const QString &info);
    void actionNormal(const QString &name, const QString &info);
    void actionClick(const QString &name, const QString &info);
    void actionIm(const QString &name, const QString &info);
    void write(int kind, const QString &info, const QString &name);

    bool open(const QString &path);
    void close();
    void setTimeOffset(qint64 ms);
    qint64 timeOffset() const;

    // Fields 1 to 4 and their separators, ending in ",".
    QString linePrefix(int kind) const;

private:
    ActionLog() = default;
    mutable QMutex m_mutex;
    QFile *m_file = nullptr;
    qint64 m_offset = 0;
};
