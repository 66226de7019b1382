// The microphone check of both device pages on the real recorder (the multimedia plugin over GStreamer)
// and a sound server of the test's own whose microphone hears a 440 Hz tone: the recording is written
// as WAV, holds the tone and plays back. Without a recorder the check fails and says so; formats the
// back-end lacks fail at once.
#include "core/Paths.h"
#include "core/Translatelanguage.h"
#include "device/DeviceDetectingWidget.h"
#include "device/QDeviceDetectingWidget.h"
#include "platform/media/AudioRecorder.h"
#include "platform/media/MultimediaLibrary.h"
#include "platform/media/SoundPlayer.h"
#include "rtc/AgoraDeviceMgr.h"
#include "rtc/DeviceMgrFactory.h"
#include "tests/device/DeviceFixture.h"
#include "tests/device/PulseAudioServer.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"
#include "widgets/QPeltoShadeWidget.h"

#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <memory>

using pelto::test::DeviceFixture;
using pelto::test::deviceInfo;
using pelto::test::MessageCapture;
using pelto::test::PulseAudioServer;

namespace {

constexpr int kRecordingWaitMs = 30000;

template<typename T> T *child(QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// One of the two pages, on its microphone step.
class CheckPage
{
public:
    explicit CheckPage(bool wizard)
        : m_wizard(wizard)
    {
        if (wizard) {
            auto *shade = new QPeltoShadeWidget;
            m_window.reset(shade);
            m_page = new QDeviceDetectingWidget;
            m_page->setParent(shade);
            shade->show();
            m_page->show();
            emit child<QPushButton>(m_page, "hearOkPushButton")->pressed();
        } else {
            m_page = new DeviceDetectingWidget;
            m_window.reset(m_page);
            m_page->show();
            child<QPushButton>(m_page, "pushButtonStart")->click();
            child<QPushButton>(m_page, "pushButtonPlayerOn")->click();
        }
    }

    QWidget *page() const { return m_page; }
    QAbstractButton *recordButton() const
    {
        return child<QPushButton>(m_page, m_wizard ? "microPlayButton" : "btnRecording");
    }
    void record() const
    {
        if (m_wizard)
            emit child<QPushButton>(m_page, "microPlayButton")->pressed();
        else
            recordButton()->click();
    }
    // Still asking about the microphone, or moved on to the camera.
    bool onMicrophoneStep() const
    {
        if (m_wizard)
            return static_cast<QDeviceDetectingWidget *>(m_page)->currentStep() == 1;
        return child<QTabWidget>(m_page, "tabWidgetIn")->currentIndex() == 2;
    }
    bool onCameraStep() const
    {
        if (m_wizard)
            return static_cast<QDeviceDetectingWidget *>(m_page)->currentStep() == 2;
        return child<QTabWidget>(m_page, "tabWidgetIn")->currentIndex() == 3;
    }
    const DeviceTestState &state() const
    {
        if (m_wizard)
            return static_cast<QDeviceDetectingWidget *>(m_page)->state();
        return static_cast<DeviceDetectingWidget *>(m_page)->state();
    }

private:
    bool m_wizard;
    std::unique_ptr<QWidget> m_window;
    QWidget *m_page = nullptr;
};

struct Wav
{
    int channels = 0;
    int sampleRate = 0;
    int bits = 0;
    QVector<qint16> samples;
};

// The chunks of a PCM WAV file; empty samples when it is not one.
Wav readWav(const QString &path)
{
    Wav wav;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return wav;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return wav;
    int at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const qint64 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        const char *body = bytes.constData() + at + 8;
        const qint64 available = qMin<qint64>(size, bytes.size() - at - 8);
        if (id == "fmt " && available >= 16) {
            wav.channels = qFromLittleEndian<quint16>(body + 2);
            wav.sampleRate = int(qFromLittleEndian<quint32>(body + 4));
            wav.bits = qFromLittleEndian<quint16>(body + 14);
        } else if (id == "data" && wav.bits == 16) {
            for (qint64 i = 0; i + 1 < available; i += 2)
                wav.samples.append(qFromLittleEndian<qint16>(body + i));
        }
        at += 8 + int(size + (size & 1));
    }
    return wav;
}

} // namespace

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
    QString m_pulseProblem;
    std::unique_ptr<DeviceFixture> m_fixture;
};

void TestMicrophoneCheck::initTestCase()
{
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
    AVSDK::registerSdkMetaTypes();
    m_pulseProblem = m_pulse.start();
}

void TestMicrophoneCheck::init()
{
    m_fixture = std::make_unique<DeviceFixture>();
    m_fixture->setDevices(PELTO_DEVICE_SPEAKER, {deviceInfo("s1", "Speaker One")});
    m_fixture->setDevices(PELTO_DEVICE_MICROPHONE, {deviceInfo("m1", "Mic One")});
    m_fixture->setDevices(PELTO_DEVICE_CAMERA, {deviceInfo("c1", "Cam One")});
}

