// A sound the device check cannot play, on the fake engine: the engine refuses the test sound or the
// recording's playback, or tells later that its speaker fails. Either page says that no speaker
// plays, answers that step with no and moves on, so it never asks whether a sound nobody heard was
// clear. Other engine errors, and a speaker error while nothing plays, change nothing.
#include "core/Paths.h"
#include "core/Translatelanguage.h"
#include "device/DeviceTestRun.h"
#include "rtc/DeviceDetectingUtil.h"
#include "rtc/SDKEventsBus.h"
#include "tests/device/CheckPage.h"
#include "tests/device/DeviceFixture.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QProgressBar>

using pelto::test::CheckPage;
using pelto::test::DeviceFixture;
using pelto::test::deviceInfo;
using pelto::test::MessageCapture;

namespace {

// The engine kinds' speaker error and one of their audio device errors.
constexpr int kTencentSpeakerError = -1321;
constexpr int kAgoraAudioDeviceError = 1009;
constexpr int kTencentCameraError = -1301;

QString noSpeakerText()
{
    return Translatelanguage::instance()
        ->translate(QStringLiteral("nodevice"), 0)
        .arg(DeviceDetectingUtil::deviceTypeName(PELTO_DEVICE_SPEAKER));
}

} // namespace

class TestSoundCheck : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void soundThatCannotPlayAnswersNo_data();
    void soundThatCannotPlayAnswersNo();
    void otherErrorsLeaveTheSound_data();
    void otherErrorsLeaveTheSound();

private:
    // The page on the step, playing its sound: the test sound, or the recording after its countdown.
    void playOn(const CheckPage &check, bool recording);

    std::unique_ptr<DeviceFixture> m_fixture;
};

void TestSoundCheck::initTestCase()
{
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
    AVSDK::registerSdkMetaTypes();
    QVERIFY(tencentSpeakerErrors.contains(kTencentSpeakerError));
    QVERIFY(agoraAudioDeviceErrors.contains(kAgoraAudioDeviceError));
    QVERIFY(tencentCameraErrors.contains(kTencentCameraError));
}

void TestSoundCheck::init()
{
    m_fixture = std::make_unique<DeviceFixture>();
    m_fixture->setDevices(PELTO_DEVICE_SPEAKER, {deviceInfo("s1", "Speaker One")});
    m_fixture->setDevices(PELTO_DEVICE_MICROPHONE, {deviceInfo("m1", "Mic One")});
    m_fixture->setDevices(PELTO_DEVICE_CAMERA, {deviceInfo("c1", "Cam One")});
}

void TestSoundCheck::cleanup()
{
    m_fixture.reset();
}

void TestSoundCheck::playOn(const CheckPage &check, bool recording)
{
    if (!recording) {
        check.playTestSound();
        return;
    }
    check.record();
    for (int second = 0; second < 5; ++second)
        check.tick();
}

void TestSoundCheck::soundThatCannotPlayAnswersNo_data()
{
    QTest::addColumn<bool>("wizard");
    QTest::addColumn<bool>("recording");
    QTest::addColumn<int>("answered"); // the engine's answer to the play call; 0: it tells this error later
    QTest::addColumn<int>("error");

    for (const bool wizard : {true, false}) {
        for (const bool recording : {false, true}) {
            const QString name
                = QStringLiteral("%1, %2").arg(wizard ? QStringLiteral("wizard") : QStringLiteral("teacher page"),
                    recording ? QStringLiteral("recording") : QStringLiteral("test sound"));
            QTest::addRow("%s, refused", qPrintable(name)) << wizard << recording << -3 << 0;
            QTest::addRow("%s, speaker error", qPrintable(name)) << wizard << recording << 0 << kTencentSpeakerError;
            QTest::addRow("%s, audio device error", qPrintable(name))
                << wizard << recording << 0 << kAgoraAudioDeviceError;
        }
    }
}

void TestSoundCheck::soundThatCannotPlayAnswersNo()
{
    QFETCH(bool, wizard);
    QFETCH(bool, recording);
    QFETCH(int, answered);
    QFETCH(int, error);
    m_fixture->useRole(wizard);
    m_fixture->script->results.insert(QStringLiteral("testAudioOutput"), answered);
    m_fixture->start();
    MessageCapture capture;
    const int step = recording ? CheckPage::Microphone : CheckPage::Speaker;
    CheckPage check(wizard, CheckPage::Step(step));
    check.volumeBar()->setValue(40);

    playOn(check, recording);
    QCOMPARE(m_fixture->lastCall(QStringLiteral("testAudioOutput")).endsWith(QStringLiteral(".wav")), recording);
    if (error != 0) {
        // Played, as far as the engine said at first.
        QVERIFY(check.state().inTestingSpeaker);
        QCOMPARE(check.step(), step);
        SDKEventsBus::instance()->emitError(AVSDK::SDKCore(1), error, QString());
    }

    QTRY_COMPARE(check.step(), step + 1);
    QVERIFY(!check.state().result(recording ? PELTO_DEVICE_MICROPHONE : PELTO_DEVICE_SPEAKER));
    QVERIFY(!check.state().inTestingSpeaker);
    QVERIFY(!check.showsPlaying());
    QCOMPARE(check.volumeBar()->value(), 0);
    QVERIFY(!m_fixture->calls(QStringLiteral("stopTestAudioOutput")).isEmpty());
    QVERIFY(DeviceFixture::toasts(check.page()).contains(noSpeakerText()));
    QCOMPARE(DeviceFixture::toastSeconds(check.page(), noSpeakerText()), DeviceTestRun::kSoundFailedToastSeconds);
    QVERIFY(capture.contains(QStringLiteral("<DeviceManager> the sound could not be played")));
}

void TestSoundCheck::otherErrorsLeaveTheSound_data()
{
    QTest::addColumn<bool>("wizard");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<int>("error");
    for (const bool wizard : {true, false}) {
        const char *page = wizard ? "wizard" : "teacher page";
        QTest::addRow("%s, camera error while playing", page) << wizard << true << kTencentCameraError;
        QTest::addRow("%s, speaker error while silent", page) << wizard << false << kTencentSpeakerError;
    }
}

void TestSoundCheck::otherErrorsLeaveTheSound()
{
    QFETCH(bool, wizard);
    QFETCH(bool, playing);
    QFETCH(int, error);
    m_fixture->useRole(wizard);
    m_fixture->start();
    CheckPage check(wizard, CheckPage::Speaker);
    if (playing)
        check.playTestSound();

    SDKEventsBus::instance()->emitError(AVSDK::SDKCore(5), error, QString());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(check.step(), int(CheckPage::Speaker));
    QCOMPARE(check.state().inTestingSpeaker, playing);
    QCOMPARE(check.showsPlaying(), playing);
    QVERIFY(!DeviceFixture::toasts(check.page()).contains(noSpeakerText()));
}

PELTO_QTEST_MAIN(TestSoundCheck)
#include "tst_soundcheck.moc"
