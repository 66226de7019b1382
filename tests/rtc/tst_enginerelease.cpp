// Where an engine's release runs: on the task runner while it takes tasks, else at once on the caller's
// thread (shut-down) - never dropped, whatever state the runner is in.
#include "core/WorkThread.h"
#include "rtc/AgoraSDK.h"
#include "rtc/SDKEventsBus.h"
#include "tests/support/TestMain.h"

#include <QPointer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <thread>

class TestEngineRelease : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void releaseAlwaysRuns_data();
    void releaseAlwaysRuns();
};

void TestEngineRelease::cleanup()
{
    WorkThread::instance()->stop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestEngineRelease::releaseAlwaysRuns_data()
{
    QTest::addColumn<QString>("runner"); // "running", "stopping", "stopped"
    QTest::newRow("runner takes it") << QStringLiteral("running");
    QTest::newRow("runner stopping") << QStringLiteral("stopping");
    QTest::newRow("runner stopped") << QStringLiteral("stopped");
}

void TestEngineRelease::releaseAlwaysRuns()
{
    QFETCH(QString, runner);
    // The thread the release is announced on: the one it ran on.
    std::atomic<QThread *> releasedOn {nullptr};
    const QMetaObject::Connection watch = connect(
        SDKEventsBus::instance(), &SDKEventsBus::signal_onSDKReleased, this,
        [&releasedOn] { releasedOn = QThread::currentThread(); }, Qt::DirectConnection);
    WorkThread::instance()->start();
    QPointer<AgoraSDK> alive(new AgoraSDK(false));
    alive->setAppId(QStringLiteral("0123456789abcdef0123456789abcdef"));
    QCOMPARE(alive->init(QStringLiteral("{}")), 0);

    // Stopping: the runner ends a long task (another engine's release) while this release is asked for.
    QSemaphore started;
    QSemaphore busy;
    std::thread stopper;
    if (runner != QLatin1String("running")) {
        QVERIFY(WorkThread::instance()->post([&] {
            started.release();
            busy.acquire();
        }));
        QVERIFY(started.tryAcquire(1, 10000));
        stopper = std::thread([] { WorkThread::instance()->stop(); });
        QTRY_VERIFY(!WorkThread::instance()->post([] {}));
        if (runner == QLatin1String("stopped")) {
            busy.release();
            stopper.join();
        }
    }
    QCOMPARE(alive->release(false), 0);
    if (runner == QLatin1String("running")) {
        QTRY_VERIFY(releasedOn.load() != nullptr);
        QVERIFY(releasedOn.load() != QThread::currentThread());
    } else {
        // At once, here.
        QCOMPARE(releasedOn.load(), QThread::currentThread());
    }
    if (stopper.joinable()) {
        busy.release();
        stopper.join();
    }
    disconnect(watch);
    QTRY_VERIFY(alive.isNull());
}

PELTO_QTEST_MAIN(TestEngineRelease)
#include "tst_enginerelease.moc"
