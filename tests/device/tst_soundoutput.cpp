// The device check's sounds on the real sound output, through the program's engines on their
// synthetic vendor engines and the multimedia plugin. With a sound server of the test's own, whose
// speaker is a null sink: the test sound and the recording reach the sink (its monitor records them),
// and the page's volume bar shows their level. Run again as device.nosoundoutput, where no sound
// server and no device exist: the check says no speaker plays and answers the step with no.
#include "core/GlobalDataMgr.h"
#include "core/Paths.h"
#include "core/Translatelanguage.h"
#include "device/DeviceTestRun.h"
#include "platform/media/AudioRecorder.h"
#include "platform/media/MultimediaLibrary.h"
#include "platform/media/StandInSoundOutput.h"
#include "rtc/AgoraDeviceMgr.h"
#include "rtc/DeviceDetectingUtil.h"
#include "tests/device/CheckPage.h"
#include "tests/device/DeviceFixture.h"
#include "tests/device/PulseAudioServer.h"
#include "tests/device/WavFile.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using pelto::test::CheckPage;
using pelto::test::DeviceFixture;
using pelto::test::MessageCapture;
using pelto::test::PulseAudioServer;
using pelto::test::readWav;
using pelto::test::Wav;

namespace {

constexpr int kSoundWaitMs = 30000;
// What the monitor is recorded for once it records.
constexpr int kListenMs = 1500;
// The recording the fake recorder "made": a tone apart from the test sounds'.
constexpr double kRecordingHz = 330;

bool noSoundRun()
{
    return qEnvironmentVariableIsSet("PELTO_TEST_NO_SOUND_OUTPUT");
}

QString noSpeakerText()
{
    return Translatelanguage::instance()
        ->translate(QStringLiteral("nodevice"), 0)
        .arg(DeviceDetectingUtil::deviceTypeName(PELTO_DEVICE_SPEAKER));
}

} // namespace

class TestSoundOutput : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void playsOnTheSoundDevice_data();
    void playsOnTheSoundDevice();
    void withoutOutputDeviceTheStepFails_data();
    void withoutOutputDeviceTheStepFails();

private:
    // The page on its step with the sound playing: the test sound, or the recording after its
    // countdown (the fake recorder's file is a tone written here).
    void playOn(const CheckPage &check, bool recording);
    // What the sink's monitor hears for a while, as a WAV file.
    Wav listenToSpeaker();

    std::unique_ptr<PulseAudioServer> m_pulse;
    QString m_pulseProblem;
    std::unique_ptr<DeviceFixture> m_fixture;
};

void TestSoundOutput::initTestCase()
{
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
    AVSDK::registerSdkMetaTypes();
    // The test sounds stand beside the program. Both runs of this program share its folder: a copy
    // appears whole (Qt copies under a temporary name) and is left for the other.
    const QString sounds = QCoreApplication::applicationDirPath() + QStringLiteral("/audioTest");
    QVERIFY(QDir().mkpath(sounds));
    for (const char *name : {"studentPlayerTest.mp3", "teacherPlayerTest.mp3"}) {
        const QString target = sounds + QLatin1Char('/') + QLatin1String(name);
        QVERIFY(QFile::copy(QStringLiteral(PELTO_TEST_SOUND_DIR "/") + QLatin1String(name), target)
            || QFile::exists(target));
    }
    if (!noSoundRun()) {
        // Only what the process plays reaches the speaker.
        m_pulse = std::make_unique<PulseAudioServer>(false);
        m_pulseProblem = m_pulse->start();
    }
    platform::setMultimediaPluginDirForTesting(QStringLiteral(PELTO_MULTIMEDIA_PLUGIN_DIR));
    platform::installStandInSoundOutput();
}

void TestSoundOutput::init()
{
    m_fixture = std::make_unique<DeviceFixture>();
}

void TestSoundOutput::cleanup()
{
    m_fixture.reset();
    GlobalDataMgr::instance()->setSdkType(1);
}

void TestSoundOutput::cleanupTestCase()
{
    platform::removeStandInSoundOutput();
}

void TestSoundOutput::playOn(const CheckPage &check, bool recording)
{
    if (!recording) {
        check.playTestSound();
        return;
    }
    QVERIFY(pelto::test::writeToneWav(recordingFilePath(), kRecordingHz, 2.0));
    check.record();
    for (int second = 0; second < DeviceTestRun::kRecordSeconds; ++second)
        check.tick();
}

