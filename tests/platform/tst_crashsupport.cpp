/*
 * Exercises the parts that crash and freeze records are built from: calendar time, text in a fixed
 * buffer, a self-resetting event, backtraces of another thread, and the header of a record on
 * disk. The tests share no state, and each builds its own objects. Calendar time and record
 * headers are table-driven: the function ending in _data fills the rows, and the one it is named
 * after runs once per row. The backtrace test has an order to keep, with prepare() before the
 * first capture and the target thread running by then.
 */
#include "platform/crash/AutoResetEvent.h"
#include "platform/crash/CrashRecord.h"
#include "platform/crash/SignalSafeText.h"
#include "platform/crash/ThreadBacktrace.h"
#include "tests/support/TestMain.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

using namespace platform::crash;

class TestCrashSupport : public QObject
{
    Q_OBJECT
private slots:
    void civilTimeMatchesCalendar_data();
    void civilTimeMatchesCalendar();
    void signalSafeText();
    void autoResetEvent();
    void backtraceOfBlockedThread();
    void crashRecordHeaders_data();
    void crashRecordHeaders();
};

void TestCrashSupport::civilTimeMatchesCalendar_data()
{
    QTest::addColumn<qint64>("secs");
    QTest::addColumn<int>("offset");

    QTest::newRow("epoch") << qint64(0) << 0;
    // 1588302000 is 2020-05-01 03:00 UTC. Eight hours east make it 11:00 on the same day; the row
    // with -11 hours turns it into 16:00 on April 30.
    QTest::newRow("example of a dump name") << qint64(1588302000) << 8 * 3600;
    QTest::newRow("leap day") << qint64(1582977599) << 0;
    QTest::newRow("west of UTC, day before") << qint64(1588302000) << -11 * 3600;
    QTest::newRow("new year east of UTC") << qint64(1609430400) << 14 * 3600;
    // This is 2100-03-01 00:00 UTC. A rule that takes every fourth year as a leap year would give
    // February 29.
    QTest::newRow("century not a leap year") << qint64(4107542400) << 0;
    QTest::newRow("half-hour zone") << qint64(1700000000) << 19800;
    // Gives 1969-12-30 23:59:59. Division that truncates towards zero would count one day back
    // instead of two and land on December 31.
    QTest::newRow("before the epoch") << qint64(-86401) << 0;
}

void TestCrashSupport::civilTimeMatchesCalendar()
{
    QFETCH(qint64, secs);
    QFETCH(int, offset);
    const CivilTime t = civilTime(secs, offset);
    const QDateTime expected = QDateTime::fromSecsSinceEpoch(secs, Qt::OffsetFromUTC, offset);
    QCOMPARE(QDate(t.year, t.month, t.day), expected.date());
    QCOMPARE(QTime(t.hour, t.minute, t.second), expected.time());
}

void TestCrashSupport::signalSafeText()
{
    SignalSafeText text;
    // The smallest 64-bit value has no positive counterpart, so negating it before printing would
    // overflow.
    text.appendDecimal(std::numeric_limits<std::int64_t>::min()).append(' ').appendDecimal(0).append(' ');
    // The second argument is a minimum width: 7 is padded to 0007, while 12345 keeps its five
    // digits at width 2. Hex is padded to 16 digits.
    text.appendUnsigned(7, 4).append(' ').appendUnsigned(12345, 2).append(' ').appendHex(0xdeadbeef);
    QCOMPARE(QByteArray(text.data()), QByteArray("-9223372036854775808 0 0007 12345 0x00000000deadbeef"));
    QVERIFY(!text.isOverflowed());

    // Too long: cut off at the capacity, still terminated.
    text.clear();
    const QByteArray big(int(SignalSafeText::kCapacity) + 10, 'x');
    text.append(big.constData());
    QVERIFY(text.isOverflowed());
    QCOMPARE(text.size(), SignalSafeText::kCapacity);
    QCOMPARE(qstrlen(text.data()), uint(SignalSafeText::kCapacity));
}

