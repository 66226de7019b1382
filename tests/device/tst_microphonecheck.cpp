// The microphone check of both device pages on the real recorder (the multimedia plugin over GStreamer)
// and a sound server of the test's own whose microphone hears a 440 Hz tone: the recording is written
// as WAV, holds the tone and plays back. Without a recorder the check fails and says so; formats the
// back-end lacks fail at once.
#include "core/Paths.h"
#include "core/Translatelanguage.h"
#include "platform/media/AudioRecorder.h"
#include "platform/media/MultimediaLibrary.h"
#include "platform/media/SoundPlayer.h"
#include "rtc/AgoraDeviceMgr.h"
#include "rtc/DeviceMgrFactory.h"
#include "tests/device/CheckPage.h"
#include "tests/device/DeviceFixture.h"
#include "tests/device/PulseAudioServer.h"
#include "tests/device/WavFile.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

using pelto::test::CheckPage;
using pelto::test::DeviceFixture;
using pelto::test::deviceInfo;
using pelto::test::MessageCapture;
using pelto::test::PulseAudioServer;
using pelto::test::readWav;
using pelto::test::Wav;

namespace {

// Upper limit in milliseconds for each wait on the real recorder or player. The waits return as
// soon as their condition holds, so only a failing run takes this long.
constexpr int kRecordingWaitMs = 30000;

} // namespace

// Qt Test runs the private slots in the order they are declared, and
// withoutRecorderTheCheckFails() has to stay ahead of the tests that load the multimedia plugin.
class TestMicrophoneCheck : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void withoutRecorderTheCheckFails_data();
    void withoutRecorderTheCheckFails();
    void recordsAndPlaysBack_data();
    void recordsAndPlaysBack();
    void formatsTheBackEndLacksFail_data();
    void formatsTheBackEndLacksFail();

private:
    // The fixture's engine, with the real recorder in place of its double.
    void startWithRealRecorder();

    PulseAudioServer m_pulse;
    // Empty when the sound server started; otherwise the text that recordsAndPlaysBack() fails or
    // skips with.
    QString m_pulseProblem;
    std::unique_ptr<DeviceFixture> m_fixture;
};

void TestMicrophoneCheck::initTestCase()
{
    // The toast text is compared with translate(), so the shipped texts have to be loaded before
    // the first test.
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
    AVSDK::registerSdkMetaTypes();
    // A failed start is kept instead of asserted, so the tests that need no sound still run on a
    // machine without the server.
    m_pulseProblem = m_pulse.start();
}

void TestMicrophoneCheck::init()
{
    // A new fixture for each data row, with one device of each kind. It is not started here,
    // because a test first chooses the role and then calls startWithRealRecorder().
    m_fixture = std::make_unique<DeviceFixture>();
    m_fixture->setDevices(PELTO_DEVICE_SPEAKER, {deviceInfo("s1", "Speaker One")});
    m_fixture->setDevices(PELTO_DEVICE_MICROPHONE, {deviceInfo("m1", "Mic One")});
    m_fixture->setDevices(PELTO_DEVICE_CAMERA, {deviceInfo("c1", "Cam One")});
}

void TestMicrophoneCheck::cleanup()
{
    m_fixture.reset();
}

// Call after useRole(). The fixture starts first, then the microphone manager gets a null recorder
// in place of the double, and the fixture's own pointer is cleared so that nothing reaches for the
// double any more.
void TestMicrophoneCheck::startWithRealRecorder()
{
    m_fixture->start();
    auto *mic = qobject_cast<MicrophoneMgr *>(DeviceMgrFactory(PELTO_DEVICE_MICROPHONE));
    QVERIFY(mic);
    mic->setRecorder(nullptr);
    m_fixture->recorder = nullptr;
}

void TestMicrophoneCheck::withoutRecorderTheCheckFails_data()
{
    QTest::addColumn<bool>("wizard");
    QTest::newRow("student wizard") << true;
    QTest::newRow("teacher page") << false;
}

void TestMicrophoneCheck::withoutRecorderTheCheckFails()
{
    QFETCH(bool, wizard);
    // Before any test loads the multimedia plugin: it is looked for where there is none.
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    // The directory object has to live until the check is over, since QTemporaryDir deletes its
    // directory when it is destroyed.
    platform::setMultimediaPluginDirForTesting(empty.path());
    m_fixture->useRole(wizard);
    startWithRealRecorder();
    MessageCapture capture;
    CheckPage check(wizard, CheckPage::Microphone);
    QCOMPARE(check.step(), int(CheckPage::Microphone));

    check.record();
    // The failure shows as the page moving on to the camera step. It may arrive through the event
    // loop, so the step is polled rather than read once.
    QTRY_COMPARE(check.step(), int(CheckPage::Camera));
    QVERIFY(DeviceFixture::toasts(check.page())
                .contains(Translatelanguage::instance()->translate(QStringLiteral("recordingFailed"), 0)));
    QVERIFY(!check.state().result(PELTO_DEVICE_MICROPHONE));
    QVERIFY(!check.state().inRecording);
    QVERIFY(!check.state().inTestingSpeaker);
    // Nothing was recorded, so the recording's path must never have been handed to the speaker
    // test.
    QVERIFY(!m_fixture->calls(QStringLiteral("testAudioOutput")).contains(recordingFilePath()));
    QVERIFY(check.recordButton()->isEnabled());
    QVERIFY(capture.contains(QStringLiteral("<DeviceManager> recording failed: The media library is not available")));
}

void TestMicrophoneCheck::recordsAndPlaysBack_data()
{
    // The same two pages as in the failure test, so the rows are shared.
    withoutRecorderTheCheckFails_data();
}

