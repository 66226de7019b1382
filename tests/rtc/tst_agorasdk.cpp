// The Agora-kind engine over the synthetic vendor engine: set-up, channel, media, events, statistics,
// device retry, asynchronous release and mixing.
#include "core/SignalQueueMgr.h"
#include "core/WorkThread.h"
#include "platform/rtc/agora/IAgoraRtcEngine.h"
#include "platform/rtc/synthetic/SyntheticRtc.h"
#include "rtc/AVSDK.h"
#include "rtc/AgoraAudioMixingHelper.h"
#include "rtc/AgoraSDK.h"
#include "rtc/SDKEventsBus.h"
#include "rtc/SDKGroup.h"
#include "rtc/SDKProxy.h"
#include "rtc/SdkMemory.h"
#include "session/AppContext2.h"
#include "session/StudentCurrentUser.h"
#include "session/TeacherCurrentUser.h"
#include "session/TeacherUid.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"

#include <QPointer>
#include <QTimerEvent>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <memory>

using pelto::test::ActionEventLogFiles;
using pelto::test::MessageCapture;
using pelto::test::TestServices;

namespace {

// Passed to each engine that makeEngine() builds. initJournal() expects it in the vendor's
// initialize call, and initFailureRetries() checks that it stays out of the log when that call
// fails.
const char kAppId[] = "0123456789abcdef0123456789abcdef";
constexpr qint64 kStartMs = 1700000000000;

// Sets the id in both the student and the teacher record, so the own user is the same whichever of
// the two the code under test reads. Each record is read first and written back with only the id
// changed, which keeps its other fields.
void setOwnUserId(const QString &id)
{
    StudentUserInfo student = StudentCurrentUser::instance()->userInfo();
    student.id = id;
    StudentCurrentUser::instance()->setUserInfo(student);
    TeacherUserInfo teacher = TeacherCurrentUser::instance()->userInfo();
    teacher.id = id;
    TeacherCurrentUser::instance()->setUserInfo(teacher);
}

void setCaptureType(int type)
{
    // Starts from a default AppConfig2, so a call also puts every other setting of the
    // configuration back to its default.
    AppConfig2 config;
    config.AgoraCaptureTypePC = type;
    AppContext2::instance()->setAppConfig2(config);
}

// Stands for a video view: takes the frames the observer hands over.
class FrameSink : public QWidget
{
    Q_OBJECT
public:
    int frames = 0;
public slots:
    void setVideoImage(QImage image)
    {
        Q_UNUSED(image)
        ++frames;
    }
};

// Queued calls of the engine slots and of the hubs, run now.
void runQueued()
{
    // A null receiver means every object of this thread. Only queued calls are delivered; deferred
    // deletions stay in the queue, which is why cleanup() sends those separately.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

} // namespace

// Each test drives an AgoraSDK whose vendor engine is synthetic and is steered through
// m_controller. A vendor event takes two steps to arrive: flush() makes the vendor engine deliver
// what it scheduled, and runQueued() then runs the calls the engine queued to itself and the hubs.
// Some tests skip the first step by calling the engine's callbacks directly. Results are read from
// three places: signal spies on the hubs, the vendor's call journal, and the action and event
// logs.
class TestAgoraSdk : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void registeredForKindsOneAndFour();
    void initJournal_data();
    void initJournal();
    void initFailureRetries();
    void joinClass_data();
    void joinClass();
    void parameters();
    void localAudioChangeReachesBusOnce();
    void callbacksReachTheBus();
    void kindFourReportsErrorsAsKindOne();
    void joinAndLeaveRecords();
    void volumeCountZeroDoesNothing();
    void uidZeroIsTheOwnUser();
    void lowFrameRateReportedAtOnce();
    void cpuAlarmAtMostEveryMinute();
    void reportsAtMostEveryTenSeconds_data();
    void reportsAtMostEveryTenSeconds();
    void audioQualityTimerReport();
    void deviceRetryUntilInterfaceAppears();
    void asyncReleaseFromTaskRunner();
    void mixing_data();
    void mixing();
    void mixingStopAndNoEngine();

private:
    // An engine of its own (not in the group), with the test's vendor engines and app id.
    AgoraSDK *makeEngine(bool secondProfile);
    // The group's engine of kind 1 made the same way, so the bus passes its events.
    AgoraSDK *startProxyEngine();
    // Joins c1 as 501 and delivers the own join.
    void joinAndDeliver(AgoraSDK *engine);
    // Needs m_controller, so an engine must have run its vendor factory before this or
    // callsNamed() is used.
    QStringList journal() const;
    QStringList callsNamed(const QString &name) const;
    QStringList eventsWithId(int id) const;

    // Runs inside the vendor factory, before the AgoraSDK receives the new vendor engine. A test
    // that wants initialize to fail or an interface to be missing must therefore set it before
    // calling init().
    std::function<void(synthrtc::SyntheticRtcController *)> m_prepare;
    // Steers the vendor engine made last. It is null until a factory has run and is replaced on
    // each retry, so a controller from a failed init() is not the one seen after the next.
    synthrtc::SyntheticRtcController *m_controller = nullptr;
    // Engines that cleanup() releases. The group's engine does not belong here, nor does one that
    // the test releases itself, because it would then be released twice.
    QList<AgoraSDK *> m_ownEngines;
    std::unique_ptr<ActionEventLogFiles> m_logs;
    // Handing this view to joinClass() makes a normal join; passing null instead makes a silent
    // one.
    FrameSink m_view;
};

void TestAgoraSdk::initTestCase()
{
    AVSDK::registerSdkMetaTypes();
    synthrtc::Defaults defaults;
    // Nothing arrives by itself: flush() delivers what the engine scheduled.
    defaults.clock = synthrtc::SyntheticClock::manual();
    defaults.periodicReports = false;
    synthrtc::setDefaults(defaults);
    SignalQueueMgr::instance();
    SDKEventsBus::instance();
}

