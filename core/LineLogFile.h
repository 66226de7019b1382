// A log file of the run written one line at a time under its own lock: the action and the event log.
#pragma once

#include <QMutex>
#include <QString>

#include <atomic>
#include <memory>

class QFile;

class LineLogFile
{
public:
    bool open(const QString &path);
    void close();
    // Server minus local clock, read for every line.
    qint64 timeOffset() const;
    void setTimeOffset(qint64 ms);

protected:
    // openError is the critical line written when the file cannot be opened.
    explicit LineLogFile(const char *openError);
    ~LineLogFile();

    // Writes the line and flushes it, the line break before or after it; nothing while the file is closed.
    void writeLine(const QString &line, bool breakBefore);

private:
    const char *m_openError;
    QMutex m_mutex;
    std::unique_ptr<QFile> m_file;
    std::atomic<qint64> m_offset {0};
};
