// The action log: one line per user action or notable step, six comma-separated fields.
#pragma once

#include <QMutex>
#include <QString>

#include <atomic>
#include <memory>

class QFile;

class ActionLog
{
public:
    // Kinds of line, as passed to write().
    static constexpr int kError = 0;
    static constexpr int kNormal = 1;
    static constexpr int kClick = 2;
    static constexpr int kIm = 3;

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

    // The text written for a kind; empty for an unknown kind.
    static QString kindText(int kind);

private:
    ActionLog();
    ~ActionLog();

    QMutex m_mutex;
    std::unique_ptr<QFile> m_file;
    // Server minus local clock, read for every line.
    std::atomic<qint64> m_offset {0};
};
