// The Tencent-kind engine over the stand-in SDK: what each operation sends, the callbacks' threads,
// the slots' signals, logs and events, the report gates and the engine switch.
#include "core/BuiltinSettings.h"
#include "core/GlobalDataMgr.h"
#include "core/SignalQueueMgr.h"
#include "platform/rtc/synthetic/SyntheticRtc.h"
#include "rtc/AVSDK.h"
#include "rtc/IDeviceCallback.h"
#include "rtc/SDKEventsBus.h"
#include "rtc/SDKGroup.h"
#include "rtc/SDKProxy.h"
#include "rtc/SdkMemory.h"
#include "rtc/TencentSDK.h"
#include "rtc/VideoFrameHandOff.h"
#include "session/StudentCurrentUser.h"
#include "session/TeacherCurrentUser.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/FakeSdkEngine.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"

#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <QWidget>

#include <algorithm>

using pelto::test::ActionEventLogFiles;
using pelto::test::FakeSdkEngine;
using pelto::test::FakeSdkScript;
using pelto::test::MessageCapture;
using pelto::test::TestServices;
using synthrtc::DeviceKind;

namespace {

// Serves as the signature for joins and speed tests. The SDK's journal prints <userSig> in its
// place, and tests search the captured messages for this exact text to prove that it is not
// logged, so it has to stay distinctive enough not to turn up there by chance.
const QString kKey = QStringLiteral("trtc-user-signature-4711");
// The gate tests set the program's clock to this value plus seconds times 1000, so a row entry of
// 60 means one minute after this instant.
const qint64 kStartMs = 1700000000000;

// A tile: keeps what the frame observer hands over and, like the real one, leaves the observers when it goes.
class RecordingView : public QWidget
{
    Q_OBJECT
public:
    // Views are locals of a test function while the engine lives until cleanup(), so a view dies
    // first. Without this call the frame observers would still hold a pointer to it.
    ~RecordingView() override { VideoFrameHandOff::forgetViewEverywhere(this); }
    QList<QImage> images;
public slots:
    void setVideoImage(QImage image) { images.append(image); }
};

// Writes the device refreshes into a list owned by the test. The list is shared on purpose: a test
// can let other signals append to it too and then compare the order across both sources. The list
// must outlive this object.
class RecordingDeviceCallback : public IDeviceCallback
{
public:
    explicit RecordingDeviceCallback(QStringList *order)
        : m_order(order)
    { }
    // The device lists are ignored. Only the kind of refresh and the SDK kind are kept, so a
    // microphone refresh from the kind-5 engine becomes "microphones 5".
    void onAudioOutputDevicesChanged(int kind, const QVector<AVSDK::DeviceInfo> &) override { add("speakers", kind); }
    void onAudioInputDevicesChanged(int kind, const QVector<AVSDK::DeviceInfo> &) override { add("microphones", kind); }
    void onVideoDevicesChanged(int kind, const QVector<AVSDK::DeviceInfo> &) override { add("cameras", kind); }
    // The three switch notices add nothing, so they cannot disturb a comparison that is about list
    // refreshes.
    void onAudioInputDeviceSwitched() override { }
    void onAudioOutputDeviceSwitched() override { }
    void onVideoDeviceSwitched() override { }

private:
    void add(const char *what, int kind) { *m_order << QStringLiteral("%1 %2").arg(QLatin1String(what)).arg(kind); }
    QStringList *m_order;
};

// Changes the id of both the student and the teacher record, so the own id is the same whichever
// role is asked. The other fields are read first and written back unchanged.
void setOwnUserId(const QString &id)
{
    StudentUserInfo student = StudentCurrentUser::instance()->userInfo();
    student.id = id;
    StudentCurrentUser::instance()->setUserInfo(student);
    TeacherUserInfo teacher = TeacherCurrentUser::instance()->userInfo();
    teacher.id = id;
    TeacherCurrentUser::instance()->setUserInfo(teacher);
}

// Copies the SDK calls recorded so far, each as text such as "exitRoom()". With no controller, as
// after a release, the result is an empty list. Every call builds a new list, so iterators taken
// from one result do not belong to another.
QStringList journal()
{
    QStringList lines;
    if (synthrtc::SyntheticRtcController *controller = synthrtc::trtcController()) {
        for (const std::string &line : controller->journal())
            lines << QString::fromStdString(line);
    }
    return lines;
}

// Filters the journal by call name and keeps the journal's order, not the order of the names
// given. Comparing the whole result therefore checks the sequence and also that no call was sent
// twice.
QStringList callsNamed(const QStringList &names)
{
    QStringList lines;
    for (const QString &line : journal()) {
        // The name is the text before the first bracket and must match in full:
        // "muteRemoteAudio(7, false)" is found under "muteRemoteAudio" but not under "mute".
        if (names.contains(line.section(QLatin1Char('('), 0, 0)))
            lines << line;
    }
    return lines;
}

// Runs the slots waiting on the calling thread. Tests flush the controller first, because only a
// callback that the SDK thread has already delivered can have queued its slot here.
void processQueued()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

// Each test runs against a fresh proxy and script and two stopped clocks. The usual course is to
// trigger something through the controller, flush() so the SDK thread delivers its callbacks, and
// then let the GUI thread run the queued slots that emit the bus signals. Checks made between
// flush() and event processing show what happened on the SDK thread alone.
class TestTencentSdk : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void encoderRecord_data();
    void encoderRecord();
    void joinRoomRecord_data();
    void joinRoomRecord();
    void silentJoin();
    void roomEntryStartsOnSdkThread();
    void remoteCalls_data();
    void remoteCalls();
    void mixing();
    void releaseTwiceAndQueuedSlotAfterRelease();
    void statisticsFrameRateGate_data();
    void statisticsFrameRateGate();
    void statisticsCpuGate_data();
    void statisticsCpuGate();
    void speedTestBestResult();
    void speedTestWithoutSignature();
    void cameraBusyError();
    void deviceRemoval_data();
    void deviceRemoval();
    void networkQuality_data();
    void networkQuality();
    void remoteMembersAndVolumes();
    void leaveRoom();
    void groupSwitchReplaysSettings();

private:
    TencentSDK *engine() const;
    // A kind-5 engine made through the proxy, the way a class gets it.
    TencentSDK *switchToTencent();
    // Bus signals, each recorded with whether it ran on the GUI thread.
    void watchBus();