void TestCrashSupport::autoResetEvent()
{
    AutoResetEvent event;
    QCOMPARE(event.wait(0), AutoResetEvent::WaitResult::TimedOut);
    // Two sets before a wait wake it once: the event resets itself.
    event.set();
    event.set();
    QCOMPARE(event.wait(0), AutoResetEvent::WaitResult::Signalled);
    QCOMPARE(event.wait(0), AutoResetEvent::WaitResult::TimedOut);

    // The set may come before or after the wait begins. Both must end in Signalled, because a set
    // with nobody waiting is remembered; if it were lost, this wait would never return.
    std::thread waker([&event] { event.set(); });
    QCOMPARE(event.wait(AutoResetEvent::kInfinite), AutoResetEvent::WaitResult::Signalled);
    waker.join();
}

void TestCrashSupport::backtraceOfBlockedThread()
{
    QVERIFY(ThreadBacktrace::prepare());

    std::mutex mutex;
    std::condition_variable wake;
    bool release = false;
    // Zero means that the thread has not started yet. It is atomic because the thread writes it
    // while this one polls it.
    std::atomic<long> tid {0};
    std::thread blocked([&] {
        tid = currentThreadId();
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [&] { return release; });
    });
    QTRY_VERIFY(tid.load() != 0);

    void *frames[kMaxFrames];
    // Answers while blocked, and keeps waiting afterwards.
    QVERIFY(ThreadBacktrace::capture(tid, frames, kMaxFrames, 5000) > 0);
    QVERIFY(ThreadBacktrace::capture(tid, frames, kMaxFrames, 5000) > 0);
    {
        // The flag changes under the mutex so that it cannot slip in between the thread's check
        // and its sleep. The notification would then be missed and join() would hang.
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    wake.notify_one();
    blocked.join();

    // A thread that is gone gives nothing, without waiting for the time-out.
    QCOMPARE(ThreadBacktrace::capture(tid, frames, kMaxFrames, 2000), 0);
}

void TestCrashSupport::crashRecordHeaders_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("isRecord");
    QTest::addColumn<bool>("isReported");
    QTest::addColumn<int>("signal");

    QTest::newRow("unreported") << QByteArray("pelto crash record\nstatus: unreported\nsignal: 11 SIGSEGV\ncode: 1\n")
                                << true << false << 11;
    QTest::newRow("reported") << QByteArray("pelto crash record\nstatus: reported  \nsignal: 6 SIGABRT\n") << true
                              << true << 6;
    // A missing or unreadable signal line leaves the signal at 0 but the file still counts as a
    // record; the status line decides that.
    QTest::newRow("cut off after the status")
        << QByteArray("pelto crash record\nstatus: unreported\nsig") << true << false << 0;
    QTest::newRow("signal not a number") << QByteArray("pelto crash record\nstatus: unreported\nsignal: x SIGSEGV\n")
                                         << true << false << 0;
    QTest::newRow("signal without name") << QByteArray("pelto crash record\nstatus: unreported\nsignal: 8") << true
                                         << false << 8;
    QTest::newRow("cut off in the status") << QByteArray("pelto crash record\nstatus: unrep") << false << false << 0;
    // Padded to the same ten characters as the known statuses, so it is the word itself that is
    // refused.
    QTest::newRow("other status") << QByteArray("pelto crash record\nstatus: whatever  \n") << false << false << 0;
    QTest::newRow("freeze record") << QByteArray("pelto freeze record\npid: 1\n") << false << false << 0;
    QTest::newRow("empty") << QByteArray() << false << false << 0;
}

void TestCrashSupport::crashRecordHeaders()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, isRecord);
    QFETCH(bool, isReported);
    QFETCH(int, signal);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("record.dmp"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closing writes out what QFile has buffered; readHeader opens the path separately and could
    // otherwise find it empty.
    file.close();

    const std::optional<CrashRecordHeader> header = CrashRecord::readHeader(path);
    QCOMPARE(header.has_value(), isRecord);
    if (!header)
        return;
    QCOMPARE(header->isReported, isReported);
    QCOMPARE(header->signal, signal);

    // Marking changes the status in place and nothing else.
    QVERIFY(CrashRecord::markReported(path));
    QVERIFY(CrashRecord::readHeader(path)->isReported);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray marked = file.readAll();
    QCOMPARE(marked.size(), content.size());
    // The first line takes 19 bytes and the status line another 19: 8 for "status: ", 10 for the
    // padded word and 1 for the line end. From byte 38 on, nothing may differ. "reported" gets two
    // spaces to match the length of "unreported", which is why the size stays the same.
    QCOMPARE(marked.mid(38), content.mid(38));
}

PELTO_QTEST_GUILESS_MAIN(TestCrashSupport)
#include "tst_crashsupport.moc"
