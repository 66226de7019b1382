// The event log: one JSON record per line, time-stamped in server time.
#pragma once

#include <QMutex>
#include <QString>

class QFile;

class DottingLog
{
public:
    static DottingLog *instance();

    // body: the members of the record without braces ("event_id":…,"event_name":…[,"attribute":{…}]).
    void write(const QString &body);
    bool open(const QString &path);
    void close();
    qint64 timeOffset() const;
    void setTimeOffset(qint64 ms);

private:
    DottingLog() = default;
    mutable QMutex m_mutex;
    QFile *m_file = nullptr;
    qint64 m_offset = 0;
};
