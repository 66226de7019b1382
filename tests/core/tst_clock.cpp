#include "app/StartOrder.h"
#include "core/Clock.h"
#include "core/LogClock.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/TestMain.h"

#include <QtTest>

using pelto::test::FakeClock;
using pelto::test::ScopedTimeZone;
using pelto::test::TestServices;

// The program's one clock: made first by the owner, a fake one in every test program, and what the logs stamp.
class TestClock : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void ownerMakesItFirst();
    void derivedTimes_data();
    void derivedTimes();
    void fakeStopsAndMovesOnlyWhenTold();
    void fakeRunsOnWithoutGoingBack();
    void logsReadItWithoutMakingIt();
};

void TestClock::cleanup()
{
    TestServices::clock().followSystem();
}

void TestClock::ownerMakesItFirst()
{
    QCOMPARE(ServiceOwner::serviceNames().value(0), QStringLiteral("Clock"));
    QVERIFY(dynamic_cast<const FakeClock *>(&Clock::program()));
    // A fresh set of services brings a fresh fake, running with the system again.
    TestServices::clock().set(1000);
    TestServices::resetAll();
    QVERIFY(!TestServices::clock().isStopped());
    QVERIFY(Clock::program().nowMs() > 1000);
}

void TestClock::derivedTimes_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<qint64>("secs");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    // 2026-03-10 20:15:30.999 UTC.
    const qint64 instant = Q_INT64_C(1773173730999);
    QTest::newRow("UTC") << QByteArray("UTC") << instant << Q_INT64_C(1773173730) << QDate(2026, 3, 10)
                         << QTime(20, 15, 30, 999);
    // The local day and hour follow the zone: past midnight in UTC+8.
    QTest::newRow("UTC+8") << QByteArray("Asia/Shanghai") << instant << Q_INT64_C(1773173730) << QDate(2026, 3, 11)
                           << QTime(4, 15, 30, 999);
}

void TestClock::derivedTimes()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, ms);
    QFETCH(qint64, secs);
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    ScopedTimeZone pinned(zone);
    TestServices::clock().set(ms);
    const Clock &clock = Clock::program();
    QCOMPARE(clock.nowMs(), ms);
    QCOMPARE(clock.nowSecs(), secs);
    QCOMPARE(clock.now().toMSecsSinceEpoch(), ms);
    QCOMPARE(clock.now().date(), date);
    QCOMPARE(clock.localTime(), time);
}

void TestClock::fakeStopsAndMovesOnlyWhenTold()
{
    FakeClock &clock = TestServices::clock();
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(!clock.isStopped());
    QVERIFY(clock.nowMs() >= before);

    clock.stop();
    const qint64 wall = clock.nowMs();
    const qint64 mono = clock.monotonicMs();
    QVERIFY(wall >= before);
    QTest::qWait(20);
    QCOMPARE(clock.nowMs(), wall);
    QCOMPARE(clock.monotonicMs(), mono);

    // Setting the wall clock, as on a real machine, leaves durations alone.
    clock.set(wall - 3600000);
    QCOMPARE(clock.nowMs(), wall - 3600000);
    QCOMPARE(clock.monotonicMs(), mono);

    clock.advance(1500);
    QCOMPARE(clock.nowMs(), wall - 3600000 + 1500);
    QCOMPARE(clock.monotonicMs(), mono + 1500);
}

void TestClock::fakeRunsOnWithoutGoingBack()
{
    FakeClock &clock = TestServices::clock();
    // Moved far ahead, then let go: monotonic time goes on from there, the wall clock is the system's again.
    clock.advance(3600000);
    const qint64 stood = clock.monotonicMs();
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    clock.followSystem();
    QVERIFY(!clock.isStopped());
    QVERIFY(clock.monotonicMs() >= stood);
    QVERIFY(clock.nowMs() >= before);
    QVERIFY(clock.nowMs() <= QDateTime::currentMSecsSinceEpoch());
    // And a later stop keeps it there.
    clock.stop();
    QVERIFY(clock.monotonicMs() >= stood);
}

void TestClock::logsReadItWithoutMakingIt()
{
    TestServices::clock().set(1588302000123);
    QCOMPARE(logClockMs(), Q_INT64_C(1588302000123));

    // Before the owner makes the clock and after it is gone, a log line gets the system's time and
    // makes no clock: a line may be written from any thread.
    Singleton<Clock>::destroy();
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const qint64 stamped = logClockMs();
    QVERIFY(stamped >= before);
    QVERIFY(stamped <= QDateTime::currentMSecsSinceEpoch());
    QVERIFY(!Singleton<Clock>::existing());

    // The fixture puts its fake back at the next ask.
    QVERIFY(!TestServices::clock().isStopped());
    QVERIFY(dynamic_cast<const FakeClock *>(&Clock::program()));
}

PELTO_QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