    // Shared with the factories of the fake engines. Its journal marks each entry with the engine
    // kind, as in "1:leaveClass()".
    std::shared_ptr<FakeSdkScript> m_script;
    // Lines in order of arrival. Many tests compare the complete list, so one unexpected signal
    // fails them, and a test with several stages clears it in between.
    QStringList m_busLog;
    // Once set it stays set until the next init(), so a single check at the end of a test covers
    // every signal noted before it.
    bool m_offGuiThread = false;
    // The bus is a singleton and this object receives for all tests, so connections would pile up
    // from test to test and note each signal several times if cleanup() did not cut them.
    QList<QMetaObject::Connection> m_connections;
};

void TestTencentSdk::initTestCase()
{
    // Qt can queue a signal to another thread only if its argument types are registered, so this
    // has to happen before any engine runs.
    AVSDK::registerSdkMetaTypes();
}

void TestTencentSdk::init()
{
    synthrtc::Defaults defaults;
    // This is the SDK's own clock, separate from the program's clock set further down. It moves
    // only when a test calls advance(), which is what makes frames and the end of the music arrive
    // at a chosen moment.
    defaults.clock = synthrtc::SyntheticClock::manual(0);
    // Statistics then come only from a test's own reportStatistics() call. Reports arriving by
    // themselves would add lines to the bus log and take part in the gates.
    defaults.periodicReports = false;
    // With no delays, flush() alone is enough to complete a join, a leave or a speed test, with no
    // need to advance the clock.
    defaults.timing.joinDelayMs = 0;
    defaults.timing.leaveDelayMs = 0;
    defaults.timing.remoteJoinDelayMs = 0;
    defaults.timing.speedTestStepMs = 0;
    synthrtc::setDefaults(defaults);
    setOwnUserId(QStringLiteral("1001"));
    // Removes the signature that speedTestBestResult() stores and cleanup() leaves in place.
    // speedTestWithoutSignature() depends on finding none.
    GlobalDataMgr::instance()->setSdkParam(QString());
    SdkMemory::reset();
    // The old proxy goes before the factories are cleared and filled again, so this test's group
    // starts with the new ones.
    TestServices::reset<SDKProxy>();
    AVSDK::SDKGroup::clearEngineFactories();
    m_script = std::make_shared<FakeSdkScript>();
    FakeSdkEngine::registerFactories(m_script);
    // The report gates read the program's clock, which stands still from here until a test moves it.
    TestServices::clock().set(kStartMs);
    // Kind 5 has to yield a real TencentSDK, since engine() casts to that type. The other side of
    // a switch, kind 1, is a fake that writes to m_script.
    TencentSDK::registerEngineFactory();
    AVSDK::init(QStringLiteral("{}"));
    m_busLog.clear();
    m_offGuiThread = false;
}

// Undoes init() in an order that matters: listeners first, then the engine. Tearing down a joined
// engine can still emit signals, and these must not reach a log or a callback that belongs to the
// finished test.
void TestTencentSdk::cleanup()
{
    for (const QMetaObject::Connection &c : m_connections)
        QObject::disconnect(c);
    m_connections.clear();
    // The registered callback was a local of the test function, so the bus must drop its pointer
    // before the engine is torn down.
    SDKEventsBus::instance()->setDeviceCallback(nullptr);
    TestServices::reset<SDKProxy>();
    AVSDK::SDKGroup::clearEngineFactories();
    // A released engine is deleted later rather than at once. Sending this event type explicitly
    // removes it now instead of during the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    setOwnUserId(QString());
    synthrtc::setDefaults(synthrtc::Defaults());
    TestServices::clock().followSystem();
}

TencentSDK *TestTencentSdk::engine() const
{
    // The cast gives null when the current engine is a fake of another kind, so tests verify the
    // pointer before using it.
    return dynamic_cast<TencentSDK *>(SDKProxy::instance()->group()->engine());
}

// Returns null if the switch is refused. Otherwise the engine is handed over idle and with an
// empty journal, so a test can compare the whole journal with just the calls it caused.
TencentSDK *TestTencentSdk::switchToTencent()
{
    if (!SDKProxy::instance()->switchSDK(5))
        return nullptr;
    TencentSDK *sdk = engine();
    if (sdk != nullptr && synthrtc::trtcController() != nullptr) {
        // The order matters: deliver the start-up callbacks, run their slots, then clear. If the
        // journal were cleared first, calls made by late callbacks would show up among those of
        // the test.
        synthrtc::trtcController()->flush();
        processQueued();
        synthrtc::trtcController()->clearJournal();
    }
    return sdk;
}

