// The engines' device helpers over the synthetic vendor engines.
#include "platform/rtc/agora/IAgoraRtcEngine.h"
#include "platform/rtc/synthetic/SyntheticRtc.h"
#include "platform/rtc/trtc/ITRTCCloud.h"
#include "rtc/AgoraDeviceHelper.h"
#include "rtc/TencentDeviceHelper.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"

#include <algorithm>

using pelto::test::MessageCapture;
using synthrtc::DeviceKind;

namespace {

// Checks the two device helpers, one per vendor engine, by comparing their return values, device
// lists and log messages with the calls recorded in the synthetic engine's journal. The Tencent
// tests work on the shared cloud instance, which cleanup() destroys after each test, while the
// Agora tests hold an engine of their own in an AgoraEngine object. Tests usually add devices or
// withdraw an interface through the controller first, then refresh the helper's list, then select
// from it. The journal is cleared between steps so that a comparison covers just the calls of the
// step before it.
QStringList journalOf(synthrtc::SyntheticRtcController *controller)
{
    QStringList out;
    for (const std::string &line : controller->journal())
        out << QString::fromStdString(line);
    return out;
}

// Journal lines of the device calls only.
QStringList deviceCalls(synthrtc::SyntheticRtcController *controller, const QStringList &names)
{
    QStringList out;
    for (const QString &line : journalOf(controller)) {
        // The added '(' makes this a match on the full call name: "setDevice" finds
        // "setDevice(cam-x)" but would not find a call whose name merely begins with setDevice.
        if (std::any_of(names.begin(), names.end(), [&](const QString &n) { return line.startsWith(n + '('); }))
            out << line;
    }
    return out;
}

// Ties an engine's lifetime to a scope. Tests declare it before the helper that uses the engine,
// so the helper is destroyed first. The handler is a member because the engine keeps its address;
// it is still alive while the destructor body releases the engine.
struct AgoraEngine
{
    AgoraEngine()
    {
        engine = createAgoraRtcEngine();
        agora::rtc::RtcEngineContext context;
        context.eventHandler = &handler;
        context.appId = "test-app";
        engine->initialize(context);
        controller = synthrtc::controllerOf(engine);
    }
    ~AgoraEngine() { engine->release(true); }
    agora::rtc::IRtcEngineEventHandler handler;
    agora::rtc::IRtcEngine *engine = nullptr;
    synthrtc::SyntheticRtcController *controller = nullptr;
};

} // namespace

class TestDeviceHelpers : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void trtcMicTestRestoresSpeaker_data();
    void trtcMicTestRestoresSpeaker();
    void trtcSelection();
    void agoraListsAndSelection();
    void agoraWithoutInterfaces();
};

void TestDeviceHelpers::cleanup()
{
    // Test locals are gone by now, so no helper still points at the instance. This also runs after
    // the Agora tests, which do not ask for the shared instance.
    destroyTRTCShareInstance();
}

void TestDeviceHelpers::trtcMicTestRestoresSpeaker_data()
{
    QTest::addColumn<int>("volumeAtStart"); // -1: no test started
    QTest::addColumn<QString>("restored");
    // A microphone test mutes the speaker and puts the volume back when it stops. A volume of 35
    // returns as 35, but a speaker already at 0 comes back at 60 instead of staying silent, and a
    // stop with nothing remembered sets 50.
    QTest::newRow("silent speaker restores 60") << 0 << "setCurrentSpeakerVolume(60)";
    QTest::newRow("speaker at 35 restores 35") << 35 << "setCurrentSpeakerVolume(35)";
    QTest::newRow("stop without a start restores 50") << -1 << "setCurrentSpeakerVolume(50)";
}

void TestDeviceHelpers::trtcMicTestRestoresSpeaker()
{
    QFETCH(int, volumeAtStart);
    QFETCH(QString, restored);
    ITRTCCloud *cloud = getTRTCShareInstance();
    synthrtc::SyntheticRtcController *controller = synthrtc::trtcController();
    QVERIFY(controller);
    TencentDeviceHelper helper(cloud);
    // Keeps the -1 marker away from the cast below, where it would wrap to 4294967295.
    if (volumeAtStart >= 0) {
        cloud->setCurrentSpeakerVolume(uint32_t(volumeAtStart));
        QCOMPARE(helper.startMicTest(300), 0);
        QCOMPARE(deviceCalls(controller, {"startMicDeviceTest"}), QStringList {"startMicDeviceTest(300)"});
        // Muting must be the last call of the start; the order of the earlier calls is left open.
        QVERIFY(journalOf(controller).endsWith(QStringLiteral("setCurrentSpeakerVolume(0)")));
    }
    controller->clearJournal();
    QCOMPARE(helper.stopMicTest(), 0);
    // Compares the whole journal, so the stop has to come before the volume is restored and no
    // other call may be made.
    QCOMPARE(journalOf(controller), QStringList({QStringLiteral("stopMicDeviceTest()"), restored}));
}

