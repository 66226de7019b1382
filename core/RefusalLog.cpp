#include "core/RefusalLog.h"

#include "core/Clock.h"
#include "core/LogMask.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QStringList>
#include <QTimer>

namespace {

// Any thread may refuse a text, also before the program's clock exists or after it is gone.
qint64 monotonicNowMs()
{
    if (const Clock *clock = Singleton<Clock>::existing())
        return clock->monotonicMs();
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

void writeLines(const QStringList &lines)
{
    for (const QString &line : lines)
        qWarning().noquote() << line;
}

} // namespace

RefusalLog::RefusalLog(const QString &what, qint64 intervalMs)
    : m_what(what)
    , m_intervalMs(intervalMs)
{ }

QString RefusalLog::summaryLine(const QString &kind, int counted) const
{
    return QStringLiteral("%1: %2: %3 more, not written one by one").arg(m_what, kind).arg(counted);
}

void RefusalLog::refuse(const QString &kind, const std::function<QString()> &detail)
{
    const qint64 now = monotonicNowMs();
    QStringList lines;
    bool counted = false;
    bool firstCounted = false;
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_kinds.find(kind);
        if (it != m_kinds.end() && (now - it->start >= m_intervalMs || now < it->start)) {
            if (it->counted > 0)
                lines << summaryLine(kind, it->counted);
            m_kinds.erase(it);
            it = m_kinds.end();
        }
        if (it == m_kinds.end()) {
            m_kinds.insert(kind, Entry {now, 0});
        } else {
            counted = true;
            firstCounted = ++it->counted == 1;
        }
    }
    // Written outside the lock: the log's handler may take locks of its own.
    writeLines(lines);
    if (counted) {
        if (firstCounted)
            postFlush();
        return;
    }
    qWarning().noquote() << QStringLiteral("%1: %2: %3").arg(m_what, kind, detail ? detail() : QString());
}

void RefusalLog::flush()
{
    QStringList lines;
    {
        QMutexLocker lock(&m_mutex);
        for (auto it = m_kinds.begin(); it != m_kinds.end();) {
            if (it->counted > 0) {
                lines << summaryLine(it.key(), it->counted);
                it = m_kinds.erase(it);
            } else {
                ++it;
            }
        }
    }
    writeLines(lines);
}

void RefusalLog::postFlush()
{
    // The refusing thread may have no event loop (the MQTT library's): the timer runs on the application's thread.
    // A run of the application that ends first drops it, and the count waits for the next refusal instead.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    const int delay = int(m_intervalMs);
    QMetaObject::invokeMethod(
        app, [this, delay] { QTimer::singleShot(delay, QCoreApplication::instance(), [this] { flush(); }); },
        Qt::QueuedConnection);
}

QString RefusalLog::printableExcerpt(const QString &text, int maxChars)
{
    const QString masked = maskedExcerpt(text, maxChars);
    QString out;
    out.reserve(masked.size());
    for (const QChar c : masked) {
        if (c.isPrint() && !c.isSurrogate())
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return out;
}
