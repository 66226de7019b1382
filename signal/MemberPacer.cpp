#include "signal/MemberPacer.h"

#include "core/Clock.h"

#include <QPointer>

#include <algorithm>
#include <utility>

MemberPacer::MemberPacer(qint64 intervalMs, int maxMembers, Action action, QObject *parent)
    : QObject(parent)
    , m_intervalMs(std::max<qint64>(1, intervalMs))
    , m_maxMembers(std::max(1, maxMembers))
    , m_action(std::move(action))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &MemberPacer::runDue);
}

bool MemberPacer::isRecent(const QString &uid) const
{
    const auto it = m_lastRun.constFind(uid);
    return it != m_lastRun.constEnd() && Clock::program().monotonicMs() - it.value() < m_intervalMs;
}

bool MemberPacer::hasRoomFor(const QString &uid, qint64 now)
{
    if (m_lastRun.contains(uid) || m_lastRun.size() < m_maxMembers)
        return true;
    for (auto it = m_lastRun.begin(); it != m_lastRun.end();) {
        if (now - it.value() >= m_intervalMs && !m_waiting.contains(it.key())) {
            m_folded.remove(it.key());
            it = m_lastRun.erase(it);
        } else {
            ++it;
        }
    }
    return m_lastRun.size() < m_maxMembers;
}

bool MemberPacer::request(const QString &uid)
{
    if (m_waiting.contains(uid)) {
        ++m_folded[uid];
        return false;
    }
    const qint64 now = Clock::program().monotonicMs();
    if (!hasRoomFor(uid, now))
        return false;
    const auto it = m_lastRun.constFind(uid);
    if (it == m_lastRun.constEnd() || now - it.value() >= m_intervalMs) {
        run(uid, now);
        return true;
    }
    ++m_folded[uid];
    m_waiting.append(uid);
    arm();
    return false;
}

void MemberPacer::cancel(const QString &uid)
{
    if (m_waiting.removeAll(uid) > 0)
        arm();
}

void MemberPacer::clear()
{
    m_waiting.clear();
    m_lastRun.clear();
    m_folded.clear();
    m_timer.stop();
}

void MemberPacer::run(const QString &uid, qint64 now)
{
    m_lastRun.insert(uid, now);
    // The action may end this pacer (a class closed meanwhile): nothing of it is touched then.
    const int folded = m_folded.take(uid);
    const int outer = std::exchange(m_foldedIntoRun, folded);
    QPointer<MemberPacer> alive(this);
    m_action(uid);
    if (alive)
        m_foldedIntoRun = outer;
}

void MemberPacer::runDue()
{
    // An action may end the owner of this pacer (a class closed meanwhile): nothing is touched after that.
    QPointer<MemberPacer> alive(this);
    const QStringList waiting = m_waiting;
    for (const QString &uid : waiting) {
        const qint64 now = Clock::program().monotonicMs();
        if (!m_waiting.contains(uid) || now - m_lastRun.value(uid) < m_intervalMs)
            continue;
        m_waiting.removeAll(uid);
        run(uid, now);
        if (!alive)
            return;
    }
    arm();
}

void MemberPacer::arm()
{
    if (m_waiting.isEmpty()) {
        m_timer.stop();
        return;
    }
    const qint64 now = Clock::program().monotonicMs();
    qint64 next = m_intervalMs;
    for (const QString &uid : qAsConst(m_waiting))
        next = std::min(next, m_lastRun.value(uid) + m_intervalMs - now);
    // Never 0: a clock that stands still (a test's) must not make this a busy loop.
    m_timer.start(int(std::clamp<qint64>(next, 1, m_intervalMs)));
}
