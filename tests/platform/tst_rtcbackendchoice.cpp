// Which media back-end an engine of either kind joins with: the live one whenever the class names
// a media server (named after the engine was made, as the class information comes later), the
// synthetic one when none is named, and the variable's choice over both.
#include "platform/rtc/agora/IAgoraRtcEngine.h"
#include "platform/rtc/synthetic/SyntheticRtc.h"
#include "platform/rtc/trtc/ITRTCCloud.h"
#include "platform/rtc/webrtc/LiveMediaConfig.h"
#include "tests/platform/RtcProbe.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"

#include <QtTest>

using rtctest::EventRecorder;
using namespace pelto::test;

namespace {

// Upper bound for both waits in choice(). A wait ends as soon as its condition holds, so the full
// time is spent only when a row fails.
constexpr int kWaitMs = 5000;

// Records the same line, "joined", as the TRTC receiver below, so choice() can check either kind
// through one recorder reference.
class AgoraHandler : public agora::rtc::IRtcEngineEventHandler
{
public:
    EventRecorder events;
    void onJoinChannelSuccess(const char *, agora::rtc::uid_t, int) override { events.add("joined"); }
};

class TrtcHandler : public ITRTCCloudCallback
{
public:
    EventRecorder events;
    void onEnterRoom(int result) override
    {
        // TRTC reports the time taken as a positive number and a failure as a negative code, so a
        // refused entry must not count as a join.
        if (result > 0)
            events.add("joined");
    }
};

} // namespace

class TestRtcBackendChoice : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void choice_data();
    void choice();
};

void TestRtcBackendChoice::init()
{
    // Runs before each data row, so these defaults are in place when choice() makes its engine.
    // The 1 ms join delay keeps the synthetic rows short.
    synthrtc::Defaults quick;
    quick.timing.joinDelayMs = 1;
    quick.periodicReports = false;
    synthrtc::setDefaults(quick);
}

void TestRtcBackendChoice::cleanup()
{
    // Both settings outlive the engine of a row, so they are put back after each one, a failed row
    // included.
    synthrtc::setDefaults(synthrtc::Defaults());
    liveRtc::setLiveMediaConfig(liveRtc::LiveMediaConfig());
}

void TestRtcBackendChoice::choice_data()
{
    QTest::addColumn<bool>("trtc");
    QTest::addColumn<bool>("forcedSynthetic");
    QTest::addColumn<bool>("serverNamed");
    QTest::addColumn<bool>("live");
    // Three rows for each kind, six altogether. The third also names a server: the second shows
    // that this alone means live, so a synthetic result there comes from forcedSynthetic.
    for (const bool trtc : {false, true}) {
        const char *kind = trtc ? "trtc: " : "agora: ";
        QTest::newRow(qPrintable(QLatin1String(kind) + "no media server: synthetic"))
            << trtc << false << false << false;
        QTest::newRow(qPrintable(QLatin1String(kind) + "class names a media server: live"))
            << trtc << false << true << true;
        QTest::newRow(qPrintable(QLatin1String(kind) + "variable asks synthetic")) << trtc << true << true << false;
    }
}

void TestRtcBackendChoice::choice()
{
    QFETCH(bool, trtc);
    QFETCH(bool, forcedSynthetic);
    QFETCH(bool, serverNamed);
    QFETCH(bool, live);
    // A media server that refuses every session: a live join asks it and fails there.
    LocalHttpServer mediaServer;
    mediaServer.setFallback([](const HttpRecordedRequest &) {
        return HttpCannedAnswer::json(R"j({"janus":"error","error":{"code":490,"reason":"busy"}})j");
    });
    liveRtc::LiveMediaConfig config;
    config.forcedSynthetic = forcedSynthetic;
    config.source = liveRtc::SourceKind::TestPattern;
    liveRtc::setLiveMediaConfig(config);
    // rfind with position 0 can match only at the start, which makes this a prefix test. No server
    // has been named yet, so synthetic is expected even in the live rows.
    QCOMPARE(liveRtc::backendChoice(config).rfind("synthetic", 0), size_t(0));

    AgoraHandler agoraHandler;
    TrtcHandler trtcHandler;
    agora::rtc::IRtcEngine *engine = nullptr;
    ITRTCCloud *cloud = nullptr;
    if (trtc) {
        cloud = getTRTCShareInstance();
        cloud->addCallback(&trtcHandler);
    } else {
        engine = createAgoraRtcEngine();
        agora::rtc::RtcEngineContext context;
        context.eventHandler = &agoraHandler;
        context.appId = "0123456789abcdef0123456789abcdef";
        QCOMPARE(engine->initialize(context), 0);
    }
    // The class information arrives after the engine was made.
    if (serverNamed)
        liveRtc::setMediaServer(mediaServer.url(QStringLiteral("/janus")).toStdString());
    // Asks about the stored configuration, not the local config, which knows nothing of the server
    // named through setMediaServer.
    QCOMPARE(liveRtc::backendChoice(liveRtc::liveMediaConfig()).rfind(live ? "live" : "synthetic", 0), size_t(0));
    if (trtc) {
        TRTCParams params;
        params.sdkAppId = 1400000001;
        params.userId = "7";
        params.userSig = "room-pin";
        params.roomId = 50001;
        params.role = TRTCRoleAnchor;
        cloud->enterRoom(params, TRTCAppSceneVideoCall);
    } else {
        QCOMPARE(engine->joinChannel("room-pin", "50001", "", 7), 0);
    }
    EventRecorder &events = trtc ? trtcHandler.events : agoraHandler.events;
    if (live) {
        // The wait keeps the event loop running. The request is the proof of a live join, since
        // the refusal means "joined" is not to be expected.
        QTRY_VERIFY_WITH_TIMEOUT(!mediaServer.requests().isEmpty(), kWaitMs);
        QVERIFY(!EventRecorder::contains(events.lines(), "joined"));
    } else {
        // The join is awaited first; an empty request list before that point would prove nothing.
        QVERIFY(events.waitForLine("joined", kWaitMs));
        QVERIFY(mediaServer.requests().isEmpty());
    }
    if (trtc) {
        // trtcHandler is a local of this function, so it is unregistered before the shared
        // instance goes and before it is destroyed itself.
        cloud->removeCallback(&trtcHandler);
        destroyTRTCShareInstance();
    } else {
        // Asks for a synchronous release, so that agoraHandler, also a local, is no longer in use
        // when the function returns.
        engine->release(true);
    }
}

PELTO_QTEST_MAIN(TestRtcBackendChoice)
#include "tst_rtcbackendchoice.moc"
