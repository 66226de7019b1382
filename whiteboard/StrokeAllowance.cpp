#include "whiteboard/StrokeAllowance.h"

#include <QtGlobal>

StrokeAllowance::Verdict StrokeAllowance::admit(const QString &sender, int points, int onPage, qint64 nowMs)
{
    if (qint64(onPage) + points > kPagePoints)
        return PageFull;
    auto it = m_reserves.find(sender);
    if (it == m_reserves.end())
        it = m_reserves.insert(sender, Reserve {double(kReservePoints), nowMs});
    Reserve &reserve = it.value();
    // The reserve refills with time up to its size; a clock that went back refills nothing.
    const qint64 elapsed = qMax<qint64>(0, nowMs - reserve.atMs);
    reserve.points = qMin(double(kReservePoints), reserve.points + double(elapsed) * kPointsPerSecond / 1000.0);
    reserve.atMs = nowMs;
    if (points > reserve.points)
        return TooFast;
    reserve.points -= points;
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