// Call it once per test, since a second call would note every signal twice, and call it after any
// set-up whose signals should not count. cameraBusyError(), for instance, joins first and watches
// afterwards.
void TestTencentSdk::watchBus()
{
    SDKEventsBus *bus = SDKEventsBus::instance();
    // Each connection below holds its own copy of this lambda. The thread flag is only ever
    // raised, so a later signal on the right thread cannot hide an earlier one on the wrong
    // thread.
    auto note = [this](const QString &line) {
        m_offGuiThread = m_offGuiThread || QThread::currentThread() != qApp->thread();
        m_busLog << line;
    };
    // Queued to this object when emitted elsewhere, so the thread check sees where listeners run.
    m_connections << connect(bus, &SDKEventsBus::signal_onSelfJoined, this,
        [note](const QString &cid, const QString &uid) { note(QStringLiteral("joined %1 %2").arg(cid, uid)); });
    m_connections << connect(bus, &SDKEventsBus::signal_onSelfLeaved, this, [note] { note(QStringLiteral("left")); });
    m_connections << connect(bus, &SDKEventsBus::signal_onUserJoined, this,
        [note](const QString &uid) { note(QStringLiteral("user joined %1").arg(uid)); });
    m_connections << connect(bus, &SDKEventsBus::signal_onUserLeaved, this,
        [note](const QString &uid) { note(QStringLiteral("user left %1").arg(uid)); });
    // A bool is written as 1 or 0, so "video muted 42 0" means that member 42 is not muted.
    m_connections << connect(bus, &SDKEventsBus::signal_UserMuteVideo, this,
        [note](const QString &uid, bool muted) { note(QStringLiteral("video muted %1 %2").arg(uid).arg(muted)); });
    m_connections << connect(bus, &SDKEventsBus::signal_onUserVolume, this,
        [note](const QString &uid, int vol) { note(QStringLiteral("volume %1 %2").arg(uid).arg(vol)); });
    m_connections << connect(bus, &SDKEventsBus::signal_currentAudioVolum, this,
        [note](int vol) { note(QStringLiteral("total volume %1").arg(vol)); });
    m_connections << connect(
        bus, &SDKEventsBus::signal_onNetworkQuality, this, [note](const QString &uid, int tx, int rx) {
            note(QStringLiteral("quality %1 %2 %3").arg(uid).arg(tx).arg(rx));
        });
    // The flag says the network is not bad, so "network 1" is the good state.
    m_connections << connect(bus, &SDKEventsBus::signal_onNetworkStateChanged, this,
        [note](bool notBad) { note(QStringLiteral("network %1").arg(notBad)); });
    m_connections << connect(
        bus, &SDKEventsBus::signal_onNetworkResume, this, [note] { note(QStringLiteral("resume")); });
    m_connections << connect(bus, &SDKEventsBus::signal_onVideoBitrate, this,
        [note](int bitrate) { note(QStringLiteral("bitrate %1").arg(bitrate)); });
    m_connections << connect(bus, &SDKEventsBus::signal_onLastmailQuality, this,
        [note](int quality) { note(QStringLiteral("lastmile %1").arg(quality)); });
    m_connections << connect(
        bus, &SDKEventsBus::signal_onCamerUsedBusy, this, [note] { note(QStringLiteral("camera busy")); });
    // The detail stands in brackets so that an empty one stays visible, as in "error 5 -1316 []".
    m_connections << connect(
        bus, &SDKEventsBus::signal_onError, this, [note](int kind, int code, const QString &detail) {
            note(QStringLiteral("error %1 %2 [%3]").arg(kind).arg(code).arg(detail));
        });
    // Both the device id and the detail are bracketed. statisticsFrameRateGate() cuts the frame
    // rate out of the last bracket, so a change of this format has to be made there as well.
    m_connections << connect(bus, &SDKEventsBus::signal_onDeviceError, this,
        [note](int kind, const QString &id, int type, int code, const QString &detail) {
            note(QStringLiteral("device error %1 [%2] %3 %4 [%5]").arg(kind).arg(id).arg(type).arg(code).arg(detail));
        });
}

void TestTencentSdk::encoderRecord_data()
{
    QTest::addColumn<int>("fps");
    QTest::addColumn<QString>("sent");
    // A rate under 15 goes out as 15 and a higher one is kept. An unset rate, given as -1, takes
    // the same path as 10 and also ends at 15.
    QTest::newRow("fps 10 is raised to 15") << 10 << "setVideoEncoderParam(56, 0, 15, 550, 0, false)";
    QTest::newRow("fps 25 is kept") << 25 << "setVideoEncoderParam(56, 0, 25, 550, 0, false)";
    QTest::newRow("no fps set") << -1 << "setVideoEncoderParam(56, 0, 15, 550, 0, false)";
}

void TestTencentSdk::encoderRecord()
{
    QFETCH(int, fps);
    QFETCH(QString, sent);
    TencentSDK *sdk = switchToTencent();
    QVERIFY(sdk);
    AVSDK::VideoProfile profile;
    // Size and bitrate are set to values that appear in none of the expected records. The test
    // thereby pins that only the frame rate of the profile influences what is sent.
    profile.width = 1280;
    profile.height = 720;
    profile.bitrate = 2000;
    profile.fps = fps;
    QCOMPARE(sdk->setVideoProfile(profile), 0);
    QCOMPARE(callsNamed({"setVideoEncoderParam"}), QStringList {sent});
}

void TestTencentSdk::joinRoomRecord_data()
{
    QTest::addColumn<QString>("classId");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("room");
    QTest::addColumn<QString>("critical");
    QTest::newRow("a number") << "123456" << 0 << "123456" << QString();
    // A room is an unsigned 32-bit number, so 4294967295 is the last one accepted. One more is
    // refused instead of wrapping round to 0, and "-5" is refused instead of turning into a large
    // positive room.
    QTest::newRow("the highest room") << "4294967295" << 0 << "4294967295" << QString();
    QTest::newRow("empty") << "" << -1 << QString() << "Channel id is empty.";
    QTest::newRow("not a number") << "abc" << -1 << QString() << "Channel id is not a room number: abc";
    QTest::newRow("above 32 bits") << "4294967296" << -1 << QString() << "Channel id is not a room number: 4294967296";
    QTest::newRow("signed") << "-5" << -1 << QString() << "Channel id is not a room number: -5";
}

