// The silent-microphone and no-frame detectors on a fake clock, and the volume keeper's thread.
#include "core/SignalQueueMgr.h"
#include "rtc/AsyncMicphoneVolumnKeeper.h"
#include "rtc/CameraNoFrame.h"
#include "rtc/MicNoSoundDetector.h"
#include "session/AppContext.h"
#include "session/UserList.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QThread>

#include <memory>

using pelto::test::MessageCapture;

namespace {

constexpr qint64 kBeginSeconds = 1700000000;
// Works out to 1700000100000 ms, 100 s after the class began, so the begin time holds back no
// report unless a test moves it.
constexpr qint64 kStartMs = (kBeginSeconds + 100) * 1000;

// Gives both detectors the same three numbers, so a test row can run with either kind. Call it
// once the detector exists, since a signal reaches only objects already connected when it is
// emitted.
void configure(bool shouldDetect, int count, int intervalSeconds)
{
    AppConfigData config;
    config.mic_no_sound_detect
        = QStringLiteral(R"({"should_detect":%1,"sound_count":%2,"no_sound_interval_seconds":%3})")
              .arg(shouldDetect ? "true" : "false")
              .arg(count)
              .arg(intervalSeconds);
    config.camera_no_bitrate_detect
        = QStringLiteral(R"({"should_detect":%1,"bitrate_count":%2,"no_bitrate_interval_seconds":%3})")
              .arg(shouldDetect ? "true" : "false")
              .arg(count)
              .arg(intervalSeconds);
    // The configuration is stored before the signal goes out; a directly connected slot that reads
    // it would otherwise find the old one.
    AppContext::instance()->setAppConfig(config);
    SignalQueueMgr::instance()->signalOnGetAllAppConfig();
}

// Either detector behind one face: reports, the two signals and the state.
class Watcher
{
public:
    // Sets exactly one of m_camera and m_mic and puts both spies on it, so the other methods
    // choose by testing m_camera for null. The roster starts with one member of type 2 and one of
    // type 1, both in the channel, which meets the microphone detector's condition from the first
    // report.
    explicit Watcher(bool camera)
    {
        m_roster.append(member(QStringLiteral("t1"), 2));
        m_roster.append(member(QStringLiteral("s1"), 1));
        // The detectors read the program's clock: it stands at each report's time.
        pelto::test::TestServices::clock().set(kStartMs);
        if (camera) {
            m_camera = std::make_unique<CameraNoFrame>();
            m_camera->setClassBeginTime(QString::number(kBeginSeconds));
            m_silent = std::make_unique<QSignalSpy>(m_camera.get(), &CameraNoFrame::signal_detectNoBitrate);
            m_again = std::make_unique<QSignalSpy>(m_camera.get(), &CameraNoFrame::signal_detectHaveBitrate);
        } else {
            m_mic = std::make_unique<MicNoSoundDetector>();
            m_mic->setClassBeginTime(QString::number(kBeginSeconds));
            m_silent = std::make_unique<QSignalSpy>(m_mic.get(), &MicNoSoundDetector::signal_detectNoSound);
            m_again = std::make_unique<QSignalSpy>(m_mic.get(), &MicNoSoundDetector::signal_hearSoundAgain);
        }
    }

    // The fake clock is shared by the whole test program, so it must go back to system time when
    // the watcher ends.
    ~Watcher() { pelto::test::TestServices::clock().followSystem(); }
    Watcher(const Watcher &) = delete;
    Watcher &operator=(const Watcher &) = delete;

    // The clock moves before the value is handed over, because the detector takes the report's
    // time from it during the call. The roster matters to the microphone only.
    void report(int value, qint64 atMs)
    {
        pelto::test::TestServices::clock().set(atMs);
        if (m_camera)
            m_camera->detectBitrate(value);
        else
            m_mic->detectVolume(unsigned(value), &m_roster);
    }
    void reportAll(const QList<int> &values, qint64 atMs)
    {
        for (int v : values)
            report(v, atMs);
    }
    bool detecting() const { return m_camera ? m_camera->shouldDetect() : m_mic->shouldDetect(); }
    int silentCount() const { return m_silent->count(); }
    int againCount() const { return m_again->count(); }
    void setBeginTime(qint64 seconds)
    {
        if (m_camera)
            m_camera->setClassBeginTime(QString::number(seconds));
        else
            m_mic->setClassBeginTime(QString::number(seconds));
    }
    UserList &roster() { return m_roster; }

private:
    static Utility::UserInfo member(const QString &uid, int type)
    {
        Utility::UserInfo info;
        info.uid = uid;
        info.type = type;
        info.inChannel = true;
        return info;
    }

    // Members are destroyed in reverse order, so the spies go before the detector they watch and
    // the roster goes last.
    UserList m_roster;
    std::unique_ptr<MicNoSoundDetector> m_mic;
    std::unique_ptr<CameraNoFrame> m_camera;
    std::unique_ptr<QSignalSpy> m_silent;
    std::unique_ptr<QSignalSpy> m_again;
};

void addKindRows(const char *name)
{
    QTest::addRow("%s microphone", name) << false;
    QTest::addRow("%s camera", name) << true;
}

} // namespace