void TestMicrophoneCheck::cleanup()
{
    m_fixture.reset();
}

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
    platform::setMultimediaPluginDirForTesting(empty.path());
    m_fixture->useRole(wizard);
    startWithRealRecorder();
    MessageCapture capture;
    CheckPage check(wizard);
    QVERIFY(check.onMicrophoneStep());

    check.record();
    QTRY_VERIFY(check.onCameraStep());
    QVERIFY(DeviceFixture::toasts(check.page())
                .contains(Translatelanguage::instance()->translate(QStringLiteral("recordingFailed"), 0)));
    QVERIFY(!check.state().result(PELTO_DEVICE_MICROPHONE));
    QVERIFY(!check.state().inRecording);
    QVERIFY(!check.state().inTestingSpeaker);
    QVERIFY(!m_fixture->calls(QStringLiteral("testAudioOutput")).contains(recordingFilePath()));
    QVERIFY(check.recordButton()->isEnabled());
    QVERIFY(capture.contains(QStringLiteral("<DeviceManager> recording failed: The media library is not available")));
}

void TestMicrophoneCheck::recordsAndPlaysBack_data()
{
    withoutRecorderTheCheckFails_data();
}

void TestMicrophoneCheck::recordsAndPlaysBack()
{
    QFETCH(bool, wizard);
    if (!m_pulseProblem.isEmpty()) {
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL(qPrintable(m_pulseProblem));
        QSKIP(qPrintable(m_pulseProblem));
    }
    platform::setMultimediaPluginDirForTesting(QStringLiteral(PELTO_MULTIMEDIA_PLUGIN_DIR));
    m_fixture->useRole(wizard);
    startWithRealRecorder();
    QFile::remove(recordingFilePath());
    MessageCapture capture;
    CheckPage check(wizard);

    // The real countdown runs; at its end the written file is played back and the question stays.
    check.record();
    QVERIFY(check.state().inRecording);
    QTRY_VERIFY_WITH_TIMEOUT(
        m_fixture->calls(QStringLiteral("testAudioOutput")).contains(recordingFilePath()) || check.onCameraStep(),
        kRecordingWaitMs);
    QVERIFY2(!check.onCameraStep(), qPrintable(capture.messages(QtWarningMsg).join(QLatin1Char('\n'))));
    QVERIFY(check.onMicrophoneStep());
    QVERIFY(check.state().inTestingSpeaker);
    QVERIFY(!check.state().inRecording);
    QVERIFY(check.recordButton()->isEnabled());
    QVERIFY(capture.contains(QStringLiteral("<DeviceManager> recording written")));

    // Mono 16-bit WAV that holds the tone: about two zero crossings per period.
    const Wav wav = readWav(recordingFilePath());
    QCOMPARE(wav.channels, 1);
    QCOMPARE(wav.sampleRate, 44100);
    QCOMPARE(wav.bits, 16);
    const double seconds = double(wav.samples.size()) / wav.sampleRate;
    QVERIFY2(seconds >= 1.0, qPrintable(QString::number(seconds)));
    int peak = 0;
    int crossings = 0;
    for (int i = 1; i < wav.samples.size(); ++i) {
        peak = qMax(peak, std::abs(int(wav.samples.at(i))));
        if ((wav.samples.at(i - 1) < 0) != (wav.samples.at(i) < 0))
            ++crossings;
    }
    QVERIFY2(peak > 3000, qPrintable(QString::number(peak)));
    const double hz = crossings / seconds / 2;
    QVERIFY2(
        std::abs(hz - PulseAudioServer::kToneHz) < PulseAudioServer::kToneHz * 0.1, qPrintable(QString::number(hz)));

    // The file plays back to its end through the real player.
    const std::unique_ptr<platform::ISoundPlayer> player(platform::createSoundPlayer(nullptr));
    QSignalSpy errors(player.get(), &platform::ISoundPlayer::errorOccurred);
    player->setMedia(QUrl::fromLocalFile(recordingFilePath()));
    player->play();
    QTRY_VERIFY_WITH_TIMEOUT(player->mediaStatus() == QtAV::EndOfMedia || !errors.isEmpty(), kRecordingWaitMs);
    QVERIFY2(errors.isEmpty(), qPrintable(player->errorString()));
}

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
    MicRecording recording = MicrophoneMgr::recordingSettings();
    recording.audioSettings.codec = codec;
    recorder->setOutputLocation(recording.outputLocation);
    recorder->setEncodingSettings(recording.audioSettings, container);
    recorder->record();
    QVERIFY(failed.wait(kRecordingWaitMs));
    QVERIFY2(recorder->errorString().contains(named), qPrintable(recorder->errorString()));
    recorder->stop();
    QTest::qWait(100);
    QCOMPARE(failed.size(), 1);
    QVERIFY(finished.isEmpty());
}

PELTO_QTEST_MAIN(TestMicrophoneCheck)
#include "tst_microphonecheck.moc"