void TestTencentSdk::joinRoomRecord()
{
    QFETCH(QString, classId);
    QFETCH(int, result);
    QFETCH(QString, room);
    QFETCH(QString, critical);
    TencentSDK *sdk = switchToTencent();
    QVERIFY(sdk);
    // Both recorders must exist before the join, because the action and the message are written
    // during the call.
    ActionEventLogFiles logs;
    MessageCapture capture;
    RecordingView view;
    QCOMPARE(sdk->joinClass(classId, 1001, &view, kKey), result);
    // The attempt is logged with the id as given, for refused ids as well, so this check stands
    // before the split into success and failure.
    QCOMPARE(logs.actions(QStringLiteral("rtc_joinchannel")),
        QStringList {QStringLiteral("normal|{channelId:%1}").arg(classId)});
    QVERIFY(capture.contains(
        QStringLiteral("Join class cid: %1, uid: 1001, sdkID: %2").arg(classId).arg(tencentImAppId())));
    QVERIFY(!capture.contains(kKey));
    if (result != 0) {
        QVERIFY(capture.hasMessage(QtCriticalMsg, critical));
        // A bad id is refused before anything reaches the SDK, not even the calls that prepare
        // local audio and video.
        QCOMPARE(journal(), QStringList());
        QVERIFY(!sdk->isJoined());
        return;
    }
    QCOMPARE(callsNamed({"enterRoom"}),
        QStringList {QStringLiteral("enterRoom(%1, 1001, <userSig>, %2, 20, 0)").arg(tencentImAppId()).arg(room)});
    // The test has neither flushed nor processed events up to here, so the joined state, channel
    // and user id must be in place without waiting for that.
    QVERIFY(sdk->isJoined());
    QCOMPARE(sdk->channelId(), classId);
    QCOMPARE(sdk->userId(), 1001);
}

// Passing no view makes the join silent: local audio and video are switched off before the room is
// entered, so nothing is sent even for a moment after entry.
void TestTencentSdk::silentJoin()
{
    TencentSDK *sdk = switchToTencent();
    QVERIFY(sdk);
    QCOMPARE(sdk->joinClass(QStringLiteral("88"), 1001, nullptr, kKey), 0);
    // Only the first four calls are compared, because the SDK thread may already be adding further
    // ones after the room entry.
    QCOMPARE(journal().mid(0, 4),
        QStringList({"stopLocalAudio()", "muteLocalVideo(true)", "stopLocalPreview()",
            QStringLiteral("enterRoom(%1, 1001, <userSig>, 88, 20, 0)").arg(tencentImAppId())}));
    // The interface's contract for both engines: a join counts as sending.
    QVERIFY(sdk->isLocalVideoEnabled());
    QVERIFY(sdk->isLocalAudioEnabled());
    synthrtc::trtcController()->clearJournal();
    synthrtc::trtcController()->flush();
    // These are the calls that a join with a view makes on room entry, as
    // roomEntryStartsOnSdkThread() shows. A silent join must not make them.
    QCOMPARE(callsNamed({"startLocalPreview", "startLocalAudio", "enableAudioVolumeEvaluation"}), QStringList());
}

void TestTencentSdk::roomEntryStartsOnSdkThread()
{
    TencentSDK *sdk = switchToTencent();
    QVERIFY(sdk);
    watchBus();
    ActionEventLogFiles logs;
    MessageCapture capture;
    RecordingView view;
    // The view is set up before the join so that the frame observer knows its tile when the camera
    // starts. The calls this causes are dropped from the journal right after.
    SDKProxy::instance()->setupLocalVideo(1001, &view);
    synthrtc::trtcController()->clearJournal();
    QCOMPARE(sdk->joinClass(QStringLiteral("123456"), 1001, &view, kKey), 0);
    // Delivered but not one queued slot run: whatever the SDK saw came from its own thread. The entry
    // may have run before this line, so the calls are read after the room entry rather than cleared.
    synthrtc::trtcController()->flush();
    // One copy is kept because the search and the index below must refer to the same list.
    const QStringList calls = journal();
    const auto entry = std::find_if(
        calls.cbegin(), calls.cend(), [](const QString &call) { return call.startsWith(QLatin1String("enterRoom(")); });
    QVERIFY(entry != calls.cend());
    const int entered = int(entry - calls.cbegin());
    // Everything after the room entry is compared, so an extra call fails too. The preview gets no
    // view of its own, since the picture reaches the tile as images, which the end of this test
    // checks.
    QCOMPARE(calls.mid(entered + 1),
        QStringList({"startLocalPreview(null)", "enableAudioVolumeEvaluation(200)", "startLocalAudio()"}));
    // Capture and volume reports are already running while the bus is still silent: the signals
    // wait for the GUI thread, the start of the media does not.
    QVERIFY(m_busLog.isEmpty());
    // The three come from separate callbacks of the SDK thread, so they may arrive one by one.
    QTRY_COMPARE(m_busLog, QStringList({"joined 123456 1001", "network 1", "resume"}));
    QVERIFY(!m_offGuiThread);
    QVERIFY(capture.contains(QStringLiteral("TencentSDK::onJoinChannelSuccess cid:123456, uid:1001")));
    QCOMPARE(logs.actions(QStringLiteral("rtc_joinchannel_success")), QStringList {"normal|{channelId:123456}"});
    QVERIFY(logs.eventBodies().contains(
        QStringLiteral(R"("event_id":236,"event_name":"tencent_rtc_join_success","attribute":{"room":"123456"})")));
    // The camera runs: the tile gets the stand-in's picture.
    synthrtc::trtcController()->advance(200);
    // The images arrive through the GUI thread's event loop, so the check has to keep processing
    // events until one is there.
    QTRY_VERIFY(!view.images.isEmpty());
    QVERIFY(!view.images.first().isNull());
}

void TestTencentSdk::remoteCalls_data()
{
    QTest::addColumn<bool>("video");
    QTest::addColumn<bool>("enable");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("line");
    // Audio goes through a mute call, so the flag is inverted: enabling sends false. Video has two
    // separate calls, one to start and one to stop the view.
    QTest::newRow("audio on") << false << true << "muteRemoteAudio(7, false)"
                              << "Enable remote audio uid: 7, enable: 1";
    QTest::newRow("audio off") << false << false << "muteRemoteAudio(7, true)"
                               << "Enable remote audio uid: 7, enable: 0";
    QTest::newRow("video on") << true << true << "startRemoteView(7, null)"
                              << "Enable remote video uid: 7, enable: 1";
    QTest::newRow("video off") << true << false << "stopRemoteView(7)"
                               << "Enable remote video uid: 7, enable: 0";
}