// QtTest runs these slots in the order declared and calls a _data slot first for the test it is
// named after. Three of the tests run their cases for both detector kinds.
class TestMediaWatchers : public QObject
{
    Q_OBJECT
private slots:
    void defaults();
    void heardAfterConsecutiveReports_data();
    void heardAfterConsecutiveReports();
    void silenceRaisedOnceThenHeardAgain_data();
    void silenceRaisedOnceThenHeardAgain();
    void switchedOffOrNotYetBegun_data();
    void switchedOffOrNotYetBegun();
    void micWaitsForTeacherAndStudent();
    void keeperStartsOneTimer();
};

void TestMediaWatchers::defaults()
{
    MicNoSoundDetector mic;
    CameraNoFrame camera;
    QCOMPARE(mic.soundCnt(), 4);
    QCOMPARE(mic.noSoundIntervalSeconds(), 60);
    QCOMPARE(camera.bitrateCnt(), 4);
    QCOMPARE(camera.noBitrateIntervalSeconds(), 60);
    QVERIFY(!mic.shouldDetect());
    QVERIFY(!camera.shouldDetect());
    QCOMPARE(AsyncMicphoneVolumnKeeper::keepIntervalMs(), 2000);
}

// The limit is 4 nonzero reports in a row. In 1,1,0,1,1,1 the zero throws away a run of 2 and the
// rest reaches only 3; in 0,5,9,200,1 four nonzero values follow the zero, and their size makes no
// difference.
void TestMediaWatchers::heardAfterConsecutiveReports_data()
{
    QTest::addColumn<bool>("camera");
    QTest::addColumn<QList<int>>("reports");
    QTest::addColumn<bool>("heard");
    for (bool camera : {false, true}) {
        const char *kind = camera ? "camera" : "microphone";
        QTest::addRow("%s 1,1,0,1,1,1 not heard", kind) << camera << QList<int> {1, 1, 0, 1, 1, 1} << false;
        QTest::addRow("%s 1,1,1,1 heard", kind) << camera << QList<int> {1, 1, 1, 1} << true;
        QTest::addRow("%s 0,5,9,200,1 heard", kind) << camera << QList<int> {0, 5, 9, 200, 1} << true;
    }
}

void TestMediaWatchers::heardAfterConsecutiveReports()
{
    QFETCH(bool, camera);
    QFETCH(QList<int>, reports);
    QFETCH(bool, heard);
    Watcher watcher(camera);
    configure(true, 4, 60);
    watcher.reportAll(reports, kStartMs);
    QCOMPARE(watcher.detecting(), !heard);
    // Heard before the interval ends: finished without either signal.
    QCOMPARE(watcher.silentCount(), 0);
    QCOMPARE(watcher.againCount(), 0);
}

void TestMediaWatchers::silenceRaisedOnceThenHeardAgain_data()
{
    QTest::addColumn<bool>("camera");
    addKindRows("silence");
}

void TestMediaWatchers::silenceRaisedOnceThenHeardAgain()
{
    QFETCH(bool, camera);
    Watcher watcher(camera);
    configure(true, 4, 60);

    watcher.report(0, kStartMs); // the silent window starts
    watcher.report(0, kStartMs + 59999);
    QCOMPARE(watcher.silentCount(), 0);
    // The bound is inclusive: 59999 ms raised nothing and 60000 ms does.
    watcher.report(0, kStartMs + 60000);
    QCOMPARE(watcher.silentCount(), 1);
    // The run 1,1 is cut by the last zero, so it does not count as heard. The silence is 140 s
    // past its first signal and still raises no second one.
    watcher.reportAll({0, 1, 1, 0}, kStartMs + 200000);
    QCOMPARE(watcher.silentCount(), 1);
    QCOMPARE(watcher.againCount(), 0);

    watcher.reportAll({1, 1, 1, 1}, kStartMs + 210000);
    // This signal comes only because silence was raised before; a run of four without that ends
    // the detection quietly.
    QCOMPARE(watcher.againCount(), 1);
    QVERIFY(!watcher.detecting());
    // Finished: nothing more until a new configuration.
    watcher.reportAll({0, 0, 1, 1, 1, 1}, kStartMs + 400000);
    QCOMPARE(watcher.silentCount(), 1);
    QCOMPARE(watcher.againCount(), 1);
}

void TestMediaWatchers::switchedOffOrNotYetBegun_data()
{
    QTest::addColumn<bool>("camera");
    addKindRows("quiet");
}