void TestAgoraSdk::init()
{
    // The report gates read the program's clock, which stands still from here until a test moves it on.
    TestServices::clock().set(kStartMs);
    // Both are left over from the test before: the function may refer to that test's locals, and
    // the controller to a vendor engine that is gone.
    m_prepare = nullptr;
    m_controller = nullptr;
    SdkMemory::reset();
    TestServices::reset<SDKProxy>();
    AVSDK::SDKGroup::clearEngineFactories();
    setOwnUserId(QStringLiteral("501"));
    setCaptureType(0);
    setTeacherUid(0);
    m_logs = std::make_unique<ActionEventLogFiles>();
}

void TestAgoraSdk::cleanup()
{
    // Engines go first, while the log files and the hubs they may still report to exist.
    for (AgoraSDK *engine : qAsConst(m_ownEngines))
        engine->release(true);
    m_ownEngines.clear();
    TestServices::reset<SDKProxy>();
    AVSDK::SDKGroup::clearEngineFactories();
    // The order matters: the worker is told to stop before the queue is emptied, queued calls run
    // while their receivers still exist, and deferred deletions come last because runQueued()
    // passes them over.
    WorkThread::instance()->stop();
    runQueued();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Dropped only after the queue has been emptied, since a queued call may still write a record.
    m_logs.reset();
    setOwnUserId(QString());
    TestServices::clock().followSystem();
}

AgoraSDK *TestAgoraSdk::makeEngine(bool secondProfile)
{
    // The caller decides who releases the engine: it goes into m_ownEngines, into the group
    // through startProxyEngine(), or is released by the test itself.
    auto *engine = new AgoraSDK(secondProfile);
    engine->setAppId(QLatin1String(kAppId));
    // The factory is called when init() needs a vendor engine, not here, so m_controller is still
    // unset when makeEngine() returns. After a failed init() it is called again and makes a fresh
    // vendor engine.
    engine->setVendorFactory([this] {
        agora::rtc::IRtcEngine *vendor = createAgoraRtcEngine();
        m_controller = synthrtc::controllerOf(vendor);
        if (m_prepare)
            m_prepare(m_controller);
        return vendor;
    });
    return engine;
}

AgoraSDK *TestAgoraSdk::startProxyEngine()
{
    AgoraSDK *made = nullptr;
    // The factory refers to the local variable made, so it has to be called before this function
    // returns; AVSDK::init() below does that. If no engine of kind 1 was asked for, the result
    // stays null, which the tests check first.
    AVSDK::SDKGroup::registerEngineFactory(1, [&](AVSDK::SDKCore) -> ISDKEngine * {
        made = makeEngine(false);
        return made;
    });
    AVSDK::init(QStringLiteral(R"({"agoraLogDir":""})"));
    return made;
}

void TestAgoraSdk::joinAndDeliver(AgoraSDK *engine)
{
    QCOMPARE(engine->joinClass(QStringLiteral("c1"), 501, &m_view, QStringLiteral("k")), 0);
    // flush() must come before runQueued(): the vendor's callback is what queues the engine's
    // slot, so the other order would leave the join undelivered.
    m_controller->flush();
    runQueued();
}

QStringList TestAgoraSdk::journal() const
{
    QStringList out;
    for (const std::string &line : m_controller->journal()) {
        const QString text = QString::fromStdString(line);
        // The interface look-ups around each setting say nothing about what was set.
        if (!text.startsWith(QLatin1String("queryInterface(")) && !text.startsWith(QLatin1String("getVersion(")))
            out << text;
    }
    return out;
}

QStringList TestAgoraSdk::callsNamed(const QString &name) const
{
    QStringList out;
    for (const QString &line : journal()) {
        // The opening bracket is part of the match, so that a name does not also find longer names
        // that begin with it.
        if (line.startsWith(name + QLatin1Char('(')))
            out << line;
    }
    return out;
}

QStringList TestAgoraSdk::eventsWithId(int id) const
{
    // The comma after the number ends the match, so that asking for 28 would not find 281. Bodies
    // are compared without an outer brace, as the expected texts in the tests show.
    const QString prefix = QStringLiteral("\"event_id\":%1,").arg(id);
    QStringList out;
    for (const QString &body : m_logs->eventBodies()) {
        if (body.startsWith(prefix))
            out << body;
    }
    return out;
}

// --- Set-up ----------------------------------------------------------------------------------------

void TestAgoraSdk::registeredForKindsOneAndFour()
{
    // init() emptied the factory table, so both kinds found below must come from this registration
    // and not from a factory of an earlier test.
    AgoraSDK::registerEngineKinds();
    AVSDK::init(QStringLiteral("{}"));
    auto *first = dynamic_cast<AgoraSDK *>(SDKProxy::instance()->group()->engine());
    QVERIFY(first != nullptr);
    QCOMPARE(first->getSdkType(), 1);
    // The engine is fetched from the group again after the switch, and the pointer to the first
    // one is not used any more.
    QVERIFY(SDKProxy::instance()->switchSDK(4));
    auto *second = dynamic_cast<AgoraSDK *>(SDKProxy::instance()->group()->engine());
    QVERIFY(second != nullptr);
    QCOMPARE(second->getSdkType(), 4);
    runQueued();
}

void TestAgoraSdk::initJournal_data()
{
    QTest::addColumn<bool>("secondProfile");
    QTest::addColumn<int>("serverCaptureType");
    QTest::addColumn<int>("captureType");
    QTest::addColumn<int>("channelProfile");
    // A configured capture type of 0 reaches the vendor as 3 in the first row, while 2 in the
    // second passes unchanged. The last column differs by kind: channel profile 0 for kind 1 and 1
    // for kind 4.
    QTest::newRow("kind 1, capture type 3") << false << 0 << 3 << 0;
    QTest::newRow("kind 4, capture type 2") << true << 2 << 2 << 1;
}