void TestTencentSdk::remoteCalls()
{
    QFETCH(bool, video);
    QFETCH(bool, enable);
    QFETCH(QString, sent);
    QFETCH(QString, line);
    TencentSDK *sdk = switchToTencent();
    QVERIFY(sdk);
    MessageCapture capture;
    QCOMPARE(video ? sdk->enableRemoteVideo(7, enable) : sdk->enableRemoteAudio(7, enable), 0);
    // The full journal is compared, which shows that each operation sends exactly one call.
    QCOMPARE(journal(), QStringList {sent});
    QVERIFY(capture.hasMessage(QtInfoMsg, line));
}

void TestTencentSdk::mixing()
{
    TencentSDK *sdk = switchToTencent();
    QVERIFY(sdk);
    QSignalSpy finished(SDKEventsBus::instance(), &SDKEventsBus::signal_onBGMPlayFinished);
    MessageCapture capture;
    // The length is set before the start, so the duration reads 1000 and advancing the clock by
    // 1000 reaches exactly the end.
    synthrtc::trtcController()->setMixingLengthMs(1000);
    QCOMPARE(sdk->startAudioMixing(QStringLiteral("/m/a.mp3"), true), 0);
    QVERIFY(sdk->isAudioMixing());
    QCOMPARE(sdk->getAudioMixingCurrentPosition(), 0);
    QCOMPARE(sdk->getAudioMixingDuration(), 1000);

    // Stopping is tied to the file that was started. Another path is refused with -1, nothing is
    // sent to the SDK and the music counts as still playing.
    QCOMPARE(sdk->stopAudioMixing(QStringLiteral("/m/b.mp3")), -1);
    QVERIFY(capture.hasMessage(QtCriticalMsg, "Stop different audio file, file1: /m/a.mp3, file2: /m/b.mp3"));
    QVERIFY(sdk->isAudioMixing());
    QCOMPARE(callsNamed({"stopBGM", "setBGMPosition"}), QStringList());

    // The end of the music tells the boards but leaves the flag to the stop operations.
    synthrtc::trtcController()->advance(1000);
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(capture.hasMessage(QtInfoMsg, "Audio mixing stopped."));
    QVERIFY(sdk->isAudioMixing());

    // Even after the music has run out, the matching stop still sends both calls. Only this clears
    // the flag that the end of the music left set.
    QCOMPARE(sdk->stopAudioMixing(QStringLiteral("/m/a.mp3")), 0);
    QCOMPARE(callsNamed({"stopBGM", "setBGMPosition"}), QStringList({"stopBGM()", "setBGMPosition(0)"}));
    QVERIFY(!sdk->isAudioMixing());
}

void TestTencentSdk::releaseTwiceAndQueuedSlotAfterRelease()
{
    // Alone, not through the group, so that this test may release it itself.
    QPointer<TencentSDK> sdk = new TencentSDK;
    QCOMPARE(sdk->init(QStringLiteral("{}")), 0);
    QStringList order;
    RecordingDeviceCallback devices(&order);
    SDKEventsBus::instance()->setDeviceCallback(&devices);
    // A device change queues its refresh; the release comes before the slot runs.
    synthrtc::trtcController()->addDevice(DeviceKind::Microphone, "mic-9", "Late Microphone");
    // The callback has to be delivered while the SDK still exists. That leaves the refresh slot
    // queued when release() runs, which is the case under test.
    synthrtc::trtcController()->flush();
    QCOMPARE(sdk->release(false), 0);
    QCOMPARE(synthrtc::trtcController(), nullptr);
    // The second release finds nothing left to release and reports -1. The object must still exist
    // at this point, because its deletion is deferred and a queued slot is still waiting for it.
    QCOMPARE(sdk->release(false), -1);
    QVERIFY(sdk);
    // The first pass runs the queued refresh on an engine that is released but not yet deleted,
    // and it must not reach the device callback. The second asks for the deferred deletion, after
    // which the QPointer reads null.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!sdk);
    QCOMPARE(order, QStringList());
}

void TestTencentSdk::statisticsFrameRateGate_data()
{
    QTest::addColumn<QList<int>>("secondsAndRates"); // pairs: seconds after the start, sent frame rate
    QTest::addColumn<QStringList>("reports");
    // With no earlier report to wait for, a low rate is raised at once.
    QTest::newRow("first report below 10 fps") << QList<int> {0, 5} << QStringList {"0s 5"};
    // The good rate at 0 s starts the minute, so 1 s and 59 s stay quiet and 60 s is raised. That
    // restarts the minute: 61 s and 119 s are within it, and 120 s is a full 60 s later.
    QTest::newRow("first at 15 fps, then a minute below 10")
        << QList<int> {0, 15, 1, 5, 59, 5, 60, 5, 61, 5, 119, 4, 120, 3} << QStringList({"60s 5", "120s 3"});
    // The 12 fps at 50 s moves the start of the minute. The low rates at 60 s and 109 s come 10
    // and 59 seconds after it, and only 110 s completes the minute.
    QTest::newRow("a good rate restarts the minute")
        << QList<int> {0, 15, 50, 12, 60, 5, 109, 5, 110, 5} << QStringList {"110s 5"};
    // The limit itself counts as good, so only rates below 10 can be raised.
    QTest::newRow("10 fps is good enough") << QList<int> {0, 10, 30, 10, 90, 10} << QStringList();
}

