// Keeps repeated log lines from flooding the log: a few lines per kind and sender each second pass,
// the rest are counted and written as one summary line.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QtGlobal>

class QTimer;

class LogSummary : public QObject
{
    Q_OBJECT
public:
    // Lines of one kind and sender written in full in each second before they are only counted.
    static constexpr int kFullLinesPerSecond = 5;
    static constexpr qint64 kWindowMs = 1000;
    // Kinds and senders tracked at once; beyond it the rest share one entry, so a flood of
    // invented sender ids cannot grow the table.
    static constexpr int kMaxKeys = 256;

    // what names the lines in the summary ("received message"); level is the summary's level.
    explicit LogSummary(const QString &what, QtMsgType level = QtInfoMsg, QObject *parent = nullptr);
    ~LogSummary() override;

    // True when the caller should write its line for this kind and sender now; false when the line is
    // only counted. A window that ends with lines counted is reported by one summary line, at the
    // next line of that key or at the latest about a second later.
    bool admit(const QString &kind, const QString &sender);
    // Writes the summary of every key with counted lines and starts afresh.
    void flush();

    int trackedKeys() const { return m_entries.size(); }

private:
    struct Entry
    {
        qint64 windowStart = 0;
        int written = 0;
        int counted = 0;
    };

    qint64 now() const;
    void report(const QString &key, const Entry &entry);
    bool pruneEnded(qint64 time);
    void onFlushTimer();

    QString m_what;
    QtMsgType m_level;
    QHash<QString, Entry> m_entries;
    QTimer *m_flushTimer = nullptr;
};