void TestAgoraSdk::initJournal()
{
    QFETCH(bool, secondProfile);
    QFETCH(int, serverCaptureType);
    QFETCH(int, captureType);
    QFETCH(int, channelProfile);
    setCaptureType(serverCaptureType);
    AgoraSDK *engine = makeEngine(secondProfile);
    m_ownEngines << engine;
    const QString logFile = QDir::temp().filePath(QStringLiteral("agora_test.log"));
    QCOMPARE(engine->init(QStringLiteral(R"({"agoraLogDir":"%1"})").arg(logFile)), 0);

    const QStringList expected {
        QStringLiteral("initialize(%1)").arg(QLatin1String(kAppId)),
        QStringLiteral(R"(setParameters({"che.audio.specify.codec" :"OPUSFB"}))"),
        QStringLiteral("setInt(che.video.enableAutoVideoResize, 0)"),
        QStringLiteral("setInt(che.video.videoCaptureType, %1)").arg(captureType),
        QStringLiteral(R"(setObject(che.audio.volume_indication, {"interval":200,"smooth":3,"vad":1}))"),
        QStringLiteral(R"(setParameters({"rtc.dual_stream_mode":false,"che.video.enableLowBitRateStream":0}))"),
        QStringLiteral("setString(che.video.localViewMirrorSetting, disableMirror)"),
        QStringLiteral("convertPath(%1)").arg(logFile),
        QStringLiteral("setString(rtc.log_file, %1)").arg(logFile),
        QStringLiteral("setChannelProfile(%1)").arg(channelProfile),
        QStringLiteral("setClientRole(1)"),
        QStringLiteral("registerVideoFrameObserver(observer)"),
        QStringLiteral("enableVideo()"),
    };
    const QStringList calls = journal();
    // Only the first calls are compared, but in exact order, so moving a setting within the set-up
    // fails here while calls made after enableVideo() may change freely.
    QCOMPARE(calls.mid(0, expected.size()), expected);
    // The device lists are fetched once, right after the set-up.
    QCOMPARE(callsNamed(QStringLiteral("enumerateRecordingDevices")).size(), 1);
    // With the device helper made during init() no retry timer is needed, hence the id 0.
    // deviceRetryUntilInterfaceAppears() covers the other case.
    QVERIFY(engine->hasDeviceHelper());
    QCOMPARE(engine->deviceTimerId(), 0);
    QCOMPARE(AgoraAudioMixingHelper::instance()->engine(), engine->vendorEngine());
}

void TestAgoraSdk::initFailureRetries()
{
    int attempts = 0;
    // Runs once for each vendor engine made, so attempts counts engines and not calls of init().
    // Only the first engine is told to fail.
    m_prepare = [&](synthrtc::SyntheticRtcController *controller) {
        if (++attempts == 1)
            controller->failNext("initialize", -agora::rtc::ERR_INVALID_APP_ID);
    };
    AgoraSDK *engine = makeEngine(false);
    m_ownEngines << engine;
    MessageCapture capture;
    QCOMPARE(engine->init(QStringLiteral("{}")), -1);
    QVERIFY(capture.contains(QStringLiteral("initialize failed!")));
    QVERIFY(!capture.contains(QLatin1String(kAppId)));
    QVERIFY(engine->vendorEngine() == nullptr);
    // After a failed init() there is no vendor engine, and a join has to be refused with -1
    // instead of reaching for one.
    QCOMPARE(engine->joinClass(QStringLiteral("c1"), 501, &m_view, QString()), -1);

    // A later init tries again, and then it has an engine that joins.
    QCOMPARE(engine->init(QStringLiteral("{}")), 0);
    QCOMPARE(attempts, 2);
    QVERIFY(engine->vendorEngine() != nullptr);
    capture.clear();
    QCOMPARE(engine->init(QStringLiteral("{}")), 0);
    QVERIFY(capture.hasMessage(QtInfoMsg, QStringLiteral("videoRtcEngine is already inited")));
    // The third init() finds an engine already there: it returns 0, says so in the log and makes
    // no further vendor engine, so the count stays at 2.
    QCOMPARE(attempts, 2);
    QCOMPARE(engine->joinClass(QStringLiteral("c1"), 501, &m_view, QString()), 0);
}

// --- Channel and media -----------------------------------------------------------------------------

void TestAgoraSdk::joinClass_data()
{
    QTest::addColumn<QString>("classId");
    QTest::addColumn<bool>("withView");
    QTest::addColumn<bool>("previewFails");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("joinCalled");
    QTest::addColumn<int>("state");
    // The last column is the channel state right after the call: 2 for an accepted join and 0 when
    // nothing was joined. A missing view is no error, unlike an empty class id or a failed
    // preview, which both give -1 without a joinChannel call.
    QTest::newRow("joins") << "c1" << true << false << 0 << true << 2;
    QTest::newRow("empty class id") << "" << true << false << -1 << false << 0;
    QTest::newRow("no view: silent join") << "c1" << false << false << 0 << true << 2;
    QTest::newRow("preview fails") << "c1" << true << true << -1 << false << 0;
}

void TestAgoraSdk::joinClass()
{
    QFETCH(QString, classId);
    QFETCH(bool, withView);
    QFETCH(bool, previewFails);
    QFETCH(int, result);
    QFETCH(bool, joinCalled);
    QFETCH(int, state);
    AgoraSDK *engine = makeEngine(false);
    m_ownEngines << engine;
    QCOMPARE(engine->init(QStringLiteral("{}")), 0);
    // Removes the calls made by init(), so that the empty journal expected for an empty class id
    // speaks of joinClass() alone.
    m_controller->clearJournal();
    if (previewFails)
        m_controller->failNext("startPreview", -1);
    const QString key = QStringLiteral("channel-key-s3cr3t");
    MessageCapture capture;
    QCOMPARE(engine->joinClass(classId, 501, withView ? &m_view : nullptr, key), result);

    // The action is recorded in every row, also when the join is then refused; the empty class id
    // leaves "{channelId:}".
    QCOMPARE(m_logs->actions(QStringLiteral("rtc_joinchannel")), QStringList {"normal|{channelId:" + classId + "}"});
    QCOMPARE(callsNamed(QStringLiteral("joinChannel")).size(), joinCalled ? 1 : 0);
    // Nothing has been flushed yet, so state 2 comes from the accepted request and does not wait
    // for the vendor's join event.
    QCOMPARE(engine->channelState(), state);
    QCOMPARE(engine->isJoined(), state == 2);
    // The key goes to the vendor, never to the log.
    QVERIFY(!capture.text().contains(key));
    QVERIFY(capture.contains(QStringLiteral("AgoraSDK::joinClass classId:%1, uid:501, keys: ***").arg(classId)));
    if (classId.isEmpty())
        QVERIFY(journal().isEmpty());
    if (previewFails)
        QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("startPreview failed")));
    if (!withView) {
        const QStringList set = callsNamed(QStringLiteral("setParameters"));
        QVERIFY(set.contains(QStringLiteral(R"(setParameters({"rtc.audio.mute_me":true,"che.audio.mute_me":true}))")));
        QVERIFY(
            set.contains(QStringLiteral(R"(setParameters({"rtc.video.mute_me":true,"che.video.local.send":false}))")));
        // Silent stays silent: a later unmute logs it and still sends mute.
        m_controller->clearJournal();
        capture.clear();
        // The call reports success although the microphone stays muted: the vendor is sent mute_me
        // true once more, and the enabled flag remains false.
        QCOMPARE(engine->enableLocalAudio(true), 0);
        QVERIFY(capture.hasMessage(QtInfoMsg, QStringLiteral("be slient")));
        QCOMPARE(callsNamed(QStringLiteral("setParameters")),
            QStringList {R"(setParameters({"rtc.audio.mute_me":true,"che.audio.mute_me":true}))"});
        QVERIFY(!engine->isLocalAudioEnabled());
    }
}