void TestTencentSdk::statisticsFrameRateGate()
{
    QFETCH(QList<int>, secondsAndRates);
    QFETCH(QStringList, reports);
    QVERIFY(switchToTencent());
    watchBus();
    QStringList raised;
    for (int i = 0; i + 1 < secondsAndRates.size(); i += 2) {
        // The gate reads this clock when it handles a report. Each report is therefore flushed and
        // processed before the next turn moves the time, or it would be judged at the wrong
        // second.
        TestServices::clock().set(kStartMs + secondsAndRates.at(i) * 1000);
        synthrtc::StatsReport report;
        report.sentFrameRate = secondsAndRates.at(i + 1);
        report.sentBitrateKbps = 300;
        synthrtc::trtcController()->reportStatistics(report);
        synthrtc::trtcController()->flush();
        processQueued();
        for (const QString &line : qAsConst(m_busLog)) {
            // Other signals caused by a report are passed over. The rate is the text after the
            // first colon without the closing bracket, so a line ending in ":5]" gives "5", noted
            // with its second as "60s 5".
            if (line.startsWith(QLatin1String("device error")))
                raised << QStringLiteral("%1s %2")
                              .arg(secondsAndRates.at(i))
                              .arg(line.section(QLatin1Char(':'), 1).chopped(1));
        }
        // Without this, a line raised by one report would be counted again for every later one.
        m_busLog.clear();
    }
    QCOMPARE(raised, reports);
}

void TestTencentSdk::statisticsCpuGate_data()
{
    QTest::addColumn<QList<int>>("secondsAndCpu");
    QTest::addColumn<QList<uint>>("alarms");
    QTest::newRow("89 raises nothing") << QList<int> {0, 89} << QList<uint>();
    // Here the limit is included: 90 raises the alarm and 89 does not.
    QTest::newRow("90 raises the alarm") << QList<int> {0, 90} << QList<uint> {90};
    // The check at 0 s raises 95 and closes the gate for a minute. The 99 and 97 are not looked
    // at, although both are above the limit, and 60 s is the next check.
    QTest::newRow("nothing checked for a minute")
        << QList<int> {0, 95, 30, 99, 59, 97, 60, 91} << QList<uint>({95, 91});
    // Unlike the frame rate gate, any check starts the minute, not just an alarm or a good value.
    // The 20 at 0 s therefore hides the 99 at 30 s.
    QTest::newRow("a low first report also closes the minute")
        << QList<int> {0, 20, 30, 99, 60, 92} << QList<uint> {92};
}

void TestTencentSdk::statisticsCpuGate()
{
    QFETCH(QList<int>, secondsAndCpu);
    QFETCH(QList<uint>, alarms);
    QVERIFY(switchToTencent());
    QList<uint> raised;
    connect(SignalQueueMgr::instance(), &SignalQueueMgr::signal_onCpuResourceAlarm, this,
        [&raised](uint value) { raised << value; });
    for (int i = 0; i + 1 < secondsAndCpu.size(); i += 2) {
        TestServices::clock().set(kStartMs + secondsAndCpu.at(i) * 1000);
        synthrtc::StatsReport report;
        report.totalCpuPercent = secondsAndCpu.at(i + 1);
        // A rate above the limit of the frame rate gate keeps that gate out of this test.
        report.sentFrameRate = 15;
        synthrtc::trtcController()->reportStatistics(report);
        synthrtc::trtcController()->flush();
        processQueued();
    }
    processQueued();
    // The lambda writes to a local list while its context object lives on. It is disconnected
    // before the comparison, because a failing QCOMPARE returns from the function at once.
    disconnect(SignalQueueMgr::instance(), &SignalQueueMgr::signal_onCpuResourceAlarm, this, nullptr);
    QCOMPARE(raised, alarms);
}

void TestTencentSdk::speedTestBestResult()
{
    TencentSDK *sdk = switchToTencent();
    QVERIFY(sdk);
    watchBus();
    MessageCapture capture;
    // A speed test takes no signature as an argument; it uses the one stored here.
    GlobalDataMgr::instance()->setSdkParam(kKey);
    synthrtc::trtcController()->setSpeedTestSequence({3, 1, 2});
    QCOMPARE(sdk->testNetworkSpeed(), 0);
    QCOMPARE(callsNamed({"startSpeedTest"}),
        QStringList {QStringLiteral("startSpeedTest(%1, 1001, <userSig>)").arg(tencentImAppId())});
    synthrtc::trtcController()->flush();
    // Lower values are better: of 3, 1 and 2 the bus gets the best, 1. The message below reports
    // the last single result instead, which is 2.
    QTRY_COMPARE(m_busLog, QStringList {"lastmile 1"});
    QVERIFY(capture.hasMessage(QtInfoMsg, "Tencent last mile network test, totalCount:3, finishedCount:3, quality:2."));

    // A second test reports its own result, not the first one's best.
    m_busLog.clear();
    synthrtc::trtcController()->setSpeedTestSequence({4, 3});
    QCOMPARE(sdk->testNetworkSpeed(), 0);
    synthrtc::trtcController()->flush();
    // The best of 4 and 3 is 3. If the first test's best were carried over, this would still be 1.
    QTRY_COMPARE(m_busLog, QStringList {"lastmile 3"});
    QVERIFY(!m_offGuiThread);
    QVERIFY(!capture.contains(kKey));
}

void TestTencentSdk::speedTestWithoutSignature()
{
    TencentSDK *sdk = switchToTencent();
    QVERIFY(sdk);
    watchBus();
    MessageCapture capture;
    // The call returns 0 even without a signature. The caller learns of the failure from the -1 on
    // the bus, emitted during the call, so the test needs no waiting.
    QCOMPARE(sdk->testNetworkSpeed(), 0);
    QVERIFY(capture.hasMessage(QtCriticalMsg, "Current signal key is null."));
    QCOMPARE(m_busLog, QStringList {"lastmile -1"});
    QCOMPARE(callsNamed({"startSpeedTest"}), QStringList());
}