void TestMediaWatchers::switchedOffOrNotYetBegun()
{
    QFETCH(bool, camera);
    Watcher watcher(camera);

    // No configuration yet: off.
    watcher.report(0, kStartMs);
    watcher.report(0, kStartMs + 120000);
    QCOMPARE(watcher.silentCount(), 0);

    // A begin time in the future suppresses everything, the window's start included.
    configure(true, 4, 60);
    // The begin time is 1000 s after kStartMs, so the three reports that follow, up to kStartMs +
    // 1000000 ms, start no window.
    watcher.setBeginTime(kStartMs / 1000 + 1000);
    watcher.report(0, kStartMs);
    watcher.report(0, kStartMs + 120000);
    watcher.report(0, kStartMs + 1000000); // exactly the begin time still counts as not begun
    QCOMPARE(watcher.silentCount(), 0);
    watcher.report(0, kStartMs + 1001000); // the window starts here
    watcher.report(0, kStartMs + 1060999);
    QCOMPARE(watcher.silentCount(), 0);
    // 60000 ms after the window's start at 1001000; the reports before the begin time have added
    // nothing to it.
    watcher.report(0, kStartMs + 1061000);
    QCOMPARE(watcher.silentCount(), 1);

    // The server switches detection off.
    Watcher off(camera);
    configure(false, 4, 60);
    // Building the second watcher has set the clock back to kStartMs, and its begin time is the
    // usual one, so only the switched-off configuration keeps it silent.
    off.report(0, kStartMs);
    off.report(0, kStartMs + 120000);
    QCOMPARE(off.silentCount(), 0);
}

void TestMediaWatchers::micWaitsForTeacherAndStudent()
{
    Watcher watcher(false);
    configure(true, 4, 60);
    watcher.roster().setIsInChannel(QStringLiteral("s1"), false);

    watcher.report(0, kStartMs); // ignored: the student is not in the channel
    watcher.report(0, kStartMs + 60000);
    watcher.roster().setIsInChannel(QStringLiteral("s1"), true);
    watcher.report(0, kStartMs + 61000); // the window starts only now
    watcher.report(0, kStartMs + 120999);
    QCOMPARE(watcher.silentCount(), 0);
    watcher.report(0, kStartMs + 121000);
    QCOMPARE(watcher.silentCount(), 1);

    MicNoSoundDetector noRoster;
    QSignalSpy silent(&noRoster, &MicNoSoundDetector::signal_detectNoSound);
    // With an interval of 0 the missing signal cannot be put down to waiting; a null roster must
    // be accepted and raise nothing.
    configure(true, 4, 0);
    noRoster.detectVolume(0, nullptr);
    noRoster.detectVolume(0, nullptr);
    QCOMPARE(silent.count(), 0);
}

// The keeper lives on its own thread, so the test starts and stops it through posted calls and
// reads its timer with blocking ones.
void TestMediaWatchers::keeperStartsOneTimer()
{
    MessageCapture capture;
    AsyncMicphoneVolumnKeeper::init();
    AsyncMicphoneVolumnKeeper *keeper = AsyncMicphoneVolumnKeeper::instance();
    QVERIFY(keeper);
    QVERIFY(AsyncMicphoneVolumnKeeper::isRunning());
    QVERIFY(keeper->thread() != QThread::currentThread());

    QVERIFY(QMetaObject::invokeMethod(keeper, "SlotStartKeep", Qt::QueuedConnection));
    QVERIFY(QMetaObject::invokeMethod(keeper, "SlotStartKeep", Qt::QueuedConnection));
    int timerId = 0;
    int kept = 0;
    // Events posted to one thread run in order, so this blocking call returns after both start
    // requests are done. The lambda may write the locals by reference because the caller waits. It
    // would deadlock if the keeper lived on this thread, which the check above rules out.
    QMetaObject::invokeMethod(
        keeper, [&] { timerId = keeper->timerId(), kept = keeper->keptVolume(); }, Qt::BlockingQueuedConnection);
    QVERIFY(timerId != 0);
    QCOMPARE(kept, -1); // no volume source: the timer never acts
    // Two requests give one message: a start while the timer runs must not start another.
    QCOMPARE(capture.messages(QtInfoMsg).count(QStringLiteral("AsyncMicphoneVolumnKeeper start timer")), 1);

    QVERIFY(QMetaObject::invokeMethod(keeper, "SlotStopKeep", Qt::QueuedConnection));
    // Waits again for the queued request, this time the stop; an id of 0 then means that no timer
    // runs.
    QMetaObject::invokeMethod(
        keeper, [&] { timerId = keeper->timerId(); }, Qt::BlockingQueuedConnection);
    QCOMPARE(timerId, 0);
    QCOMPARE(capture.messages(QtInfoMsg).count(QStringLiteral("AsyncMicphoneVolumnKeeper stop timer")), 1);

    AsyncMicphoneVolumnKeeper::release();
    QVERIFY(!AsyncMicphoneVolumnKeeper::instance());
    QVERIFY(!AsyncMicphoneVolumnKeeper::isRunning());
    QVERIFY(capture.hasMessage(QtInfoMsg, QStringLiteral("AsyncSpeakerVolumnGetter Release")));
}

PELTO_QTEST_GUILESS_MAIN(TestMediaWatchers)
#include "tst_mediawatchers.moc"