void TestAgoraSdk::parameters()
{
    AgoraSDK *engine = makeEngine(false);
    m_ownEngines << engine;
    QCOMPARE(engine->init(QStringLiteral("{}")), 0);
    m_controller->clearJournal();
    AVSDK::VideoProfile profile;
    // A profile of -1 is not passed on as it is; the journal below shows the vendor receiving 20.
    profile.profile = -1;
    QCOMPARE(engine->setVideoProfile(profile), 0);
    // The interface speaks of enabling and the vendor of muting, so the flag is inverted: false
    // for user 7 becomes "mute":true, and true for user 8 becomes "mute":false.
    QCOMPARE(engine->enableRemoteAudio(7, false), 0);
    QCOMPARE(engine->enableRemoteVideo(8, true), 0);
    QCOMPARE(engine->disableAgoraMicphoneAgc(), 0);
    QCOMPARE(journal(),
        (QStringList {
            "setVideoProfile(20, false)",
            R"(setObject(rtc.audio.mute_peer, {"uid":7,"mute":true}))",
            R"(setObject(rtc.video.mute_peer, {"uid":8,"mute":false}))",
            R"(setParameters({"che.audio.agcOn":false}))",
        }));

    // A refused setting keeps the flag.
    m_controller->failNext("setParameters", -3);
    // The vendor's own code -3 does not come through; the caller sees -1.
    QCOMPARE(engine->enableLocalVideo(false), -1);
    QVERIFY(engine->isLocalVideoEnabled());
}

void TestAgoraSdk::localAudioChangeReachesBusOnce()
{
    AgoraSDK *engine = startProxyEngine();
    QVERIFY(engine != nullptr);
    QSignalSpy muted(SDKEventsBus::instance(), &SDKEventsBus::signal_onLocalAudioMuteChanged);
    // Audio is enabled from the start, so this changes nothing and no signal may follow. The
    // request is still written to the action log, which is why two actions but only one signal are
    // expected at the end.
    QCOMPARE(engine->enableLocalAudio(true), 0); // unchanged
    QCOMPARE(muted.count(), 0);
    QCOMPARE(engine->enableLocalAudio(false), 0);
    QCOMPARE(muted.count(), 1);
    // The signal carries the muted state, the opposite of the argument: enableLocalAudio(false)
    // gives true.
    QCOMPARE(muted.first().at(0).toBool(), true);
    QCOMPARE(m_logs->actions(QStringLiteral("rtc_audio_muted")), (QStringList {"normal|flag:1", "normal|flag:0"}));
}

// --- Events ----------------------------------------------------------------------------------------

