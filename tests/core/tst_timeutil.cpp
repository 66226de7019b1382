/*
 * Checks the time helpers against fixed instants and against Qt's own formatting. Two process-wide
 * settings steer the results: the TZ variable, and a switch between Qt's formatter and the
 * hand-made one. Tests change both, and cleanup() puts them back after each test function or data
 * row. The *_data slots fill tables, and the slot of the same name without the suffix runs once
 * per row. The remaining-time texts come from a small table that initTestCase() loads before the
 * first test.
 */
#include "core/TimeUtil.h"
#include "core/Translatelanguage.h"
#include "tests/support/TestMain.h"

#include <QTemporaryDir>

#include <ctime>

namespace {

void setTimeZone(const QByteArray &tz)
{
    qputenv("TZ", tz);
    // The C library keeps the zone it last read; without this call a changed TZ might not reach
    // local time conversions.
    tzset();
}

// Built in Qt::UTC so that the result stays the same whatever zone a test has set.
qint64 utcMs(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC).toMSecsSinceEpoch();
}

} // namespace

class TestTimeUtil : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void zeroPadding();
    void beijingDayBoundary_data();
    void beijingDayBoundary();
    void beijingTimeIgnoresLocalZone_data();
    void beijingTimeIgnoresLocalZone();
    void beijingNow();
    void handMadeMatchesQt_data();
    void handMadeMatchesQt();
    void unknownPatternGoesToQt();
    void remainingTime_data();
    void remainingTime();
    void clockTime();

private:
    QTemporaryDir m_tmp;
};

// English and Chinese texts are alike here, so the expected strings hold whichever language the
// lookup picks.
void TestTimeUtil::initTestCase()
{
    // Texts that show the number the helpers put in.
    const QString table = m_tmp.filePath(QStringLiteral("languagesdoc.xml"));
    QFile f(table);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<languages>"
            "<string id=\"day\"><en>%1 d</en><cn>%1 d</cn></string>"
            "<string id=\"hour\"><en>%1 h</en><cn>%1 h</cn></string>"
            "<string id=\"minute\"><en>%1 min</en><cn>%1 min</cn></string>"
            "<string id=\"second\"><en>%1 s</en><cn>%1 s</cn></string>"
            "</languages>");
    // Closing writes out the buffered bytes; the loader opens the file by its path and has to find
    // them there.
    f.close();
    Translatelanguage::instance()->loadFileForTesting(table);
}

// Also runs when a check has returned early from a test, so a zone or formatter left set does not
// leak into the next one.
void TestTimeUtil::cleanup()
{
    setSelfFormatDatetime(false);
    setTimeZone("UTC");
}

void TestTimeUtil::zeroPadding()
{
    QCOMPARE(zeroPad(7, 2), QStringLiteral("07"));
    QCOMPARE(zeroPad(2020, 4), QStringLiteral("2020"));
    QCOMPARE(zeroPad(5, 3), QStringLiteral("005"));
    // The width is a minimum: a longer number keeps all its digits.
    QCOMPARE(zeroPad(123, 2), QStringLiteral("123"));
    QCOMPARE(zeroPad(0, 3), QStringLiteral("000"));
}

void TestTimeUtil::beijingDayBoundary_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("date");
    // Beijing is eight hours ahead, so its day turns at 16:00 UTC. This row is the last
    // millisecond before that: 15:59:59.999 + 8 h = 23:59:59.999 on the same date.
    QTest::newRow("15:59:59 UTC same day") << utcMs(2020, 5, 1, 15, 59, 59, 999) << QStringLiteral("2020-05-01 23:59");
    QTest::newRow("16:00:00 UTC next day") << utcMs(2020, 5, 1, 16, 0, 0) << QStringLiteral("2020-05-02 00:00");
    QTest::newRow("new year") << utcMs(2020, 12, 31, 16, 0, 0) << QStringLiteral("2021-01-01 00:00");
    // 16:30 on 28 February plus 8 h is 00:30 on the 29th, as 2020 is a leap year.
    QTest::newRow("leap day") << utcMs(2020, 2, 28, 16, 30, 0) << QStringLiteral("2020-02-29 00:30");
}

