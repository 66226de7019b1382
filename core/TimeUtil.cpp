/*
 * Turns instants and durations into display texts. The public date and clock functions share one
 * path: a process-wide switch selects the hand-made formatter, and Qt's formatting steps in when
 * the switch is off or the pattern is not listed. Beijing times are first shifted to a UTC+8 wall
 * clock and then take that same path. Durations become a translated count of seconds, minutes,
 * hours or calendar days, or a clock text when shorter than a day.
 */
#include "core/TimeUtil.h"

#include "core/Translatelanguage.h"

#include <QDebug>

#include <atomic>

namespace {

// Atomic, so one thread may flip the switch while others format; a formatting call reads it once
// and keeps to that choice.
std::atomic<bool> s_selfFormat {false};

// With "/" as separator 5 March 2024 gives "2024/03/05"; with an empty one the parts join to
// "20240305".
QString ymd(const QDate &d, const QString &sep)
{
    return zeroPad(d.year(), 4) + sep + zeroPad(d.month(), 2) + sep + zeroPad(d.day(), 2);
}

QString hm(const QTime &t)
{
    return zeroPad(t.hour(), 2) + QLatin1Char(':') + zeroPad(t.minute(), 2);
}

QString hms(const QTime &t, const QString &sep)
{
    return zeroPad(t.hour(), 2) + sep + zeroPad(t.minute(), 2) + sep + zeroPad(t.second(), 2);
}

// Hand-made date texts; empty when the pattern is not one of them.
QString selfDate(const QDate &d, const QString &pattern)
{
    if (pattern == QLatin1String("yyyy-MM-dd"))
        return ymd(d, QStringLiteral("-"));
    if (pattern == QLatin1String("MM/dd/yyyy"))
        return zeroPad(d.month(), 2) + QLatin1Char('/') + zeroPad(d.day(), 2) + QLatin1Char('/') + zeroPad(d.year(), 4);
    if (pattern == QLatin1String("yyyy/MM/dd"))
        return ymd(d, QStringLiteral("/"));
    if (pattern == QLatin1String("yyyyMMdd"))
        return ymd(d, QString());
    if (pattern == QLatin1String("dd/MM/yyyy"))
        return zeroPad(d.day(), 2) + QLatin1Char('/') + zeroPad(d.month(), 2) + QLatin1Char('/') + zeroPad(d.year(), 4);
    return QString();
}

// Patterns are compared as whole strings, so one that differs in a single character gets the empty
// result and is left to Qt.
QString selfClock(const QTime &t, const QString &pattern)
{
    if (pattern == QLatin1String("hh:mm") || pattern == QLatin1String("HH:mm"))
        return hm(t);
    if (pattern == QLatin1String("HHmmsszzz"))
        return hms(t, QString()) + zeroPad(t.msec(), 3);
    if (pattern == QLatin1String("hh:mm:ss.zzz"))
        return hms(t, QStringLiteral(":")) + QLatin1Char('.') + zeroPad(t.msec(), 3);
    if (pattern == QLatin1String("hh:mm:ss"))
        return hms(t, QStringLiteral(":"));
    if (pattern == QLatin1String("hh-mm-ss"))
        return hms(t, QStringLiteral("-"));
    if (pattern == QLatin1String("mm:ss"))
        return zeroPad(t.minute(), 2) + QLatin1Char(':') + zeroPad(t.second(), 2);
    return QString();
}

// This list is separate from those of selfDate and selfClock: "dd/MM/yyyy" or "hh-mm-ss" is
// hand-made there but comes back empty here. A new pattern must be added to the list of the
// function that callers use.
QString selfDateTime(const QDateTime &dt, const QString &pattern)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    if (pattern == QLatin1String("yyyy-MM-dd"))
        return ymd(d, QStringLiteral("-"));
    if (pattern == QLatin1String("MM/dd/yyyy"))
        return selfDate(d, pattern);
    if (pattern == QLatin1String("hh:mm") || pattern == QLatin1String("HH:mm"))
        return hm(t);
    if (pattern == QLatin1String("yyyy-MM-dd hh:mm"))
        return ymd(d, QStringLiteral("-")) + QLatin1Char(' ') + hm(t);
    if (pattern == QLatin1String("yyyy-MM-dd-hh-mm-ss"))
        return ymd(d, QStringLiteral("-")) + QLatin1Char('-') + hms(t, QStringLiteral("-"));
    if (pattern == QLatin1String("yyyy/MM/dd hh:mm"))
        return ymd(d, QStringLiteral("/")) + QLatin1Char(' ') + hm(t);
    // Seventeen digits without separators: 5 March 2024, 07:08:09.045 becomes "20240305070809045".
    if (pattern == QLatin1String("yyyyMMddHHmmsszzz"))
        return ymd(d, QString()) + hms(t, QString()) + zeroPad(t.msec(), 3);
    if (pattern == QLatin1String("yyyyMMdd hh:mm:ss.zzz"))
        return ymd(d, QString()) + QLatin1Char(' ') + hms(t, QStringLiteral(":")) + QLatin1Char('.')
            + zeroPad(t.msec(), 3);
    if (pattern == QLatin1String("hh:mm:ss"))
        return hms(t, QStringLiteral(":"));
    if (pattern == QLatin1String("mm:ss"))
        return zeroPad(t.minute(), 2) + QLatin1Char(':') + zeroPad(t.second(), 2);
    return QString();
}