void TestAgoraSdk::callbacksReachTheBus()
{
    AgoraSDK *engine = startProxyEngine();
    QVERIFY(engine != nullptr);
    SDKEventsBus *bus = SDKEventsBus::instance();
    QSignalSpy errors(bus, &SDKEventsBus::signal_onError);
    QSignalSpy deviceErrors(bus, &SDKEventsBus::signal_onDeviceError);
    QSignalSpy state(bus, &SDKEventsBus::signal_onNetworkStateChanged);
    QSignalSpy resumed(bus, &SDKEventsBus::signal_onNetworkResume);
    QSignalSpy lost(bus, &SDKEventsBus::signal_onConnectionLost);
    QSignalSpy joined(bus, &SDKEventsBus::signal_onUserJoined);
    QSignalSpy left(bus, &SDKEventsBus::signal_onUserLeaved);
    QSignalSpy videoMute(bus, &SDKEventsBus::signal_UserMuteVideo);
    QSignalSpy lastmile(bus, &SDKEventsBus::signal_onLastmailQuality);
    QSignalSpy bitrate(bus, &SDKEventsBus::signal_onVideoBitrate);
    QSignalSpy busy(bus, &SDKEventsBus::signal_onCamerUsedBusy);
    QSignalSpy bgm(SDKEventsBus::instance(), &SDKEventsBus::signal_onBGMPlayFinished);
    MessageCapture capture;

    // Called as the vendor calls them; the queued slots are named by text, so a misspelt one would
    // raise "No such method" here (the warning guard fails the run on it).
    engine->onError(17, "vendor says no");
    // The channel name comes with the callback, so the rejoin record checked at the end names c1
    // although this engine has joined nothing.
    engine->onRejoinChannelSuccess("c1", 501, 0);
    engine->onUserJoined(7, 0);
    engine->onUserOffline(7, agora::rtc::USER_OFFLINE_DROPPED);
    engine->onLastmileQuality(2);
    engine->onConnectionInterrupted();
    engine->onConnectionLost();
    engine->onRequestChannelKey();
    engine->onUserMuteVideo(7, true);
    engine->onUserMuteAudio(7, true);
    engine->onAudioDeviceStateChanged("mic-1", agora::rtc::AUDIO_RECORDING_DEVICE, 8);
    engine->onAudioDeviceStateChanged("spk-1", agora::rtc::AUDIO_PLAYOUT_DEVICE, 1); // usable: no error
    engine->onVideoDeviceStateChanged("cam-1", agora::rtc::VIDEO_CAPTURE_DEVICE, 2);
    engine->onAudioMixingFinished();
    // At 15 frames a second only the bitrate signal follows. A low rate would add a third entry to
    // the device errors counted below.
    engine->onLocalVideoStats({300, 15});
    engine->onLocalVideoStateChanged(agora::rtc::LOCAL_STREAM_STATE_FAILED, agora::rtc::LOCAL_STREAM_ERROR_DEVICE_BUSY);
    runQueued();
    QVERIFY2(!capture.contains(QStringLiteral("No such method")), qPrintable(capture.text()));

    // Vendor errors and the own codes go out with kind 1 and their detail texts.
    QCOMPARE(errors.count(), 3);
    // The vendor's message "vendor says no" is not passed on; the detail text is empty. The two
    // connection events share the code 10000 and can be told apart by their texts alone.
    QCOMPARE(errors.at(0), (QVariantList {1, 17, QString()}));
    QCOMPARE(errors.at(1), (QVariantList {1, 10000, QStringLiteral("sdk connection interrupted")}));
    QCOMPARE(errors.at(2), (QVariantList {1, 10000, QStringLiteral("sdk connection losted")}));
    QCOMPARE(deviceErrors.count(), 2);
    // The third value is the kind of device, 2 for the microphone and 3 for the camera. The
    // playout device reported state 1 and so has no entry.
    QCOMPARE(deviceErrors.at(0), (QVariantList {1, QStringLiteral("mic-1"), 2, 10001, QString()}));
    QCOMPARE(deviceErrors.at(1), (QVariantList {1, QStringLiteral("cam-1"), 3, 10001, QString()}));
    QCOMPARE(state.count(), 3); // rejoin: not lost; interrupted and lost: lost
    QCOMPARE(state.at(0).at(0).toBool(), true);
    QCOMPARE(state.at(2).at(0).toBool(), false);
    QCOMPARE(resumed.count(), 1);
    QCOMPARE(lost.count(), 1);
    QCOMPARE(joined.count(), 1);
    QCOMPARE(left.count(), 1);
    QCOMPARE(left.first().at(0).toString(), QStringLiteral("7"));
    QCOMPARE(videoMute.count(), 1); // a remote audio mute reaches no one
    QCOMPARE(lastmile.count(), 1);
    QCOMPARE(bitrate.count(), 1);
    QCOMPARE(busy.count(), 1);
    QCOMPARE(bgm.count(), 1);
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("Request channel key error.")));
    // The code in the action is the numeric offline reason, here 1 for a dropped user.
    QCOMPARE(m_logs->actions(QStringLiteral("rtc_member_offline")), QStringList {"error|{uid:7, code:1}"});
    QCOMPARE(m_logs->actions(QStringLiteral("rtc_occur_error")), QStringList {"error|{code:17}"});
    QCOMPARE(
        eventsWithId(238), QStringList {R"("event_id":238,"event_name":"agora_rtc_rejoin","attribute":{"room":"c1"})"});
}

void TestAgoraSdk::kindFourReportsErrorsAsKindOne()
{
    // The engine itself is of kind 4, yet the first value of each signal below must be 1, so
    // receivers cannot tell the two kinds apart by it.
    AgoraSDK *engine = makeEngine(true);
    m_ownEngines << engine;
    QCOMPARE(engine->init(QStringLiteral("{}")), 0);
    QSignalSpy errors(SDKEventsBus::instance(), &SDKEventsBus::signal_onError);
    QSignalSpy deviceErrors(SDKEventsBus::instance(), &SDKEventsBus::signal_onDeviceError);
    engine->onError(110, "token expired");
    // A frame rate of 0 counts as low and is reported during this call, while the camera state
    // below is reported through the queue. That gives the order checked at the end: 10002 before
    // 10001.
    engine->onLocalVideoStats({0, 0});
    engine->onVideoDeviceStateChanged("cam-1", agora::rtc::VIDEO_CAPTURE_DEVICE, 8);
    runQueued();
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first(), (QVariantList {1, 110, QString()}));
    QCOMPARE(deviceErrors.count(), 2);
    QCOMPARE(deviceErrors.at(0).at(0).toInt(), 1);
    QCOMPARE(deviceErrors.at(0).at(3).toInt(), 10002);
    QCOMPARE(deviceErrors.at(1).at(0).toInt(), 1);
    QCOMPARE(deviceErrors.at(1).at(3).toInt(), 10001);
}

void TestAgoraSdk::joinAndLeaveRecords()
{
    AgoraSDK *engine = startProxyEngine();
    QVERIFY(engine != nullptr);
    QSignalSpy selfJoined(SDKEventsBus::instance(), &SDKEventsBus::signal_onSelfJoined);
    QSignalSpy selfLeft(SDKEventsBus::instance(), &SDKEventsBus::signal_onSelfLeaved);
    // The join is answered by one signal with the channel and the own user id as text.
    joinAndDeliver(engine);
    QCOMPARE(selfJoined.count(), 1);
    QCOMPARE(selfJoined.first(), (QVariantList {QStringLiteral("c1"), QStringLiteral("501")}));

    synthrtc::RemoteUser teacher;
    teacher.uid = 9;
    // A remote member's arrival writes the same record as the own join, without a user id, so two
    // equal entries with id 236 are expected below.
    m_controller->addRemoteUser(teacher);
    m_controller->flush();
    runQueued();
    const QString join236
        = QStringLiteral(R"("event_id":236,"event_name":"agora_rtc_join_success","attribute":{"room":"c1"})");
    QCOMPARE(eventsWithId(236), (QStringList {join236, join236}));

    // The leave request clears the channel; the leave event still names the one just left.
    QCOMPARE(engine->leaveClass(), 0);
    // State 3 lasts from the leave request until the vendor's answer has been flushed and the
    // queue run; only then does the state return to 0.
    QCOMPARE(engine->channelState(), 3);
    m_controller->flush();
    runQueued();
    QCOMPARE(selfLeft.count(), 1);
    QCOMPARE(engine->channelState(), 0);
    QCOMPARE(m_logs->actions(QStringLiteral("rtc_exitchannel")), QStringList {"normal|{channelId:c1}"});
    QCOMPARE(eventsWithId(239), QStringList {R"("event_id":239,"event_name":"agora_exit","attribute":{"room":"c1"})"});
}