void TestTimeUtil::beijingDayBoundary()
{
    QFETCH(qint64, ms);
    QFETCH(QString, date);
    // The zones lie on both sides of UTC, and Kolkata's offset includes a half hour, so any use of
    // local time would shift the text.
    for (const QByteArray &tz : {QByteArray("UTC"), QByteArray("America/New_York"), QByteArray("Asia/Kolkata")}) {
        setTimeZone(tz);
        QCOMPARE(formatBeijingMillis(QStringLiteral("yyyy-MM-dd hh:mm"), ms), date);
        setSelfFormatDatetime(true);
        QCOMPARE(formatBeijingMillis(QStringLiteral("yyyy-MM-dd hh:mm"), ms), date);
        // Back to Qt's formatter, or the first comparison for the next zone would run on the
        // hand-made one.
        setSelfFormatDatetime(false);
    }
}

void TestTimeUtil::beijingTimeIgnoresLocalZone_data()
{
    QTest::addColumn<QByteArray>("tz");
    QTest::newRow("UTC") << QByteArray("UTC");
    QTest::newRow("Los Angeles") << QByteArray("America/Los_Angeles");
    QTest::newRow("Shanghai") << QByteArray("Asia/Shanghai");
}

void TestTimeUtil::beijingTimeIgnoresLocalZone()
{
    QFETCH(QByteArray, tz);
    setTimeZone(tz);
    // 1588302000 is 2020-05-01 03:00 UTC, hence 11:00 in Beijing for every row.
    QCOMPARE(formatBeijingTime(QStringLiteral("yyyy-MM-dd hh:mm"), 1588302000u), QStringLiteral("2020-05-01 11:00"));
}

// A time of 0 stands for the current time. The minute may turn during the call, so the text may
// match the clock read just before or just after it.
void TestTimeUtil::beijingNow()
{
    setTimeZone("America/Los_Angeles");
    const QString before
        = QDateTime::currentDateTimeUtc().addSecs(kBeijingOffsetSecs).toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    const QString now = formatBeijingTime(QStringLiteral("yyyy-MM-dd hh:mm"), 0);
    const QString after
        = QDateTime::currentDateTimeUtc().addSecs(kBeijingOffsetSecs).toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    QVERIFY2(now == before || now == after, qPrintable(now));
    QCOMPARE(formatBeijingMillis(QStringLiteral("yyyy"), 0).size(), 4);
}

void TestTimeUtil::handMadeMatchesQt_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("which"); // 0 formatDateTime, 1 formatDate, 2 formatClock
    const char *dateTimePatterns[] = {"yyyy-MM-dd", "MM/dd/yyyy", "hh:mm", "HH:mm", "yyyy-MM-dd hh:mm",
        "yyyy-MM-dd-hh-mm-ss", "yyyy/MM/dd hh:mm", "yyyyMMddHHmmsszzz", "yyyyMMdd hh:mm:ss.zzz", "hh:mm:ss", "mm:ss"};
    // The function's name is part of the row name, since patterns such as "hh:mm" appear in more
    // than one list.
    for (const char *p : dateTimePatterns)
        QTest::addRow("dateTime %s", p) << QString::fromLatin1(p) << 0;
    for (const char *p : {"yyyy-MM-dd", "MM/dd/yyyy", "yyyy/MM/dd", "yyyyMMdd", "dd/MM/yyyy"})
        QTest::addRow("date %s", p) << QString::fromLatin1(p) << 1;
    for (const char *p : {"hh:mm", "HH:mm", "HHmmsszzz", "hh:mm:ss.zzz", "hh:mm:ss", "hh-mm-ss", "mm:ss"})
        QTest::addRow("clock %s", p) << QString::fromLatin1(p) << 2;
}