// The instant as UTC+8 wall-clock time, held as a UTC value so no local zone interferes.
QDateTime beijingWallClock(qint64 msSinceEpoch)
{
    // An instant at 16:30 UTC reads 00:30 on the next day. The result's own epoch value is shifted
    // too, so use it for formatting only, not for comparing instants.
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch + kBeijingOffsetMs, Qt::UTC);
}

} // namespace

// Pads on the left and never cuts: 7 at width 3 gives "007", while 123 at width 2 stays "123".
QString zeroPad(int value, int width)
{
    QString text = QString::number(value);
    if (text.size() < width)
        text.prepend(QString(width - text.size(), QLatin1Char('0')));
    return text;
}

void setSelfFormatDatetime(bool on)
{
    s_selfFormat.store(on);
}

bool isSelfFormatDatetime()
{
    return s_selfFormat.load();
}

// The self-formatted text when that format is on and gives one, else Qt's.
template<typename SelfText> QString formatted(const QDateTime &dateTime, const QString &pattern, SelfText selfText)
{
    // Empty text stands for both cases that need Qt: the switch is off, or the formatter does not
    // know the pattern.
    const QString text = isSelfFormatDatetime() ? selfText() : QString();
    return text.isEmpty() ? dateTime.toString(pattern) : text;
}

QString formatDateTime(const QDateTime &dateTime, const QString &pattern)
{
    return formatted(dateTime, pattern, [&] { return selfDateTime(dateTime, pattern); });
}

// Only the hand-made list is limited to dates. Qt receives the full date and time, so clock fields
// in an unlisted pattern are filled in as well.
QString formatDate(const QDateTime &dateTime, const QString &pattern)
{
    return formatted(dateTime, pattern, [&] { return selfDate(dateTime.date(), pattern); });
}

QString formatClock(const QDateTime &dateTime, const QString &pattern)
{
    return formatted(dateTime, pattern, [&] { return selfClock(dateTime.time(), pattern); });
}

QString formatBeijingMillis(const QString &pattern, qint64 ms)
{
    // Zero and negative values mean the current time.
    const qint64 instant = ms <= 0 ? QDateTime::currentMSecsSinceEpoch() : ms;
    return formatDateTime(beijingWallClock(instant), pattern);
}

QString formatBeijingTime(const QString &pattern, uint secs)
{
    // Zero means now. The widening to 64 bits comes before the multiplication, because present-day
    // seconds times 1000 do not fit 32 bits.
    const qint64 instantMs = secs == 0 ? QDateTime::currentMSecsSinceEpoch() : qint64(secs) * 1000;
    const QString text = formatDateTime(beijingWallClock(instantMs), pattern);
    // Logs the shifted seconds, or 0 when the caller asked for the current time.
    qInfo() << "secs:" << (secs == 0 ? qint64(0) : qint64(secs) + kBeijingOffsetSecs);
    qInfo().noquote() << "beiJingTime:" << text;
    return text;
}

QString formatTimeT(const QString &pattern, time_t t)
{
    // Zero means now here too, but the text is in the machine's local zone, unlike the Beijing
    // functions.
    const QDateTime local
        = t == 0 ? QDateTime::currentDateTime() : QDateTime::fromSecsSinceEpoch(static_cast<qint64>(t), Qt::LocalTime);
    return formatDateTime(local, pattern);
}

qint64 currentSecsSinceEpoch()
{
    return QDateTime::currentMSecsSinceEpoch() / 1000;
}

uint getZeroTimestamp()
{
    // Midnight of the local calendar day, so the result depends on the machine's time zone.
    const uint zero = static_cast<uint>(QDateTime(QDate::currentDate(), QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch());
    qInfo() << "getZeroTimestamp:" << zero;
    return zero;
}

// Counts date changes, not spans of 24 hours: 90000 seconds (25 hours) from 23:30 end at 00:30 two
// dates later and give 2, but from noon they give 1.
QString formatDays(int seconds)
{
    const QDate today = QDate::currentDate();
    const qint64 days = today.daysTo(QDateTime::currentDateTime().addSecs(seconds).date());
    // The translated text needs a place marker such as %1, which arg() replaces with the number.
    return Translatelanguage::instance()->translate(QStringLiteral("day"), 0).arg(days);
}

// Shows one unit only, rounded down: 90 seconds give 1 minute and 3599 give 59. From 86400 on,
// formatDays counts calendar days instead.
QString formatRemainingTime(uint seconds)
{
    auto *tl = Translatelanguage::instance();
    if (seconds < 60)
        return tl->translate(QStringLiteral("second"), 0).arg(seconds);
    if (seconds < 3600)
        return tl->translate(QStringLiteral("minute"), 0).arg(seconds / 60);
    if (seconds < 86400)
        return tl->translate(QStringLiteral("hour"), 0).arg(seconds / 3600);
    return formatDays(static_cast<int>(seconds));
}

QString formatClockTime(uint seconds)
{
    // QTime::addSecs() wraps at midnight, so 86400 would read 00:00:00; a full day or more goes to
    // the day text instead.
    if (seconds < 86400) {
        // The seconds are laid over midnight as a time of day: 3661 becomes 01:01:01. Today's date
        // is only a carrier, as the pattern prints no date.
        const QDateTime dt(QDate::currentDate(), QTime(0, 0).addSecs(static_cast<int>(seconds)));
        return formatDateTime(dt, QStringLiteral("hh:mm:ss"));
    }
    return formatDays(static_cast<int>(seconds));
}