void TestAgoraSdk::volumeCountZeroDoesNothing()
{
    AgoraSDK *engine = startProxyEngine();
    QVERIFY(engine != nullptr);
    // Joining first makes sure that the silence checked below comes from the empty speaker list
    // and not from a missing channel.
    joinAndDeliver(engine);
    QSignalSpy volumes(SDKEventsBus::instance(), &SDKEventsBus::signal_onUserVolume);
    QSignalSpy total(SDKEventsBus::instance(), &SDKEventsBus::signal_currentAudioVolum);
    // A report with no speakers must leave no trace at all: neither a signal for a user or the
    // total, nor an action, nor a record.
    m_controller->reportVolumes({}, 0);
    m_controller->flush();
    runQueued();
    QCOMPARE(volumes.count(), 0);
    QCOMPARE(total.count(), 0);
    QVERIFY(m_logs->actions(QStringLiteral("rtc_audio_volume_indication_speakers")).isEmpty());
    QVERIFY(eventsWithId(281).isEmpty());
}

void TestAgoraSdk::uidZeroIsTheOwnUser()
{
    setOwnUserId(QStringLiteral("20001"));
    AgoraSDK *engine = startProxyEngine();
    QVERIFY(engine != nullptr);
    // joinAndDeliver() always joins as 501, so the join is written out here with the id that
    // matches the own user set above.
    QCOMPARE(engine->joinClass(QStringLiteral("c1"), 20001, &m_view, QString()), 0);
    m_controller->flush();
    runQueued();
    QSignalSpy volumes(SDKEventsBus::instance(), &SDKEventsBus::signal_onUserVolume);
    QSignalSpy quality(SDKEventsBus::instance(), &SDKEventsBus::signal_onNetworkQuality);
    setTeacherUid(9);
    // The vendor uses uid 0 for the local user. The engine has to put the own id 20001 in its
    // place, both in the signals and in the records.
    m_controller->reportVolumes({{0u, 80}, {9u, 40}}, 80);
    m_controller->reportNetworkQuality({0, 1, 2}, {});
    m_controller->flush();
    runQueued();
    QCOMPARE(volumes.count(), 2);
    // Signals keep the order of the report, with the own user first. The records compared below
    // have user 9 ahead of 20001, and since lists are compared in order, that sequence is checked
    // too.
    QCOMPARE(volumes.at(0), (QVariantList {QStringLiteral("20001"), 80}));
    QCOMPARE(volumes.at(1), (QVariantList {QStringLiteral("9"), 40}));
    QCOMPARE(quality.count(), 1);
    QCOMPARE(quality.first(), (QVariantList {QStringLiteral("20001"), 1, 2}));
    // The records name the own uid too, and the teacher by type 2.
    QCOMPARE(eventsWithId(281),
        (QStringList {
            R"("event_id":281,"event_name":"agora_volume","attribute":{"room":"c1","user":9,"volume":40,"type":2})",
            R"("event_id":281,"event_name":"agora_volume","attribute":{"room":"c1","user":20001,"volume":80,"type":1})",
        }));
    QCOMPARE(eventsWithId(283),
        QStringList {
            R"("event_id":283,"event_name":"network_quality","attribute":{"room":"c1","user":20001,"tx_quality":1,"rx_quality":2,"type":1})"});
}

void TestAgoraSdk::lowFrameRateReportedAtOnce()
{
    AgoraSDK *engine = startProxyEngine();
    QVERIFY(engine != nullptr);
    QSignalSpy deviceErrors(SDKEventsBus::instance(), &SDKEventsBus::signal_onDeviceError);
    // No earlier good rate is needed for the first report, and the signal is sent within the call,
    // so it is counted without running the queue.
    engine->onLocalVideoStats({200, 5});
    QCOMPARE(deviceErrors.count(), 1);
    QCOMPARE(deviceErrors.first(),
        (QVariantList {1, QString(), 3, 10002, QStringLiteral("Current sent frame rate value:5")}));
    // A good rate restarts the window; a low one then needs a full minute again.
    TestServices::clock().advance(1000);
    // The good rate comes at 1 s. The low rate at 60 s is only 59 s later and is held back; the
    // one at 61 s is a full 60 s later and gives the second report.
    engine->onLocalVideoStats({200, 15});
    TestServices::clock().advance(59000);
    engine->onLocalVideoStats({200, 5});
    QCOMPARE(deviceErrors.count(), 1);
    TestServices::clock().advance(1000);
    engine->onLocalVideoStats({200, 5});
    QCOMPARE(deviceErrors.count(), 2);
}

void TestAgoraSdk::cpuAlarmAtMostEveryMinute()
{
    AgoraSDK *engine = startProxyEngine();
    QVERIFY(engine != nullptr);
    QSignalSpy alarms(SignalQueueMgr::instance(), &SignalQueueMgr::signal_onCpuResourceAlarm);
    agora::rtc::RtcStats stats;
    stats.cpuTotalUsage = 90;
    stats.cpuAppUsage = 12.345678;
    // The reports fall at 0, 30 and 60 s. The first raises an alarm, the second is too early, and
    // the third comes exactly one minute after the first and raises the next.
    engine->onRtcStats(stats);
    TestServices::clock().advance(30000);
    engine->onRtcStats(stats);
    TestServices::clock().advance(30000);
    stats.cpuTotalUsage = 95.7;
    engine->onRtcStats(stats);
    runQueued();
    QCOMPARE(alarms.count(), 2);
    QCOMPARE(alarms.at(0).at(0).toUInt(), 90u);
    // The signal carries a whole number and cuts off the fraction, so 95.7 arrives as 95 and is
    // not rounded to 96.
    QCOMPARE(alarms.at(1).at(0).toUInt(), 95u);
    // value(0) gives an empty string when no record exists, so the comparison fails cleanly. The
    // room is empty because nothing was joined, and 12.345678 is written with six significant
    // digits as 12.3457.
    QCOMPARE(eventsWithId(286).value(0),
        QStringLiteral(
            R"("event_id":286,"event_name":"cpu_usage","attribute":{"room":"","total_usage":90,"app_usage":12.3457})"));
}

