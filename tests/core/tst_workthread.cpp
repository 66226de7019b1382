/*
 * Checks the single worker thread behind WorkThread::instance(): tasks run one at a time, in order
 * and off the GUI thread, and only between start() and stop(). The instance is shared by all
 * tests, so cleanup() stops it after each one and a test that needs it calls start() first.
 * Semaphores and atomics carry the results back to the test's thread.
 */
#include "core/WorkThread.h"
#include "tests/support/TestMain.h"

#include <QElapsedTimer>
#include <QSemaphore>

#include <atomic>
#include <thread>
#include <vector>

class TestWorkThread : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void runsInOrderOffTheGuiThread();
    void tasksFromTwoThreadsNeverOverlap();
    void postedBeforeStartOrAfterStopIsRefused();
    void stopEndsOnlyWhenNoTaskRuns();
    void restartAfterStop();
};

void TestWorkThread::cleanup()
{
    WorkThread::instance()->stop();
}

void TestWorkThread::runsInOrderOffTheGuiThread()
{
    WorkThread::instance()->start();
    QVector<int> order;
    QMutex mutex;
    std::atomic<bool> onGui {false};
    QSemaphore done;
    for (int i = 0; i < 100; ++i) {
        // i is captured by value, as the loop changes it before the task runs; the rest is shared
        // by reference.
        WorkThread::instance()->post([&, i] {
            // Keeps an earlier true, so one task on the GUI thread is enough to fail the test.
            onGui = onGui || QThread::currentThread() == QCoreApplication::instance()->thread();
            {
                QMutexLocker lock(&mutex);
                order.append(i);
            }
            // Released after the lock: the test's mutex goes as soon as the last task is seen.
            if (i == 99)
                done.release();
        });
    }
    QVERIFY(done.tryAcquire(1, 10000));
    QVERIFY(!onGui);
    QVector<int> expected(100);
    std::iota(expected.begin(), expected.end(), 0);
    QCOMPARE(order, expected);
}

void TestWorkThread::tasksFromTwoThreadsNeverOverlap()
{
    WorkThread::instance()->start();
    std::atomic<int> running {0};
    std::atomic<int> maxRunning {0};
    std::atomic<int> finished {0};
    auto task = [&] {
        const int now = ++running;
        int seen = maxRunning.load();
        // Raises the maximum without a lock. A failed exchange reloads seen, and the loop ends
        // once seen has reached now.
        while (now > seen && !maxRunning.compare_exchange_weak(seen, now)) { }
        // Holds the task open for a while, so that an overlap would show as a count of 2.
        QThread::usleep(200);
        --running;
        ++finished;
    };
    std::vector<std::thread> posters;
    for (int t = 0; t < 2; ++t) {
        posters.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
                WorkThread::instance()->post(task);
        });
    }
    for (auto &p : posters)
        p.join();
    // Two posters with 200 tasks each make 400.
    QTRY_COMPARE_WITH_TIMEOUT(finished.load(), 400, 20000);
    QCOMPARE(maxRunning.load(), 1);
}

void TestWorkThread::postedBeforeStartOrAfterStopIsRefused()
{
    std::atomic<int> ran {0};
    QVERIFY(!WorkThread::instance()->post([&] { ++ran; }));
    WorkThread::instance()->start();
    QSemaphore marker;
    // Tasks run in order, so a refused task that had been kept would run before this marker.
    QVERIFY(WorkThread::instance()->post([&] { marker.release(); }));
    QVERIFY(marker.tryAcquire(1, 10000));
    QCOMPARE(ran.load(), 0);

    WorkThread::instance()->stop();
    QVERIFY(!WorkThread::instance()->isRunning());
    QVERIFY(!WorkThread::instance()->post([&] { ++ran; }));
    QTest::qWait(50);
    QCOMPARE(ran.load(), 0);
}

void TestWorkThread::stopEndsOnlyWhenNoTaskRuns()
{
    // A task busy past the limit (an engine's release) and one queued behind it: stop() returns after
    // both, so that its caller may destroy what they use. While it waits, posts are refused.
    WorkThread::instance()->start();
    QSemaphore started;
    QSemaphore release;
    std::atomic<bool> busyEnded {false};
    std::atomic<bool> queuedRan {false};
    QVERIFY(WorkThread::instance()->post([&] {
        started.release();
        release.acquire();
        // Keeps the task running after its release, so a stop() that returned too early would find
        // busyEnded still false.
        QThread::msleep(50);
        busyEnded = true;
    }));
    QVERIFY(WorkThread::instance()->post([&] { queuedRan = true; }));
    // The worker must be inside the busy task before stop() is called.
    QVERIFY(started.tryAcquire(1, 10000));
    std::atomic<bool> stopped {false};
    std::thread stopper([&] {
        WorkThread::instance()->stop(20);
        stopped = true;
    });
    // The first refused post shows that stop() has begun on the other thread.
    QTRY_VERIFY(!WorkThread::instance()->post([] {}));
    QTest::qWait(100); // well past the limit
    QVERIFY(!stopped);
    release.release();
    stopper.join();
    QVERIFY(busyEnded);
    QVERIFY(queuedRan);
    QVERIFY(!WorkThread::instance()->isRunning());
}

void TestWorkThread::restartAfterStop()
{
    WorkThread::instance()->start();
    WorkThread::instance()->stop();
    WorkThread::instance()->start();
    QSemaphore done;
    WorkThread::instance()->post([&] { done.release(); });
    QVERIFY(done.tryAcquire(1, 10000));
}

PELTO_QTEST_GUILESS_MAIN(TestWorkThread)
#include "tst_workthread.moc"