void TestMicrophoneCheck::recordsAndPlaysBack()
{
    QFETCH(bool, wizard);
    // On a machine with CI set, a missing sound server is a failure, so the test cannot silently
    // drop out there; elsewhere it is skipped.
    if (!m_pulseProblem.isEmpty()) {
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL(qPrintable(m_pulseProblem));
        QSKIP(qPrintable(m_pulseProblem));
    }
    // Replaces the empty directory that withoutRecorderTheCheckFails() left set for the whole
    // process.
    platform::setMultimediaPluginDirForTesting(QStringLiteral(PELTO_MULTIMEDIA_PLUGIN_DIR));
    m_fixture->useRole(wizard);
    startWithRealRecorder();
    // A file left by an earlier row would otherwise satisfy the WAV checks below even if nothing
    // was written now.
    QFile::remove(recordingFilePath());
    MessageCapture capture;
    CheckPage check(wizard, CheckPage::Microphone);

    // The real countdown runs; at its end the written file is played back and the question stays.
    check.record();
    QVERIFY(check.state().inRecording);
    // Two outcomes end the wait: playback of the file, or the camera step that a failed recording
    // leads to. Waiting for both lets a failure end at once, and the next check then prints the
    // captured warnings.
    QTRY_VERIFY_WITH_TIMEOUT(m_fixture->calls(QStringLiteral("testAudioOutput")).contains(recordingFilePath())
            || check.step() == CheckPage::Camera,
        kRecordingWaitMs);
    QVERIFY2(check.step() != CheckPage::Camera, qPrintable(capture.messages(QtWarningMsg).join(QLatin1Char('\n'))));
    QCOMPARE(check.step(), int(CheckPage::Microphone));
    QVERIFY(check.state().inTestingSpeaker);
    QVERIFY(!check.state().inRecording);
    QVERIFY(check.recordButton()->isEnabled());
    QVERIFY(capture.contains(QStringLiteral("<DeviceManager> recording written")));

    // Mono 16-bit WAV that holds the tone: about two zero crossings per period.
    const Wav wav = readWav(recordingFilePath());
    QCOMPARE(wav.channels, 1);
    QCOMPARE(wav.sampleRate, 44100);
    QCOMPARE(wav.bits, 16);
    const double seconds = wav.seconds();
    // Length and loudness are lower bounds, because the exact values depend on the machine. A peak
    // above 3000 of the 32767 possible in 16 bits rules out a silent recording.
    QVERIFY2(seconds >= 1.0, qPrintable(QString::number(seconds)));
    QVERIFY2(wav.peak() > 3000, qPrintable(QString::number(wav.peak())));
    const double hz = wav.toneHz();
    // Ten percent either way: for a 440 Hz tone, anything between 396 and 484 Hz passes.
    QVERIFY2(
        std::abs(hz - PulseAudioServer::kToneHz) < PulseAudioServer::kToneHz * 0.1, qPrintable(QString::number(hz)));

    // The file plays back to its end through the real player.
    const std::unique_ptr<platform::ISoundPlayer> player(platform::createSoundPlayer(nullptr));
    // Connected before play(), so an early error is not missed. The wait below ends on either the
    // end of the media or an error, and the error text is what a failure prints.
    QSignalSpy errors(player.get(), &platform::ISoundPlayer::errorOccurred);
    player->setMedia(QUrl::fromLocalFile(recordingFilePath()));
    player->play();
    QTRY_VERIFY_WITH_TIMEOUT(player->mediaStatus() == QtAV::EndOfMedia || !errors.isEmpty(), kRecordingWaitMs);
    QVERIFY2(errors.isEmpty(), qPrintable(player->errorString()));
}

// Each row spoils one half of the format and keeps the other usable; "named" is the part that the
// error text has to mention.
void TestMicrophoneCheck::formatsTheBackEndLacksFail_data()
{
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("named");

    QTest::newRow("codec it does not have") << "audio/pcm"
                                            << "audio/x-wav"
                                            << "audio/pcm";
    QTest::newRow("container it does not have") << "audio/x-raw"
                                                << "audio/x-nothing"
                                                << "audio/x-nothing";
}

void TestMicrophoneCheck::formatsTheBackEndLacksFail()
{
    QFETCH(QString, codec);
    QFETCH(QString, container);
    QFETCH(QString, named);
    platform::setMultimediaPluginDirForTesting(QStringLiteral(PELTO_MULTIMEDIA_PLUGIN_DIR));
    const std::unique_ptr<platform::IAudioRecorder> recorder(platform::createAudioRecorder(nullptr));
    QSignalSpy failed(recorder.get(), &platform::IAudioRecorder::errorOccurred);
    QSignalSpy finished(recorder.get(), &platform::IAudioRecorder::finished);
    // Starts from the program's own recording settings and replaces the codec and the container,
    // so nothing else can be the cause of the error.
    MicRecording recording = MicrophoneMgr::recordingSettings();
    recording.audioSettings.codec = codec;
    recorder->setOutputLocation(recording.outputLocation);
    recorder->setEncodingSettings(recording.audioSettings, container);
    recorder->record();
    // QSignalSpy::wait() counts only emissions made after it begins, so the error has to come from
    // the event loop and not from inside record().
    QVERIFY(failed.wait(kRecordingWaitMs));
    QVERIFY2(recorder->errorString().contains(named), qPrintable(recorder->errorString()));
    // Stopping after the failure, with 100 ms of event loop, gives a second error or a stray
    // finished() the chance to appear; neither may.
    recorder->stop();
    QTest::qWait(100);
    QCOMPARE(failed.size(), 1);
    QVERIFY(finished.isEmpty());
}

PELTO_QTEST_MAIN(TestMicrophoneCheck)
#include "tst_microphonecheck.moc"