void TestAgoraSdk::reportsAtMostEveryTenSeconds_data()
{
    QTest::addColumn<int>("eventId");
    QTest::newRow("volume 281") << 281;
    QTest::newRow("network quality 283") << 283;
    QTest::newRow("cpu usage 286") << 286;
}

void TestAgoraSdk::reportsAtMostEveryTenSeconds()
{
    QFETCH(int, eventId);
    AgoraSDK *engine = startProxyEngine();
    QVERIFY(engine != nullptr);
    const agora::rtc::AudioVolumeInfo speaker {7, 30};
    agora::rtc::RtcStats stats;
    stats.cpuTotalUsage = 20;
    // Calls the callback behind the record under test, so that one table of times serves all three
    // kinds of report.
    const auto report = [&] {
        if (eventId == 281)
            engine->onAudioVolumeIndication(&speaker, 1, 30);
        else if (eventId == 283)
            engine->onNetworkQuality(7, 1, 1);
        else
            engine->onRtcStats(stats);
    };
    // Each pair holds the time to move on in ms and the number of records expected by then. In
    // total time: 0 gives the first, 5000 and 9999 none, 10000 the second, 19999 none and 20000
    // the third. The limit itself is thus long enough, and one millisecond less is not.
    const QList<QPair<qint64, int>> steps {{0, 1}, {5000, 1}, {4999, 1}, {1, 2}, {9999, 2}, {1, 3}};
    for (const auto &step : steps) {
        TestServices::clock().advance(step.first);
        report();
        QCOMPARE(eventsWithId(eventId).size(), step.second);
    }
    runQueued();
}

void TestAgoraSdk::audioQualityTimerReport()
{
    AgoraSDK *engine = startProxyEngine();
    QVERIFY(engine != nullptr);
    joinAndDeliver(engine);
    setTeacherUid(9);
    // Three reports for two users: uid 0 is again the own user, here 501. Only the last report,
    // with quality 4, shows up as an action.
    engine->onAudioQuality(9, 1, 40, 0);
    engine->onAudioQuality(0, 2, 50, 1);
    engine->onAudioQuality(9, 4, 60, 2); // the last values count
    QCOMPARE(
        m_logs->actions(QStringLiteral("rtc_audio_quality")), QStringList {"normal|{uid:9,quality:4,delay:60,lost:2}"});
    // Called directly in place of waiting for a timer. It writes one record per user with the
    // values received last, so the first report for user 9 (quality 1, delay 40) does not appear.
    engine->timerUpdateAudioQuality();
    QCOMPARE(eventsWithId(282),
        (QStringList {
            R"("event_id":282,"event_name":"audio_quality","attribute":{"room":"c1","user":9,"quality":4,"delay":60,"lost":2,"type":2})",
            R"("event_id":282,"event_name":"audio_quality","attribute":{"room":"c1","user":501,"quality":2,"delay":50,"lost":1,"type":1})",
        }));
    // The stored values were used up by the call before. With no new report in between nothing may
    // be added, so the count stays at 2.
    engine->timerUpdateAudioQuality(); // emptied
    QCOMPARE(eventsWithId(282).size(), 2);
}

// --- Devices, release, mixing ----------------------------------------------------------------------

void TestAgoraSdk::deviceRetryUntilInterfaceAppears()
{
    // Hides the audio device interface before the engine can ask for it during init().
    m_prepare = [](synthrtc::SyntheticRtcController *controller) {
        controller->setInterfaceAvailable(agora::rtc::AGORA_IID_AUDIO_DEVICE_MANAGER, false);
    };
    AgoraSDK *engine = makeEngine(false);
    m_ownEngines << engine;
    MessageCapture capture;
    // A missing device interface does not fail the set-up: init() returns 0 and leaves a timer
    // running that looks again. Until it succeeds, device queries return -1.
    QCOMPARE(engine->init(QStringLiteral("{}")), 0);
    QVERIFY(!engine->hasDeviceHelper());
    QVERIFY(capture.hasMessage(QtInfoMsg, QStringLiteral("start deviceMgr timer")));
    const int timerId = engine->deviceTimerId();
    QVERIFY(timerId != 0);
    QVector<AVSDK::DeviceInfo> list;
    QCOMPARE(engine->getAudioInputDevices(list), -1);

    // The event is made by hand with the engine's own timer id and sent directly, so each retry
    // happens at a known point and the test does not wait for real time.
    QTimerEvent tick(timerId);
    QCoreApplication::sendEvent(engine, &tick); // still missing: keeps trying
    QVERIFY(!engine->hasDeviceHelper());
    QCOMPARE(engine->deviceTimerId(), timerId);

    m_controller->setInterfaceAvailable(agora::rtc::AGORA_IID_AUDIO_DEVICE_MANAGER, true);
    // Forgets the earlier look-ups, so the counts below show that the successful tick fetches the
    // lists exactly once.
    m_controller->clearJournal();
    QCoreApplication::sendEvent(engine, &tick);
    QVERIFY(engine->hasDeviceHelper());
    QCOMPARE(engine->deviceTimerId(), 0);
    QVERIFY(capture.hasMessage(QtInfoMsg, QStringLiteral("get devices on timer")));
    QCOMPARE(callsNamed(QStringLiteral("enumerateRecordingDevices")).size(), 1);
    // The timer is stopped by now, so a late event with the old id must be ignored: the count
    // stays at 1.
    QCoreApplication::sendEvent(engine, &tick);
    QCOMPARE(callsNamed(QStringLiteral("enumerateRecordingDevices")).size(), 1);
    QCOMPARE(engine->getAudioInputDevices(list), 0);
    QVERIFY(!list.isEmpty());
}

