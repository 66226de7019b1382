#include "core/LogSummary.h"

#include "core/Clock.h"
#include "core/TextCut.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

#include <algorithm>

namespace {

// Sender ids come from outside: only a short, printable head of one is kept and goes into the log.
QString senderHead(const QString &sender)
{
    // Shared, not copied, when short and printable, as it is for every line a caller considers.
    QString head = leftWhole(sender, 32);
    const auto printable = [](QChar c) { return c.isPrint(); };
    if (!std::all_of(head.cbegin(), head.cend(), printable)) {
        for (QChar &c : head) {
            if (!printable(c))
                c = QLatin1Char('?');
        }
    }
    return head;
}

// The entries shared by the senders of a kind beyond its places, and by the kinds beyond kMaxKinds; no caller's
// kind or sender head holds a line break.
const QString kOtherSenders = QStringLiteral("\n*");
const QString kOtherKinds = QStringLiteral("\n(other kinds)");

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

void LogSummary::setKnownSenders(const QStringList &senders)
{
    m_known.clear();
    for (const QString &sender : senders)
        m_known.insert(senderHead(sender));
}

int LogSummary::trackedKeys() const
{
    int keys = m_otherKinds.written + m_otherKinds.counted > 0 ? 1 : 0;
    for (const Kind &kind : m_kinds)
        keys += kind.senders.size();
    return keys;
}

bool LogSummary::admit(const QString &kind, const QString &sender)
{
    const qint64 time = now();
    auto kindIt = m_kinds.find(kind);
    if (kindIt == m_kinds.end()) {
        if (m_kinds.size() >= kMaxKinds)
            pruneEndedOnce(time);
        if (m_kinds.size() >= kMaxKinds)
            return pass(kOtherKinds, QString(), m_otherKinds, time);
        kindIt = m_kinds.insert(kind, Kind {});
    }
    Kind &entries = kindIt.value();
    QString head = senderHead(sender);
    auto it = entries.senders.find(head);
    if (it == entries.senders.end()) {
        const bool known = m_known.contains(head);
        if (!known && entries.unknownSenders >= kSendersPerKind) {
            pruneEndedOnce(time);
            // The pruning may have dropped the kind itself.
            kindIt = m_kinds.find(kind);
            if (kindIt == m_kinds.end())
                kindIt = m_kinds.insert(kind, Kind {});
        }
        Kind &kept = kindIt.value();
        if (!known && kept.unknownSenders >= kSendersPerKind)
            head = kOtherSenders;
        it = kept.senders.find(head);
        if (it == kept.senders.end()) {
            Entry entry;
            entry.unknownSender = !known && head != kOtherSenders;
            kept.unknownSenders += entry.unknownSender ? 1 : 0;
            it = kept.senders.insert(head, entry);
        }
    }
    return pass(kind, head, it.value(), time);
}

bool LogSummary::pass(const QString &kind, const QString &sender, Entry &entry, qint64 time)
{
    if (entry.written == 0 && entry.counted == 0) {
        entry.windowStart = time;
    } else if (time - entry.windowStart >= kWindowMs) {
        report(kind, sender, entry);
        entry.windowStart = time;
        entry.written = 0;
        entry.counted = 0;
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

void LogSummary::report(const QString &kind, const QString &sender, const Entry &entry)
{
    if (entry.counted == 0)
        return;
    QString line;
    if (kind == kOtherKinds) {
        line
            = QStringLiteral("%1: %2 more lines of other kinds and senders not written").arg(m_what).arg(entry.counted);
    } else if (sender == kOtherSenders) {
        line = QStringLiteral("%1: %2 more lines of kind %3 from other senders not written")
                   .arg(m_what)
                   .arg(entry.counted)
                   .arg(kind);
    } else {
        line = QStringLiteral("%1: %2 more lines of kind %3 from sender %4 not written")
                   .arg(m_what)
                   .arg(entry.counted)
                   .arg(kind, sender);
    }
    // At the level of the lines it counts: a count of errors is an error.
    switch (m_level) {
    case QtCriticalMsg:
    case QtFatalMsg:
        qCritical().noquote() << line;
        break;
    case QtWarningMsg:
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
    for (auto kind = m_kinds.cbegin(); kind != m_kinds.cend(); ++kind) {
        for (auto it = kind->senders.cbegin(); it != kind->senders.cend(); ++it)
            report(kind.key(), it.key(), it.value());
    }
    report(kOtherKinds, QString(), m_otherKinds);
    m_kinds.clear();
    m_otherKinds = Entry {};
    if (m_flushTimer)
        m_flushTimer->stop();
}

bool LogSummary::pruneEnded(qint64 time)
{
    // Reports the windows that have ended and forgets their keys; tells whether an open one counts lines.
    bool open = false;
    for (auto kind = m_kinds.begin(); kind != m_kinds.end();) {
        for (auto it = kind->senders.begin(); it != kind->senders.end();) {
            if (time - it->windowStart >= kWindowMs) {
                report(kind.key(), it.key(), it.value());
                kind->unknownSenders -= it->unknownSender ? 1 : 0;
                it = kind->senders.erase(it);
            } else {
                open = open || it->counted > 0;
                ++it;
            }
        }
        if (kind->senders.isEmpty())
            kind = m_kinds.erase(kind);
        else
            ++kind;
    }
    if (m_otherKinds.written + m_otherKinds.counted > 0) {
        if (time - m_otherKinds.windowStart >= kWindowMs) {
            report(kOtherKinds, QString(), m_otherKinds);
            m_otherKinds = Entry {};
        } else {
            open = open || m_otherKinds.counted > 0;
        }
    }
    return open;
}

void LogSummary::pruneEndedOnce(qint64 time)
{
    // Nothing more ends within the same millisecond: a flood of new senders walks the table once a millisecond at most.
    if (time == m_lastPruneMs)
        return;
    m_lastPruneMs = time;
    pruneEnded(time);
}

void LogSummary::onFlushTimer()
{
    if (pruneEnded(now()))
        m_flushTimer->start();
}