void TestDeviceHelpers::trtcSelection()
{
    ITRTCCloud *cloud = getTRTCShareInstance();
    synthrtc::SyntheticRtcController *controller = synthrtc::trtcController();
    // Added before the refresh, so the list holds it after the built-in camera: two entries, with
    // this one at index 1.
    controller->addDevice(DeviceKind::Camera, "cam-2", "Second Camera");
    TencentDeviceHelper helper(cloud);
    QCOMPARE(helper.refreshCameraDevices(), 0);
    QCOMPARE(helper.cameraDevices().size(), 2);
    const AVSDK::DeviceInfo second = helper.cameraDevices().at(1);
    QCOMPARE(second.id, QStringLiteral("cam-2"));
    QCOMPARE(second.id2, QStringLiteral("cam-2"));
    // This helper repeats the id in id2 and leaves id3 empty for cameras. The Agora helper fills
    // id3 for its audio devices.
    QVERIFY(second.id3.isEmpty());
    QCOMPARE(second.name, QStringLiteral("Second Camera"));

    QVERIFY(helper.setCameraDevice(QStringLiteral("cam-2"), QStringLiteral("Second Camera")));
    QCOMPARE(helper.currentCameraDevice(), qMakePair(QStringLiteral("cam-2"), QStringLiteral("Second Camera")));

    // From here on an empty journal means that the unknown id was turned down before any engine
    // call. The earlier choice, cam-2, stays current.
    controller->clearJournal();
    MessageCapture capture;
    QVERIFY(!helper.setCameraDevice(QStringLiteral("nope"), QStringLiteral("Ghost")));
    QVERIFY(journalOf(controller).isEmpty());
    QCOMPARE(helper.currentCameraDevice().first, QStringLiteral("cam-2"));
    QVERIFY(
        capture.hasMessage(QtCriticalMsg, QStringLiteral("<DeviceManager> Set video unknown device:[nope][Ghost]")));

    // Selecting from a list never refreshed: every id is unknown.
    QVERIFY(!helper.setMicDevice(QStringLiteral("synthetic-microphone-0"), QString()));
    // A refused selection leaves the current device unset when nothing had been chosen before.
    QVERIFY(helper.currentMicDevice().first.isEmpty());
}

void TestDeviceHelpers::agoraListsAndSelection()
{
    AgoraEngine agora;
    QVERIFY(agora.controller);
    // Gives the microphone list a second entry, so index 1 below is this device and the selection
    // is not just the built-in one.
    agora.controller->addDevice(DeviceKind::Microphone, "mic-2", "USB Microphone");
    AgoraDeviceHelper helper(agora.engine);
    QVERIFY(helper.isValid());
    QCOMPARE(helper.refreshAudioInputDevices(), 0);
    QCOMPARE(helper.refreshVideoDevices(), 0);
    QCOMPARE(helper.audioInputDevices().size(), 2);
    const AVSDK::DeviceInfo mic = helper.audioInputDevices().at(1);
    QCOMPARE(mic.id3, QStringLiteral("mic-2")); // audio devices repeat the id
    QVERIFY(helper.videoDevices().at(0).id3.isEmpty());

    agora.controller->clearJournal();
    QVERIFY(helper.setAudioInputDevice(QStringLiteral("mic-2"), QStringLiteral("USB Microphone")));

    MessageCapture capture;
    // Unlike the Tencent helper, this one still passes an unknown id on: it returns false and logs
    // the error, yet setDevice(cam-x) reaches the engine and cam-x becomes the current device.
    // Callers cannot take false to mean that nothing changed.
    QVERIFY(!helper.setVideoDevice(QStringLiteral("cam-x"), QStringLiteral("Ghost Cam")));
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("<DeviceManager> unknown device:[cam-x][Ghost Cam]")));
    QCOMPARE(helper.currentVideoDevice(), qMakePair(QStringLiteral("cam-x"), QStringLiteral("Ghost Cam")));
    // One comparison covers both selections since the journal was last cleared, in the order they
    // were made.
    QCOMPARE(deviceCalls(agora.controller, {"setRecordingDevice", "setDevice"}),
        QStringList({QStringLiteral("setRecordingDevice(mic-2)"), QStringLiteral("setDevice(cam-x)")}));

    agora.controller->clearJournal();
    QCOMPARE(helper.startAudioInputTest(200), 0);
    QCOMPARE(helper.stopAudioInputTest(), 0);
    // Only these two names are compared, so other calls made during the test would not fail it.
    QCOMPARE(deviceCalls(agora.controller, {"startRecordingDeviceTest", "stopRecordingDeviceTest"}),
        QStringList({QStringLiteral("startRecordingDeviceTest(200)"), QStringLiteral("stopRecordingDeviceTest()")}));
}

void TestDeviceHelpers::agoraWithoutInterfaces()
{
    AgoraEngine agora;
    // Withdrawn before the helper is built, because isValid() is checked straight after
    // construction.
    agora.controller->setInterfaceAvailable(agora::rtc::AGORA_IID_AUDIO_DEVICE_MANAGER, false);
    AgoraDeviceHelper helper(agora.engine);
    QVERIFY(!helper.isValid());
    MessageCapture capture;
    // With no audio interface the refresh returns -1 with a warning, not a critical message, and
    // the list stays empty.
    QCOMPARE(helper.refreshAudioOutputDevices(), -1);
    QVERIFY(capture.hasMessage(QtWarningMsg, QStringLiteral("<DeviceManager> enumerator is NULL.")));
    QVERIFY(helper.audioOutputDevices().isEmpty());
    QCOMPARE(helper.startAudioOutputTest(QStringLiteral("/tmp/x.wav")), -1);
    // The video side still works.
    QCOMPARE(helper.refreshVideoDevices(), 0);
    // The refresh just before is needed: selecting an id that is not in the list returns false.
    QVERIFY(helper.setVideoDevice(QStringLiteral("synthetic-camera-0"), QStringLiteral("Synthetic Camera")));
}

PELTO_QTEST_GUILESS_MAIN(TestDeviceHelpers)
#include "tst_devicehelpers.moc"