void TestTencentSdk::cameraBusyError()
{
    TencentSDK *sdk = switchToTencent();
    QVERIFY(sdk);
    // The join is completed before the bus is watched, so its signals stay out of the comparison.
    // The room it enters is the one expected in the event record.
    QCOMPARE(sdk->joinClass(QStringLiteral("555"), 1001, nullptr, kKey), 0);
    synthrtc::trtcController()->flush();
    processQueued();
    watchBus();
    ActionEventLogFiles logs;
    MessageCapture capture;
    synthrtc::trtcController()->makeCameraBusy();
    synthrtc::trtcController()->flush();
    // One SDK error produces two signals, the specific one first and then the general one with the
    // engine kind and the code.
    QTRY_COMPARE(m_busLog, QStringList({"camera busy", "error 5 -1316 []"}));
    QVERIFY(capture.hasMessage(
        QtCriticalMsg, "Tencent sdk error callback, error code:[-1316], error Message:[camera occupied]"));
    QCOMPARE(logs.actions(QStringLiteral("rtc_occur_error")), QStringList {"error|{code:-1316}"});
    QCOMPARE(logs.eventBodies(),
        QStringList {
            R"("event_id":271,"event_name":"tencent_rtc_error","attribute":{"room":"555","error_code":-1316})"});
}

void TestTencentSdk::deviceRemoval_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("expected");
    // Losing a microphone or a speaker refreshes all three lists, microphones first, while losing
    // a camera refreshes only the cameras. In each case the device error comes before the
    // refreshes.
    QTest::newRow("microphone") << int(DeviceKind::Microphone)
                                << QStringList({"device error 5 [dev-x] 2 10001 []", "microphones 5", "speakers 5",
                                       "cameras 5"});
    QTest::newRow("speaker") << int(DeviceKind::Speaker)
                             << QStringList(
                                    {"device error 5 [dev-x] 1 10001 []", "microphones 5", "speakers 5", "cameras 5"});
    QTest::newRow("camera") << int(DeviceKind::Camera)
                            << QStringList({"device error 5 [dev-x] 3 10001 []", "cameras 5"});
}

void TestTencentSdk::deviceRemoval()
{
    QFETCH(int, kind);
    QFETCH(QStringList, expected);
    QVERIFY(switchToTencent());
    // Adding the device queues a refresh of its own. It is processed before the recorder is
    // installed, so that only the removal is recorded.
    synthrtc::trtcController()->addDevice(DeviceKind(kind), "dev-x", "Device X");
    synthrtc::trtcController()->flush();
    processQueued();
    QStringList order;
    RecordingDeviceCallback devices(&order);
    SDKEventsBus::instance()->setDeviceCallback(&devices);
    // Writes to the same list as the device callback, which is what makes the order of error and
    // refreshes comparable.
    connect(SDKEventsBus::instance(), &SDKEventsBus::signal_onDeviceError, this,
        [&order](int sdk, const QString &id, int type, int code, const QString &detail) {
            order << QStringLiteral("device error %1 [%2] %3 %4 [%5]").arg(sdk).arg(id).arg(type).arg(code).arg(detail);
        });
    synthrtc::trtcController()->removeDevice(DeviceKind(kind), "dev-x");
    synthrtc::trtcController()->flush();
    // Waits until the expected number of entries is there, then processes events once more so that
    // a surplus entry would also be caught.
    QTRY_COMPARE(order.size(), expected.size());
    processQueued();
    disconnect(SDKEventsBus::instance(), &SDKEventsBus::signal_onDeviceError, this, nullptr);
    QCOMPARE(order, expected);
}

void TestTencentSdk::networkQuality_data()
{
    QTest::addColumn<QList<uint>>("remotes");
    QTest::addColumn<QStringList>("expected");
    // Of the remote members only the first is passed on, so 7 appears and 9 does not. The local
    // report carries uid 0 and is published under the own id. No class is joined here, so that id
    // is the one set in init().
    QTest::newRow("two remote members") << QList<uint> {7, 9} << QStringList({"quality 1001 2 2", "quality 7 3 3"});
    QTest::newRow("no remote member") << QList<uint>() << QStringList {"quality 1001 2 2"};
}

void TestTencentSdk::networkQuality()
{
    QFETCH(QList<uint>, remotes);
    QFETCH(QStringList, expected);
    QVERIFY(switchToTencent());
    watchBus();
    std::vector<synthrtc::QualityReport> list;
    for (uint uid : remotes)
        list.push_back({uid, 3, 3});
    synthrtc::trtcController()->reportNetworkQuality({0, 2, 2}, list);
    synthrtc::trtcController()->flush();
    QTRY_COMPARE(m_busLog.size(), expected.size());
    processQueued();
    QCOMPARE(m_busLog, expected);
}

