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
    void postedBeforeStartOrAfterStopIsDropped();
    void stopWaitsForBusyThreadAtMostTheLimit();
    void restartAfterStop();
    void restartWaitsForTheOldLoopToEnd();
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
        WorkThread::instance()->post([&, i] {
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
        while (now > seen && !maxRunning.compare_exchange_weak(seen, now)) { }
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
    QTRY_COMPARE_WITH_TIMEOUT(finished.load(), 400, 20000);
    QCOMPARE(maxRunning.load(), 1);
}

void TestWorkThread::postedBeforeStartOrAfterStopIsDropped()
{
    std::atomic<int> ran {0};
    WorkThread::instance()->post([&] { ++ran; });
    WorkThread::instance()->start();
    QSemaphore marker;
    WorkThread::instance()->post([&] { marker.release(); });
    QVERIFY(marker.tryAcquire(1, 10000));
    QCOMPARE(ran.load(), 0);

    WorkThread::instance()->stop();
    QVERIFY(!WorkThread::instance()->isRunning());
    WorkThread::instance()->post([&] { ++ran; });
    QTest::qWait(50);
    QCOMPARE(ran.load(), 0);
}

void TestWorkThread::stopWaitsForBusyThreadAtMostTheLimit()
{
    WorkThread::instance()->start();
    QSemaphore started;
    QSemaphore release;
    WorkThread::instance()->post([&] {
        started.release();
        release.acquire();
    });
    QVERIFY(started.tryAcquire(1, 10000));
    WorkThread::instance()->stop(50);
    // Still busy: stop() returned anyway and the thread is left to finish its task.
    QVERIFY(WorkThread::instance()->isRunning());
    release.release();
    QVERIFY(WorkThread::instance()->wait(10000));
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

void TestWorkThread::restartWaitsForTheOldLoopToEnd()
{
    // A stop that timed out leaves the old loop busy; the next start-up pass starts it again.
    WorkThread::instance()->start();
    QSemaphore started;
    QSemaphore release;
    WorkThread::instance()->post([&] {
        started.release();
        release.acquire();
    });
    QVERIFY(started.tryAcquire(1, 10000));
    WorkThread::instance()->stop(10);
    QVERIFY(WorkThread::instance()->isRunning());
    // The busy task ends while start() waits for the old loop (a deadlock there hangs the test).
    std::thread releaser([&] {
        QThread::msleep(100);
        release.release();
    });
    WorkThread::instance()->start();
    releaser.join();
    QSemaphore done;
    WorkThread::instance()->post([&] { done.release(); });
    QVERIFY(done.tryAcquire(1, 10000));
}

PELTO_QTEST_GUILESS_MAIN(TestWorkThread)
#include "tst_workthread.moc"
