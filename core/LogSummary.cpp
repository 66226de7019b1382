#include "core/LogSummary.h"

#include "core/Clock.h"

#include <QCoreApplication>
#include <QDebug>
#include <QStringBuilder>
#include <QStringRef>
#include <QTimer>

namespace {

// The table key of a kind and a sender. Sender ids come from outside: only a short, printable head of one goes into
// the log. Built in one piece, as it is for every line a caller considers.
QString keyOf(const QString &kind, const QString &sender)
{
    const int head = kind.size() + 1;
    QString key = kind % QLatin1Char('\n') % QStringRef(&sender, 0, qMin(32, int(sender.size())));
    for (int i = head; i < key.size(); ++i) {
        if (!key.at(i).isPrint())
            key[i] = QLatin1Char('?');
    }
    return key;
}

const QString kOverflowKey = QStringLiteral("*\n*");

} // namespace

LogSummary::LogSummary(const QString &what, QtMsgType level, QObject *parent)
    : QObject(parent)
    , m_what(what)
    , m_level(level)
{
    m_flushTimer = new QTimer(this);
    m_flushTimer->setObjectName(QStringLiteral("timerLogSummary"));
    m_flushTimer->setSingleShot(true);
    m_flushTimer->setInterval(int(kWindowMs));
    connect(m_flushTimer, &QTimer::timeout, this, &LogSummary::onFlushTimer);
}

LogSummary::~LogSummary()
{
    // Counts still open reach the log, unless the program is past its event loop and the log may be gone.
    if (QCoreApplication::instance())
        flush();
}

qint64 LogSummary::now() const
{
    return Clock::program().monotonicMs();
}

bool LogSummary::admit(const QString &kind, const QString &sender)
{
    const qint64 time = now();
    QString key = keyOf(kind, sender);
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        // One place stays for the entry the rest share.
        if (m_entries.size() >= kMaxKeys - 1) {
            pruneEnded(time);
            if (m_entries.size() >= kMaxKeys - 1)
                key = kOverflowKey;
        }
        it = m_entries.find(key);
        if (it == m_entries.end())
            it = m_entries.insert(key, Entry {});
    }
    Entry &entry = it.value();
    if (entry.written == 0 && entry.counted == 0) {
        entry.windowStart = time;
    } else if (time - entry.windowStart >= kWindowMs) {
        report(key, entry);
        entry = Entry {time, 0, 0};
    }
    if (entry.written < kFullLinesPerSecond) {
        ++entry.written;
        return true;
    }
    ++entry.counted;
    if (!m_flushTimer->isActive())
        m_flushTimer->start();
    return false;
}

void LogSummary::report(const QString &key, const Entry &entry)
{
    if (entry.counted == 0)
        return;
    QString line;
    if (key == kOverflowKey) {
        line
            = QStringLiteral("%1: %2 more lines of other kinds and senders not written").arg(m_what).arg(entry.counted);
    } else {
        const int cut = key.indexOf(QLatin1Char('\n'));
        line = QStringLiteral("%1: %2 more lines of kind %3 from sender %4 not written")
                   .arg(m_what)
                   .arg(entry.counted)
                   .arg(key.left(cut), key.mid(cut + 1));
    }
    switch (m_level) {
    case QtWarningMsg:
    case QtCriticalMsg:
    case QtFatalMsg:
        qWarning().noquote() << line;
        break;
    case QtDebugMsg:
    case QtInfoMsg:
        qInfo().noquote() << line;
        break;
    }
}

void LogSummary::flush()
{
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        report(it.key(), it.value());
    m_entries.clear();
    if (m_flushTimer)
        m_flushTimer->stop();
}

bool LogSummary::pruneEnded(qint64 time)
{
    // Reports the windows that have ended and forgets their keys; tells whether an open one counts lines.
    bool open = false;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (time - it->windowStart >= kWindowMs) {
            report(it.key(), it.value());
            it = m_entries.erase(it);
        } else {
            open = open || it->counted > 0;
            ++it;
        }
    }
    return open;
}

void LogSummary::onFlushTimer()
{
    if (pruneEnded(now()))
        m_flushTimer->start();
}