void TestTencentSdk::remoteMembersAndVolumes()
{
    TencentSDK *sdk = switchToTencent();
    QVERIFY(sdk);
    RecordingView tile;
    // The tile is registered before the member exists, so the observer is ready when the SDK
    // thread starts the remote view.
    SDKProxy::instance()->setupRemoteVideo(42, &tile);
    QCOMPARE(sdk->joinClass(QStringLiteral("777"), 1001, nullptr, kKey), 0);
    synthrtc::trtcController()->flush();
    processQueued();
    watchBus();
    ActionEventLogFiles logs;
    synthrtc::RemoteUser member;
    member.uid = 42;
    synthrtc::trtcController()->addRemoteUser(member);
    synthrtc::trtcController()->flush();
    // The remote view was started on the SDK thread, with our observer registered first.
    QCOMPARE(callsNamed({"setRemoteVideoRenderCallback", "startRemoteView"}),
        QStringList({"setRemoteVideoRenderCallback(42, 1, 1, callback)", "startRemoteView(42, null)"}));
    QTRY_VERIFY(m_busLog.contains(QStringLiteral("video muted 42 0")));
    // Checked without waiting: the join has to be announced before the video state that the line
    // above waited for.
    QVERIFY(m_busLog.contains(QStringLiteral("user joined 42")));
    synthrtc::trtcController()->advance(200);
    QTRY_VERIFY(!tile.images.isEmpty());

    // Volumes are scaled from 0..255 to 0..100, so 255 becomes 100 and 51 becomes 51 * 100 / 255 =
    // 20. The entry with uid 0 is the local user and is reported as 1001.
    synthrtc::trtcController()->reportVolumes({{0, 255}, {42, 51}}, 255);
    synthrtc::trtcController()->flush();
    QTRY_VERIFY(m_busLog.contains(QStringLiteral("total volume 100")));
    QTRY_VERIFY(m_busLog.contains(QStringLiteral("volume 1001 100")));
    QTRY_VERIFY(m_busLog.contains(QStringLiteral("volume 42 20")));

    synthrtc::trtcController()->clearJournal();
    synthrtc::trtcController()->removeRemoteUser(42, 1);
    synthrtc::trtcController()->flush();
    QTRY_VERIFY(m_busLog.contains(QStringLiteral("user left 42")));
    QCOMPARE(logs.actions(QStringLiteral("rtc_member_offline")), QStringList {"error|{uid:42, code:1}"});
    QVERIFY(!m_offGuiThread);
}

void TestTencentSdk::leaveRoom()
{
    TencentSDK *sdk = switchToTencent();
    QVERIFY(sdk);
    QCOMPARE(sdk->joinClass(QStringLiteral("123456"), 1001, nullptr, kKey), 0);
    synthrtc::trtcController()->flush();
    processQueued();
    watchBus();
    ActionEventLogFiles logs;
    synthrtc::trtcController()->clearJournal();
    QCOMPARE(sdk->leaveClass(), 0);
    // Local video, volume reports and audio are stopped before the room is left.
    QCOMPARE(journal(),
        QStringList({"stopLocalPreview()", "enableAudioVolumeEvaluation(0)", "stopLocalAudio()", "exitRoom()"}));
    // The joined state ends with the call itself, while the channel id stays until the queued slot
    // has run. The log line and the event written on leaving name the room, so the id must not be
    // cleared earlier.
    QVERIFY(!sdk->isJoined());
    synthrtc::trtcController()->flush();
    QVERIFY(m_busLog.isEmpty());
    QCOMPARE(sdk->channelId(), QStringLiteral("123456"));
    QTRY_COMPARE(m_busLog, QStringList {"left"});
    QVERIFY(!m_offGuiThread);
    QCOMPARE(logs.actions(QStringLiteral("rtc_exitchannel")), QStringList {"normal|{channelId:123456}"});
    QCOMPARE(logs.eventBodies(),
        QStringList {R"("event_id":239,"event_name":"tencent_exit","attribute":{"room":"123456"})"});
    QCOMPARE(sdk->channelId(), QString());
    QCOMPARE(sdk->userId(), 0);
}

void TestTencentSdk::groupSwitchReplaysSettings()
{
    SDKProxy *proxy = SDKProxy::instance();
    AVSDK::VideoProfile profile;
    // The setting is made while the kind-1 fake is current and must be handed on: 10 fps arrives
    // at the Tencent engine as 15.
    profile.fps = 10;
    QCOMPARE(proxy->setVideoProfile(profile), 0);
    QCOMPARE(proxy->disableAgoraMicphoneAgc(), 0);
    QCOMPARE(proxy->joinClass(QStringLiteral("2024"), 1001, nullptr, kKey), 0);
    QVERIFY(proxy->group()->engine()->isJoined());

    // Kind 1 to 5: the fake leaves, the new engine gets the remembered settings.
    MessageCapture capture;
    // The proxy is used directly because switchToTencent() clears the journal, and with it the
    // replayed calls that are checked below.
    QVERIFY(proxy->switchSDK(5));
    TencentSDK *sdk = engine();
    QVERIFY(sdk);
    QCOMPARE(proxy->getSdkType(), 5);
    QVERIFY(m_script->journal.contains(QStringLiteral("1:leaveClass()")));
    QCOMPARE(callsNamed({"setVideoEncoderParam"}), QStringList {"setVideoEncoderParam(56, 0, 15, 550, 0, false)"});
    QVERIFY(capture.hasMessage(QtInfoMsg, "TencentSDK <disableAgoraMicphoneAgc> Do nothing."));
    watchBus();
    QCOMPARE(proxy->joinClass(QStringLiteral("2024"), 1001, nullptr, kKey), 0);
    synthrtc::trtcController()->flush();
    // Only the first line matters here, as others follow the join. value(0) yields an empty string
    // while the list is still empty, so the retry can begin before anything has arrived.
    QTRY_COMPARE(m_busLog.value(0), QStringLiteral("joined 2024 1001"));

    // And back: the Tencent engine leaves its room first and is released.
    QPointer<TencentSDK> old = sdk;
    // Cleared so that the checks below see only what the second switch replays to the new kind-1
    // engine.
    m_script->journal.clear();
    QVERIFY(proxy->switchSDK(1));
    // The test processes no events after the switch, so the leave signal has to be out by the time
    // switchSDK() returns.
    QVERIFY(m_busLog.contains(QStringLiteral("left")));
    QCOMPARE(proxy->getSdkType(), 1);
    QCOMPARE(synthrtc::trtcController(), nullptr);
    QVERIFY(m_script->journal.contains(QStringLiteral("1:disableAgoraMicphoneAgc()")));
    // The remembered profile must be replayed exactly once, not once for every switch made so far.
    QVERIFY(m_script->journal.filter(QStringLiteral("1:setVideoProfile(")).size() == 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!old);
}

// RecordingView is a QWidget, so this program cannot use the guiless main.
PELTO_QTEST_MAIN(TestTencentSdk)
#include "tst_tencentsdk.moc"