void TestAgoraSdk::asyncReleaseFromTaskRunner()
{
    // Has to run before release(false), which leaves the actual release to this thread.
    WorkThread::instance()->start();
    AgoraSDK *engine = makeEngine(false);
    QCOMPARE(engine->init(QStringLiteral("{}")), 0);
    // Becomes null when the engine is deleted, which lets the test see the deletion without
    // touching the engine. It is left out of m_ownEngines, as cleanup() would otherwise release a
    // deleted object.
    QPointer<AgoraSDK> alive(engine);
    // Connected before the spy: the spy's wait may return as soon as its own slot has run, so the
    // thread must already be recorded by then.
    std::atomic<QThread *> releasedOn {nullptr};
    // A direct connection runs the lambda on the thread that sends the signal, which is the thread
    // to be recorded. The variable is atomic because it is written there and read here.
    const auto watch = connect(
        SDKEventsBus::instance(), &SDKEventsBus::signal_onSDKReleased, this,
        [&] { releasedOn = QThread::currentThread(); }, Qt::DirectConnection);
    QSignalSpy released(SDKEventsBus::instance(), &SDKEventsBus::signal_onSDKReleased);
    // Posted before the release, served after it: they must leave the released engine alone.
    QMetaObject::invokeMethod(engine, "slot_onDeviceChanged", Qt::QueuedConnection);
    QMetaObject::invokeMethod(engine, "slot_onJoinChannelSuccess", Qt::QueuedConnection,
        Q_ARG(QString, QStringLiteral("c1")), Q_ARG(int, 501), Q_ARG(int, 0));
    MessageCapture capture;

    QCOMPARE(engine->release(false), 0);
    QVERIFY(engine->isReleased());
    // The shared mixing helper is detached before release() returns, without waiting for the
    // worker, so nothing can reach the vendor engine through it in the meantime.
    QVERIFY(AgoraAudioMixingHelper::instance()->engine() == nullptr);
    const bool heard = released.wait(5000);
    // Done before the checks: a failed QVERIFY returns at once, and the lambda would then stay
    // connected while referring to a local variable that no longer exists.
    disconnect(watch);
    QVERIFY(heard);
    QCOMPARE(released.first().at(0).toInt(), 1);
    QThread *const releaser = releasedOn.load();
    QVERIFY(releaser != nullptr && releaser != QThread::currentThread());
    // The deletion is served by this thread's event loop, so the check is repeated while events
    // are processed.
    QTRY_VERIFY(alive.isNull());
    // The two slots posted before the release have had their turn by now. Neither device message
    // nor a join record may exist, which shows that both returned without acting.
    QVERIFY(!capture.contains(QStringLiteral("onDevicesStateChanged")));
    QVERIFY(!capture.contains(QStringLiteral("deviceMgr is null")));
    QVERIFY(eventsWithId(236).isEmpty());
    // The worker writes its last line after it queued the engine's deletion, which this thread may serve first.
    QTRY_VERIFY(capture.contains(QStringLiteral("end release agora sdk")));
}

void TestAgoraSdk::mixing_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("conversionFails");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("startCall"); // empty: none
    QTest::newRow("loopback false, played once")
        << "/m/a.mp3" << false << 0
        << R"(setObject(che.audio.start_file_as_playout, {"filePath":"/m/a.mp3","loopback":false,"replace":false,"cycle":1}))";
    // The path is placed inside JSON text, so each quote and backslash needs a backslash before
    // it: "hi"\x becomes \"hi\"\\x. Without that the first quote would end the path early.
    QTest::newRow("quote and backslash escaped")
        << R"(/m/say "hi"\x.mp3)" << false << 0
        << R"(setObject(che.audio.start_file_as_playout, {"filePath":"/m/say \"hi\"\\x.mp3","loopback":false,"replace":false,"cycle":1}))";
    QTest::newRow("conversion fails") << "/m/a.mp3" << true << -2 << QString();
}

void TestAgoraSdk::mixing()
{
    QFETCH(QString, path);
    QFETCH(bool, conversionFails);
    QFETCH(int, result);
    QFETCH(QString, startCall);
    AgoraSDK *engine = startProxyEngine();
    QVERIFY(engine != nullptr);
    QSignalSpy started(SDKEventsBus::instance(), &SDKEventsBus::signal_onStartAudioMixing);
    // m_controller exists only once startProxyEngine() has run the vendor factory, so the path
    // conversion can be set to fail only from here on.
    m_controller->setPathConversionFails(conversionFails);
    m_controller->clearJournal();
    QCOMPARE(engine->startAudioMixing(path, false), result);
    // The signal and the mixing flag are expected in every row, also when the conversion fails;
    // that row differs in the result -2 and in the missing vendor call.
    QCOMPARE(started.count(), 1);
    QVERIFY(engine->isAudioMixing());
    QCOMPARE(callsNamed(QStringLiteral("setObject")), startCall.isEmpty() ? QStringList() : QStringList {startCall});
}

void TestAgoraSdk::mixingStopAndNoEngine()
{
    AgoraSDK *engine = makeEngine(false);
    m_ownEngines << engine;
    QCOMPARE(engine->getAudioMixingCurrentPosition(), 0); // never initialised: no engine to ask
    QCOMPARE(engine->getAudioMixingDuration(), -1);
    QCOMPARE(engine->init(QStringLiteral("{}")), 0);
    QCOMPARE(engine->startAudioMixing(QStringLiteral("/m/a.mp3"), false), 0);
    MessageCapture capture;
    // Stopping needs the path that was started. Another path is refused with -1 and the running
    // file goes on playing, as the flag checked below shows.
    QCOMPARE(engine->stopAudioMixing(QStringLiteral("/m/other.mp3")), -1);
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("different file, return")));
    QVERIFY(engine->isAudioMixing());
    QCOMPARE(engine->stopAudioMixing(QStringLiteral("/m/a.mp3")), 0);
    QVERIFY(!engine->isAudioMixing());
    // Released synchronously, the engine leaves the shared helper without a dangling engine.
    m_ownEngines.removeAll(engine);
    // The engine was taken off the list above because cleanup() would release it a second time.
    engine->release(true);
    QVERIFY(AgoraAudioMixingHelper::instance()->engine() == nullptr);
    // Without an engine the helper has nobody to ask and answers 0.
    QCOMPARE(AgoraAudioMixingHelper::instance()->mixingPlayedMs(), 0);
}

PELTO_QTEST_MAIN(TestAgoraSdk)
#include "tst_agorasdk.moc"