Wav TestSoundOutput::listenToSpeaker()
{
    // The null sink's monitor is the server's only input, so the default one.
    QTemporaryDir dir;
    const std::unique_ptr<platform::IAudioRecorder> recorder(platform::createAudioRecorder(nullptr));
    QSignalSpy started(recorder.get(), &platform::IAudioRecorder::started);
    QSignalSpy finished(recorder.get(), &platform::IAudioRecorder::finished);
    QSignalSpy failed(recorder.get(), &platform::IAudioRecorder::errorOccurred);
    MicRecording settings = MicrophoneMgr::recordingSettings();
    const QString file = dir.filePath(QStringLiteral("monitor.wav"));
    recorder->setOutputLocation(QUrl::fromLocalFile(file));
    recorder->setEncodingSettings(settings.audioSettings, settings.container);
    recorder->record();
    [&] { QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty() || !failed.isEmpty(), kSoundWaitMs); }();
    if (started.isEmpty())
        return Wav();
    QElapsedTimer listening;
    listening.start();
    // A measuring window, not a wait for an event: the monitor records for this long.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(listening.elapsed() >= kListenMs || !failed.isEmpty(), kSoundWaitMs); }();
    recorder->stop();
    [&] { QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() || !failed.isEmpty(), kSoundWaitMs); }();
    if (!failed.isEmpty())
        qWarning().noquote() << "monitor not recorded:" << recorder->errorString();
    return readWav(file);
}

void TestSoundOutput::playsOnTheSoundDevice_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("wizard");
    QTest::addColumn<bool>("recording");
    QTest::newRow("Agora kind, wizard, test sound") << 1 << true << false;
    QTest::newRow("Agora kind, teacher page, recording") << 1 << false << true;
    QTest::newRow("Tencent kind, teacher page, test sound") << 5 << false << false;
    QTest::newRow("Tencent kind, wizard, recording") << 5 << true << true;
}

void TestSoundOutput::playsOnTheSoundDevice()
{
    QFETCH(int, kind);
    QFETCH(bool, wizard);
    QFETCH(bool, recording);
    if (noSoundRun())
        QSKIP("runs where a sound server exists");
    if (!m_pulseProblem.isEmpty()) {
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL(qPrintable(m_pulseProblem));
        QSKIP(qPrintable(m_pulseProblem));
    }
    m_fixture->useRole(wizard);
    m_fixture->startOnStandInEngine(kind);
    GlobalDataMgr::instance()->setSdkType(kind);
    MessageCapture capture;
    const int step = recording ? CheckPage::Microphone : CheckPage::Speaker;
    CheckPage check(wizard, CheckPage::Step(step));

    playOn(check, recording);
    QVERIFY(check.state().inTestingSpeaker);
    // The level of what plays reaches the page's bar.
    QTRY_VERIFY_WITH_TIMEOUT(check.volumeBar()->value() > 0, kSoundWaitMs);
    const Wav heard = listenToSpeaker();
    QVERIFY2(heard.seconds() >= 0.5, qPrintable(QString::number(heard.seconds())));
    QVERIFY2(heard.peak() > 1000, qPrintable(QString::number(heard.peak())));
    if (recording) {
        const double hz = heard.toneHz();
        QVERIFY2(std::abs(hz - kRecordingHz) < kRecordingHz * 0.1, qPrintable(QString::number(hz)));
    }
    // Still playing, and still asking.
    QCOMPARE(check.step(), step);
    QVERIFY(check.state().inTestingSpeaker);
    QVERIFY(!DeviceFixture::toasts(check.page()).contains(noSpeakerText()));
    QVERIFY2(!capture.contains(QStringLiteral("the sound could not be played")),
        qPrintable(capture.messages(QtWarningMsg).join(QLatin1Char('\n'))));

    // Answering stops the sound: the speaker hears silence again.
    if (recording)
        check.answerMicrophone(true);
    else
        check.answerSpeaker(true);
    QVERIFY(!check.state().inTestingSpeaker);
    // The close is queued to the output's thread: an early listen may still catch its end.
    int peak = listenToSpeaker().peak();
    for (int listens = 1; peak >= 100 && listens < 5; ++listens)
        peak = listenToSpeaker().peak();
    QVERIFY2(peak < 100, qPrintable(QString::number(peak)));
}

void TestSoundOutput::withoutOutputDeviceTheStepFails_data()
{
    playsOnTheSoundDevice_data();
}

void TestSoundOutput::withoutOutputDeviceTheStepFails()
{
    QFETCH(int, kind);
    QFETCH(bool, wizard);
    QFETCH(bool, recording);
    if (!noSoundRun())
        QSKIP("runs as device.nosoundoutput, without a sound server");
    m_fixture->useRole(wizard);
    m_fixture->startOnStandInEngine(kind);
    MessageCapture capture;
    const int step = recording ? CheckPage::Microphone : CheckPage::Speaker;
    CheckPage check(wizard, CheckPage::Step(step));

    playOn(check, recording);
    QTRY_COMPARE_WITH_TIMEOUT(check.step(), step + 1, kSoundWaitMs);
    QVERIFY(!check.state().result(recording ? PELTO_DEVICE_MICROPHONE : PELTO_DEVICE_SPEAKER));
    QVERIFY(!check.state().inTestingSpeaker);
    QVERIFY(!check.showsPlaying());
    QVERIFY(DeviceFixture::toasts(check.page()).contains(noSpeakerText()));
    QVERIFY(capture.contains(QStringLiteral("There is no sound output device")));
}

PELTO_QTEST_MAIN(TestSoundOutput)
#include "tst_soundoutput.moc"
