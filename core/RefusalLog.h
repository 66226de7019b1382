// Warning lines about texts from outside that were refused, written from any thread, so that a flood of bad texts
// cannot flood the log.
#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QtGlobal>

#include <functional>

// The first refusal of a kind in a quiet spell is written in full; the refusals of that kind after it are counted
// until the interval is over and then written as one line, either with the next refusal or by a timer on the
// application's thread, whichever comes first. Kinds are fixed texts of the caller's, never taken from the wire. An
// object that has a count waiting is reached by that timer: keep it for the whole run (a function-local static).
class RefusalLog
{
public:
    static constexpr qint64 kIntervalMs = 5000;

    // what starts every line ("json text refused").
    explicit RefusalLog(const QString &what, qint64 intervalMs = kIntervalMs);
    RefusalLog(const RefusalLog &) = delete;
    RefusalLog &operator=(const RefusalLog &) = delete;

    // Writes "<what>: <kind>: <detail()>" as a warning, or counts the refusal; detail is made only for a line that
    // is written.
    void refuse(const QString &kind, const std::function<QString()> &detail);
    // Writes the counts that wait, whether or not their interval is over.
    void flush();

    // At most maxChars characters of text from outside, masked as log lines are, with control characters and other
    // characters that do not print written as \uXXXX, so that the line shows what the text held and ends where it
    // should.
    static QString printableExcerpt(const QString &text, int maxChars);

private:
    struct Entry
    {
        qint64 start = 0;
        int counted = 0;
    };

    QString summaryLine(const QString &kind, int counted) const;
    void postFlush();

    const QString m_what;
    const qint64 m_intervalMs;
    QMutex m_mutex;
    QHash<QString, Entry> m_kinds;
};
