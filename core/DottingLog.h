// The event log: one JSON record per line, time-stamped in server time.
#pragma once

#include <QMutex>
#include <QString>

#include <atomic>
#include <memory>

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
    DottingLog();
    ~DottingLog();

    QMutex m_mutex;
    std::unique_ptr<QFile> m_file;
    // Server minus local clock; also read by the log manager and the MQTT heartbeat.
    std::atomic<qint64> m_offset {0};
};
