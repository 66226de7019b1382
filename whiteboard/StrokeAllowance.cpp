/*
 * Keeps one reserve of points per sender, refilled lazily from the time elapsed whenever a unit is
 * checked, so no timer is needed. The checks share these reserves, and a refused unit takes no
 * points.
 */
#include "whiteboard/StrokeAllowance.h"

#include <QtGlobal>

StrokeAllowance::Verdict StrokeAllowance::admit(const QString &sender, int points, int onPage, qint64 nowMs)
{
    // Summed in 64 bits so that large counts cannot overflow; a full page is refused before the
    // reserve is looked at.
    if (qint64(onPage) + points > kPagePoints)
        return PageFull;
    Reserve &reserve = refilled(sender, nowMs);
    if (points > reserve.points)
        return TooFast;
    reserve.points -= points;
    return Admitted;
}

StrokeAllowance::Reserve &StrokeAllowance::refilled(const QString &sender, qint64 nowMs)
{
    auto it = m_reserves.find(sender);
    if (it == m_reserves.end())
        it = m_reserves.insert(sender, Reserve {double(m_pace.reservePoints), nowMs});
    Reserve &reserve = it.value();
    // The reserve refills with time up to its size; a clock that went back refills nothing.
    const qint64 elapsed = qMax<qint64>(0, nowMs - reserve.atMs);
    // At 2000 points per second, 500 ms give back 1000 points: a reserve of 9500 stops at 10000.
    reserve.points
        = qMin(double(m_pace.reservePoints), reserve.points + double(elapsed) * m_pace.pointsPerSecond / 1000.0);
    reserve.atMs = nowMs;
    return reserve;
}

StrokeAllowance::Verdict StrokeAllowance::admitKeeping(const QString &sender, int points, int keep, qint64 nowMs)
{
    Reserve &reserve = refilled(sender, nowMs);
    // With a full reserve of 10000 and 5000 to keep, a unit of 6000 is refused and one of 5000
    // passes.
    if (double(points) + double(qMax(0, keep)) > reserve.points)
        return TooFast;
    reserve.points -= points;
    return Admitted;
}

StrokeAllowance::Verdict StrokeAllowance::admitAll(
    const QString &sender, const QVector<int> &points, int onPage, qint64 nowMs)
{
    const auto found = m_reserves.constFind(sender);
    const bool known = found != m_reserves.constEnd();
    const Reserve before = known ? found.value() : Reserve {double(m_pace.reservePoints), nowMs};
    qint64 page = onPage;
    for (const int unitPoints : points) {
        // The running page count is capped just above the limit: it fits an int and still gives
        // PageFull.
        const Verdict verdict = admit(sender, unitPoints, int(qMin<qint64>(page, kPagePoints + 1)), nowMs);
        if (verdict != Admitted) {
            // Nothing of it was sent: the reserve stays as it was.
            if (known)
                m_reserves.insert(sender, before);
            else
                m_reserves.remove(sender);
            return verdict;
        }
        page += unitPoints;
    }
    return Admitted;
}

bool StrokeAllowance::firstRefusal(const QString &sender, Verdict verdict)
{
    const QString key = QString::number(int(verdict)) + QLatin1Char(':') + sender;
    if (m_refused.contains(key))
        return false;
    m_refused.insert(key);
    return true;
}