void TestTimeUtil::handMadeMatchesQt()
{
    QFETCH(QString, pattern);
    QFETCH(int, which);
    // The first sample needs zero padding in nearly every field, the second has the largest time
    // fields, and the last two cover local time and a fixed offset of 28800 s (8 h).
    const QList<QDateTime> samples = {
        QDateTime(QDate(2020, 5, 1), QTime(9, 5, 3, 7), Qt::UTC),
        QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC),
        QDateTime(QDate(2026, 1, 9), QTime(0, 0, 0, 0), Qt::LocalTime),
        QDateTime(QDate(2024, 10, 10), QTime(13, 45, 10, 120), Qt::OffsetFromUTC, 28800),
    };
    auto format = [&](const QDateTime &dt) {
        switch (which) {
        case 1:
            return formatDate(dt, pattern);
        case 2:
            return formatClock(dt, pattern);
        default:
            return formatDateTime(dt, pattern);
        }
    };
    for (const QDateTime &dt : samples) {
        setSelfFormatDatetime(false);
        const QString byQt = format(dt);
        // Ties the helper's Qt path to toString() first, so that the hand-made result below is
        // measured against a checked text.
        QCOMPARE(byQt, dt.toString(pattern));
        setSelfFormatDatetime(true);
        QCOMPARE(format(dt), byQt);
    }
}

// With the hand-made formatter switched on, a pattern outside a helper's own kind must still give
// Qt's result: formatDate() with "hh:mm" yields the time, not a date.
void TestTimeUtil::unknownPatternGoesToQt()
{
    setSelfFormatDatetime(true);
    const QDateTime dt(QDate(2020, 5, 1), QTime(9, 5, 3, 7), Qt::UTC);
    QCOMPARE(formatDateTime(dt, QStringLiteral("dd.MM.yy")), QStringLiteral("01.05.20"));
    QCOMPARE(formatDate(dt, QStringLiteral("hh:mm")), QStringLiteral("09:05"));
    QCOMPARE(formatClock(dt, QStringLiteral("yyyy-MM-dd")), QStringLiteral("2020-05-01"));
    QCOMPARE(formatDateTime(QDateTime(QDate(2020, 5, 1), QTime(9, 5, 3, 7)), QStringLiteral("yyyyMMdd hh:mm:ss.zzz")),
        QStringLiteral("20200501 09:05:03.007"));
}

// Only the largest whole unit is shown and the rest is dropped: 3599 s is 59 min, 86399 s is 23 h.
// The rows sit on both sides of each change of unit.
void TestTimeUtil::remainingTime_data()
{
    QTest::addColumn<uint>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0u << QStringLiteral("0 s");
    QTest::newRow("59") << 59u << QStringLiteral("59 s");
    QTest::newRow("60") << 60u << QStringLiteral("1 min");
    QTest::newRow("3599") << 3599u << QStringLiteral("59 min");
    QTest::newRow("3600") << 3600u << QStringLiteral("1 h");
    QTest::newRow("86399") << 86399u << QStringLiteral("23 h");
}

void TestTimeUtil::remainingTime()
{
    QFETCH(uint, seconds);
    QTEST(formatRemainingTime(seconds), "text");
}

void TestTimeUtil::clockTime()
{
    QCOMPARE(formatClockTime(0), QStringLiteral("00:00:00"));
    // 3661 = 3600 + 60 + 1, one of each unit.
    QCOMPARE(formatClockTime(3661), QStringLiteral("01:01:01"));
    QCOMPARE(formatClockTime(86399), QStringLiteral("23:59:59"));
    setSelfFormatDatetime(true);
    QCOMPARE(formatClockTime(3661), QStringLiteral("01:01:01"));

    // A day or more is counted in calendar days from today (1 or 2 depending on the hour now).
    const QString day = formatClockTime(86400);
    QVERIFY2(day == QStringLiteral("1 d") || day == QStringLiteral("2 d"), qPrintable(day));
    QCOMPARE(formatRemainingTime(86400), formatDays(86400));
    // The expected count is derived from the current date in the same calendar way, not by
    // dividing the seconds.
    const QDate expected = QDateTime::currentDateTime().addSecs(3 * 86400).date();
    QCOMPARE(formatDays(3 * 86400), QStringLiteral("%1 d").arg(QDate::currentDate().daysTo(expected)));
}

PELTO_QTEST_GUILESS_MAIN(TestTimeUtil)
#include "tst_timeutil.moc"
