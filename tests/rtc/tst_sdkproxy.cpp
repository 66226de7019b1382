// The engine proxy's results and guards, and the engine group's switch, over recording fake engines.
#include "rtc/AVSDK.h"
#include "rtc/SDKEventsBus.h"
#include "rtc/SDKGroup.h"
#include "rtc/SDKProxy.h"
#include "rtc/SdkMemory.h"
#include "tests/support/FakeSdkEngine.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"

#include <QWidget>

using pelto::test::FakeSdkEngine;
using pelto::test::FakeSdkScript;
using pelto::test::MessageCapture;
using pelto::test::TestServices;

namespace {

const QString kConfig = QStringLiteral(R"({"agoraLogDir":"/tmp/a.log","tencentLogDir":"/tmp"})");

// Each name has three uses: the key in callProxy's table, the key of the fake's scripted results
// and the operation in the journal. Spelling must agree in all of them, and a name added here
// needs an entry in that table.
const QStringList kGuardedOperations = {
    QStringLiteral("enableLocalAudio"),
    QStringLiteral("enableRemoteAudio"),
    QStringLiteral("enableRemoteVideo"),
    QStringLiteral("enableLocalVideoDataSend"),
    QStringLiteral("getAudioInputDevices"),
    QStringLiteral("getAudioOutputDevices"),
    QStringLiteral("getVideoDevices"),
    QStringLiteral("pauseAudioMixing"),
    QStringLiteral("resumeAudioMixing"),
    QStringLiteral("setAudioInputDevice"),
    QStringLiteral("setAudioOutputDevice"),
    QStringLiteral("setVideoDevice"),
    QStringLiteral("setVideoProfile"),
    QStringLiteral("setupLocalVideo"),
    QStringLiteral("setupRemoteVideo"),
    QStringLiteral("startAudioMixing"),
    QStringLiteral("stopAudioMixing"),
    QStringLiteral("stopAllAudioMixing"),
    QStringLiteral("testAudioInput"),
    QStringLiteral("stopTestAudioInput"),
    QStringLiteral("testAudioOutput"),
    QStringLiteral("stopTestAudioOutput"),
    QStringLiteral("testVideo"),
    QStringLiteral("stopTestVideo"),
    QStringLiteral("testNetworkSpeed"),
    QStringLiteral("stopTestNetworkSpped"),
    QStringLiteral("disableAgoraMicphoneAgc"),
    QStringLiteral("joinClass"),
    QStringLiteral("leaveClass"),
};

// Matches getAudioInputDevices, getAudioOutputDevices and getVideoDevices; the set operations end
// in Device and fall out.
bool isDeviceList(const QString &operation)
{
    return operation.startsWith(QLatin1String("get")) && operation.endsWith(QLatin1String("Devices"));
}

// Calls the proxy operation of that name; device lists land in devices.
int callProxy(const QString &operation, QVector<AVSDK::DeviceInfo> &devices)
{
    // Fetched on each call, because tests destroy and rebuild the proxy.
    SDKProxy *p = SDKProxy::instance();
    static QWidget *const noView = nullptr;
    // The table is built anew for each call since its lambdas refer to this call's p and devices;
    // they must not be kept after the function returns.
    const QHash<QString, std::function<int()>> calls = {
        {QStringLiteral("enableLocalAudio"), [&] { return p->enableLocalAudio(true); }},
        {QStringLiteral("enableRemoteAudio"), [&] { return p->enableRemoteAudio(8, true); }},
        {QStringLiteral("enableRemoteVideo"), [&] { return p->enableRemoteVideo(8, false); }},
        {QStringLiteral("enableLocalVideoDataSend"), [&] { return p->enableLocalVideoDataSend(true); }},
        {QStringLiteral("getAudioInputDevices"), [&] { return p->getAudioInputDevices(devices); }},
        {QStringLiteral("getAudioOutputDevices"), [&] { return p->getAudioOutputDevices(devices); }},
        {QStringLiteral("getVideoDevices"), [&] { return p->getVideoDevices(devices); }},
        {QStringLiteral("pauseAudioMixing"), [&] { return p->pauseAudioMixing(); }},
        {QStringLiteral("resumeAudioMixing"), [&] { return p->resumeAudioMixing(); }},
        {QStringLiteral("setAudioInputDevice"),
            [&] { return p->setAudioInputDevice(QStringLiteral("m1"), QStringLiteral("Mic")); }},
        {QStringLiteral("setAudioOutputDevice"),
            [&] { return p->setAudioOutputDevice(QStringLiteral("s1"), QStringLiteral("Spk")); }},
        {QStringLiteral("setVideoDevice"),
            [&] { return p->setVideoDevice(QStringLiteral("c1"), QStringLiteral("Cam")); }},
        {QStringLiteral("setVideoProfile"),
            [&] {
                return p->setVideoProfile(AVSDK::VideoProfile {42, 250000, 320, 240, 15});
            }},
        {QStringLiteral("setupLocalVideo"), [&] { return p->setupLocalVideo(7, noView); }},
        {QStringLiteral("setupRemoteVideo"), [&] { return p->setupRemoteVideo(8, noView); }},
        {QStringLiteral("startAudioMixing"), [&] { return p->startAudioMixing(QStringLiteral("/tmp/a.mp3"), false); }},
        {QStringLiteral("stopAudioMixing"), [&] { return p->stopAudioMixing(QStringLiteral("/tmp/a.mp3")); }},
        {QStringLiteral("stopAllAudioMixing"), [&] { return p->stopAllAudioMixing(); }},
        {QStringLiteral("testAudioInput"), [&] { return p->testAudioInput(200); }},
        {QStringLiteral("stopTestAudioInput"), [&] { return p->stopTestAudioInput(); }},
        {QStringLiteral("testAudioOutput"), [&] { return p->testAudioOutput(QStringLiteral("/tmp/t.wav")); }},
        {QStringLiteral("stopTestAudioOutput"), [&] { return p->stopTestAudioOutput(); }},
        {QStringLiteral("testVideo"), [&] { return p->testVideo(noView); }},
        {QStringLiteral("stopTestVideo"), [&] { return p->stopTestVideo(); }},
        {QStringLiteral("testNetworkSpeed"), [&] { return p->testNetworkSpeed(); }},
        {QStringLiteral("stopTestNetworkSpped"), [&] { return p->stopTestNetworkSpped(); }},
        {QStringLiteral("disableAgoraMicphoneAgc"), [&] { return p->disableAgoraMicphoneAgc(); }},
        {QStringLiteral("joinClass"),
            [&] { return p->joinClass(QStringLiteral("50001"), 7, noView, QStringLiteral("key")); }},
        {QStringLiteral("leaveClass"), [&] { return p->leaveClass(); }},
    };
    // A name missing from the table yields an empty std::function, and calling that throws
    // std::bad_function_call.
    return calls.value(operation)();
}

} // namespace

// The tests read the journal of the scripted fakes, where each entry starts with the engine kind,
// as in "1:leaveClass()". Where a test must see the middle of a switch, it registers a factory
// that makes its calls before it returns the new engine.
class TestSdkProxy : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void kindFunctions_data();
    void kindFunctions();
    void defaults();
    void startBuildsGroupAndFirstEngine();
    void kindWithoutEngineLeavesNone();
    void proxyResults_data();
    void proxyResults();
    void screenSharingNeverReachesEngine();
    void getSdkType();
    void switchReplaysRememberedSettings_data();
    void switchReplaysRememberedSettings();
    void switchRefusals_data();
    void switchRefusals();
    void leaveNeverReportedEndsAtTheBound();
    void secondSwitchInsideTheWait();
    void changeLogFileByKind_data();
    void changeLogFileByKind();

private:
    void start(bool withEngines = true);
    std::shared_ptr<FakeSdkScript> m_script;
};

// Starts no engine, so that a test can choose to have none or prepare its script first. The new
// script begins with an empty journal.
void TestSdkProxy::init()
{
    SdkMemory::reset();
    AVSDK::SDKGroup::clearEngineFactories();
    TestServices::reset<SDKProxy>();
    m_script = std::make_shared<FakeSdkScript>();
}

void TestSdkProxy::cleanup()
{
    TestServices::reset<SDKProxy>();
    AVSDK::SDKGroup::clearEngineFactories();
    SdkMemory::reset();
}

// Without factories AVSDK::init still answers 0 and builds the group, only with no engine in it.
// The check inside returns from this helper alone, so a failed start does not stop the calling
// test.
void TestSdkProxy::start(bool withEngines)
{
    if (withEngines)
        FakeSdkEngine::registerFactories(m_script);
    QCOMPARE(AVSDK::init(kConfig), 0);
}

// Only kinds 1, 4 and 5 have engines. For the rest the two conversions differ: kind 2 gives -1
// from toValidSDKCore and 0 from toSDKCoreOrNone.
void TestSdkProxy::kindFunctions_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("valid");
    QTest::addColumn<int>("orNone");
    for (int kind = 0; kind <= 6; ++kind) {
        const bool engineKind = kind == 1 || kind == 4 || kind == 5;
        QTest::addRow("%d", kind) << kind << (engineKind ? kind : -1) << (engineKind ? kind : 0);
    }
}

void TestSdkProxy::kindFunctions()
{
    QFETCH(int, kind);
    QFETCH(int, valid);
    QFETCH(int, orNone);
    QCOMPARE(AVSDK::toValidSDKCore(kind), valid);
    QCOMPARE(AVSDK::toSDKCoreOrNone(kind), orNone);
}

// The leave wait has a 5000 ms bound, and a fresh profile is -1 in each field, the value a switch
// replays when no profile was set. Gain control counts as enabled until someone turns it off, so a
// switch then replays nothing for it.
void TestSdkProxy::defaults()
{
    AVSDK::SDKGroup group;
    QCOMPARE(group.leavePassMs(), 100);
    QCOMPARE(group.leaveBoundMs(), 5000);
    const AVSDK::VideoProfile profile;
    QCOMPARE(QVector<int>({profile.profile, profile.bitrate, profile.width, profile.height, profile.fps}),
        QVector<int>(5, -1));
    QVERIFY(SdkMemory::instance()->agcEnabled);
}

void TestSdkProxy::startBuildsGroupAndFirstEngine()
{
    start();
    QVERIFY(SDKProxy::instance()->group() != nullptr);
    QCOMPARE(SDKProxy::instance()->group()->configText(), kConfig);
    QCOMPARE(m_script->journal, QStringList {"1:init(" + kConfig + ")"});
    QCOMPARE(SDKProxy::instance()->getSdkType(), 1);
    // Looked up by name, because a type without registration gives UnknownType here; starting must
    // have registered them all.
    for (const char *type : {"agora::rtc::USER_OFFLINE_REASON_TYPE", "agora::rtc::RtcStats", "AVSDK::SDKCore",
             "AVSDK::DeviceInfo", "QVector<AVSDK::DeviceInfo>"})
        QVERIFY2(QMetaType::type(type) != QMetaType::UnknownType, type);
}

void TestSdkProxy::kindWithoutEngineLeavesNone()
{
    start(false);
    MessageCapture capture;
    QVERIFY(SDKProxy::instance()->group()->engine() == nullptr);
    QCOMPARE(SDKProxy::instance()->enableLocalAudio(true), 3);
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("no sdk")));
}

// The proxy translates: 0 from the engine stays 0, a failure such as -7 becomes 4, no engine is 3
// and a pending switch is 2. Every listed operation runs in all four states.
void TestSdkProxy::proxyResults_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("result");
    for (const QString &operation : kGuardedOperations) {
        QTest::addRow("%s, engine answers 0", qPrintable(operation)) << operation << "ok" << 0;
        QTest::addRow("%s, engine answers -7", qPrintable(operation)) << operation << "fails" << 4;
        QTest::addRow("%s, no engine", qPrintable(operation)) << operation << "none" << 3;
        // A join during a switch is kept for the new engine and reported done.
        QTest::addRow("%s, in a switch", qPrintable(operation))
            << operation << "switch" << (operation == "joinClass" ? 0 : 2);
    }
}

void TestSdkProxy::proxyResults()
{
    QFETCH(QString, operation);
    QFETCH(QString, state);
    QFETCH(int, result);
    // Three blank entries to start with, so the last check can tell a list that was emptied from
    // one never touched.
    QVector<AVSDK::DeviceInfo> devices(3);
    // No operation is expected to answer -100, so a call that never ran shows up.
    int answer = -100;
    MessageCapture capture;
    if (state == "ok" || state == "fails") {
        start();
        if (state == "fails")
            m_script->results[operation] = -7;
        if (operation == "leaveClass")
            m_script->leaveReported = false;
        answer = callProxy(operation, devices);
        QVERIFY(m_script->journal.last().startsWith("1:" + operation + "("));
    } else if (state == "none") {
        start(false);
        answer = callProxy(operation, devices);
        QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("no sdk")));
    } else {
        start();
        // The factory runs while the switch is pending: what it calls sees the switch.
        AVSDK::SDKGroup::registerEngineFactory(5, [&](AVSDK::SDKCore kind) {
            // Replaces the kind-5 factory from start(); the call is made before the new engine
            // exists, so only the proxy can answer it.
            answer = callProxy(operation, devices);
            return new FakeSdkEngine(kind, m_script);
        });
        QVERIFY(SDKProxy::instance()->switchSDK(5));
        // Join and leave have their own texts: a join is stored for the new engine and a leave
        // drops a stored one. These two and the video profile are logged as information, the rest
        // as warnings.
        const bool infoLevel = operation == "setVideoProfile" || operation == "joinClass" || operation == "leaveClass";
        const QString text = operation == "joinClass" ? QStringLiteral("in switch, cache join")
            : operation == "leaveClass"               ? QStringLiteral("in switch, clear join cache")
                                                      : QStringLiteral("in switch");
        QVERIFY2(capture.hasMessage(infoLevel ? QtInfoMsg : QtWarningMsg, text), qPrintable(capture.text()));
        // The stored join reaches the new engine with the same arguments, without a second call
        // from here.
        if (operation == "joinClass")
            QVERIFY(m_script->journal.contains(QStringLiteral("5:joinClass(50001,7,null,key)")));
    }
    QCOMPARE(answer, result);
    // A call refused for lack of an engine or during a switch empties the list. With an engine the
    // list is filled even when the answer is 4, since the fake hands over its devices along with
    // the -7.
    if (isDeviceList(operation))
        QCOMPARE(devices, (result == 2 || result == 3) ? QVector<AVSDK::DeviceInfo>() : FakeSdkEngine::sampleDevices());
}

void TestSdkProxy::screenSharingNeverReachesEngine()
{
    start();
    m_script->journal.clear();
    // 1 is an answer of the proxy's own, given although an engine runs.
    QCOMPARE(SDKProxy::instance()->startScreenCapture(nullptr, QRect(0, 0, 10, 10)), 1);
    QCOMPARE(SDKProxy::instance()->stopScreenCapture(), 1);
    QVERIFY(m_script->journal.isEmpty());
}

void TestSdkProxy::getSdkType()
{
    start();
    QCOMPARE(SDKProxy::instance()->getSdkType(), 1);
    int duringSwitch = -100;
    int targetDuringSwitch = -100;
    // During the switch the type is 0 while isInSwitch already names the target 4; without an
    // engine it is -1 with a critical message. Callers can so tell "not now" from "none at all".
    AVSDK::SDKGroup::registerEngineFactory(4, [&](AVSDK::SDKCore kind) {
        duringSwitch = SDKProxy::instance()->getSdkType();
        SDKProxy::instance()->isInSwitch(&targetDuringSwitch);
        return new FakeSdkEngine(kind, m_script);
    });
    QVERIFY(SDKProxy::instance()->switchSDK(4));
    QCOMPARE(duringSwitch, 0);
    QCOMPARE(targetDuringSwitch, 4);
    QCOMPARE(SDKProxy::instance()->getSdkType(), 4);

    Singleton<SDKProxy>::destroy();
    AVSDK::SDKGroup::clearEngineFactories();
    QCOMPARE(AVSDK::init(kConfig), 0);
    MessageCapture capture;
    QCOMPARE(SDKProxy::instance()->getSdkType(), -1);
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("no sdk")));
}

// The order is fixed: the old engine leaves and is released before the new one gets init, then
// come the stored join, the gain control and the profile. The class joined before the switch,
// 50001, is not joined again; only the join made during the switch, 50002, is.
void TestSdkProxy::switchReplaysRememberedSettings_data()
{
    QTest::addColumn<bool>("remember");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("profile, gain control and a join during the switch")
        << true
        << QStringList {"1:joinClass(50001,7,null,key)", "1:disableAgoraMicphoneAgc()",
               "1:setVideoProfile(42,250000,320,240,15)", "1:leaveClass()", "1:release(false)",
               "5:init(" + kConfig + ")", "5:joinClass(50002,7,null,key2)", "5:disableAgoraMicphoneAgc()",
               "5:setVideoProfile(42,250000,320,240,15)"};
    // No join and no gain control are replayed, but the profile is, with its unset values of -1.
    QTest::newRow("nothing remembered") << false
                                        << QStringList {"1:joinClass(50001,7,null,key)", "1:leaveClass()",
                                               "1:release(false)", "5:init(" + kConfig + ")",
                                               "5:setVideoProfile(-1,-1,-1,-1,-1)"};
}

void TestSdkProxy::switchReplaysRememberedSettings()
{
    QFETCH(bool, remember);
    QFETCH(QStringList, expected);
    start();
    m_script->journal.clear();
    SDKProxy *proxy = SDKProxy::instance();
    QCOMPARE(proxy->joinClass(QStringLiteral("50001"), 7, nullptr, QStringLiteral("key")), 0);
    if (remember) {
        QCOMPARE(proxy->disableAgoraMicphoneAgc(), 0);
        QCOMPARE(proxy->setVideoProfile(AVSDK::VideoProfile {42, 250000, 320, 240, 15}), 0);
        // Must come after start(), which registers its own factory for kind 5 and would replace
        // this one.
        AVSDK::SDKGroup::registerEngineFactory(5, [&](AVSDK::SDKCore kind) {
            proxy->joinClass(QStringLiteral("50002"), 7, nullptr, QStringLiteral("key2"));
            return new FakeSdkEngine(kind, m_script);
        });
    }
    QVERIFY(proxy->switchSDK(5));
    QCOMPARE(m_script->journal, expected);
    QCOMPARE(m_script->destroyed, 1);
    QCOMPARE(proxy->getSdkType(), 5);
    // The stored join is used up, otherwise the next switch would join that class again.
    QVERIFY(!SdkMemory::instance()->joinCache.valid);
}

// Switching to the running kind clears the stored join, while a kind without an engine is refused
// and leaves it alone.
void TestSdkProxy::switchRefusals_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("cacheCleared");
    QTest::newRow("same kind") << 1 << true;
    for (int kind : {0, 2, 3, 6})
        QTest::addRow("kind %d", kind) << kind << false;
}

void TestSdkProxy::switchRefusals()
{
    QFETCH(int, kind);
    QFETCH(bool, cacheCleared);
    start();
    m_script->journal.clear();
    // Set by hand to stand for a join stored during a switch.
    SdkMemory::instance()->joinCache.valid = true;
    MessageCapture capture;
    QVERIFY(!SDKProxy::instance()->switchSDK(kind));
    QVERIFY(m_script->journal.isEmpty());
    QCOMPARE(m_script->created, 1);
    QCOMPARE(SDKProxy::instance()->getSdkType(), 1);
    QCOMPARE(SdkMemory::instance()->joinCache.valid, !cacheCleared);
    QCOMPARE(capture.hasMessage(QtInfoMsg, QStringLiteral("same sdk")), cacheCleared);
}

void TestSdkProxy::leaveNeverReportedEndsAtTheBound()
{
    start();
    // The fake now keeps silent about the leave, so the wait can end only at its bound; 20 ms in
    // place of 5000 keeps the test short.
    m_script->leaveReported = false;
    SDKProxy::instance()->group()->setLeaveWait(1, 20);
    QCOMPARE(SDKProxy::instance()->joinClass(QStringLiteral("50001"), 7, nullptr, QStringLiteral("key")), 0);
    MessageCapture capture;
    QVERIFY(SDKProxy::instance()->switchSDK(5));
    QVERIFY(
        capture.hasMessage(QtWarningMsg, QStringLiteral("own leave not reported within 20 ms, releasing the engine")));
    QVERIFY(m_script->journal.contains(QStringLiteral("1:release(false)")));
    QCOMPARE(SDKProxy::instance()->getSdkType(), 5);
}

// A switch asked for during the wait only changes the target: it returns true and the outer switch
// goes on to kind 4. Kind 5 is never built, so two engines are created in all, kinds 1 and 4.
void TestSdkProxy::secondSwitchInsideTheWait()
{
    start();
    QCOMPARE(SDKProxy::instance()->joinClass(QStringLiteral("50001"), 7, nullptr, QStringLiteral("key")), 0);
    bool nested = false;
    int kindSeenByNested = -100;
    // Runs inside the outer switchSDK call, during its wait for the old engine's leave.
    m_script->whileLeaving = [&] {
        // The old engine is still current while the switch waits for its leave.
        kindSeenByNested = SDKProxy::instance()->getSdkType();
        nested = SDKProxy::instance()->switchSDK(4);
    };
    m_script->journal.clear();
    MessageCapture capture;
    QVERIFY(SDKProxy::instance()->switchSDK(5));
    QVERIFY(nested);
    QCOMPARE(kindSeenByNested, 1);
    QVERIFY(capture.hasMessage(QtInfoMsg, QStringLiteral("already in switch")));
    QCOMPARE(m_script->journal,
        (QStringList {
            "1:leaveClass()", "1:release(false)", "4:init(" + kConfig + ")", "4:setVideoProfile(-1,-1,-1,-1,-1)"}));
    QCOMPARE(m_script->created, 2);
    QCOMPARE(SDKProxy::instance()->getSdkType(), 4);
}

// The path kind says which remembered path changes, and the engine hears of it only if it is of
// that same kind.
void TestSdkProxy::changeLogFileByKind_data()
{
    QTest::addColumn<int>("engineKind");
    QTest::addColumn<int>("pathKind");
    QTest::addColumn<bool>("forwarded");
    QTest::newRow("kind 5 while the Agora-kind engine runs") << 1 << 5 << false;
    QTest::newRow("kind 1 while the kind-4 engine runs") << 4 << 1 << false;
    QTest::newRow("kind 1 while the kind-1 engine runs") << 1 << 1 << true;
    QTest::newRow("kind 5 while the kind-5 engine runs") << 5 << 5 << true;
}

void TestSdkProxy::changeLogFileByKind()
{
    QFETCH(int, engineKind);
    QFETCH(int, pathKind);
    QFETCH(bool, forwarded);
    start();
    // start() already runs kind 1, and switchSDK refuses the kind that runs.
    if (engineKind != 1)
        QVERIFY(SDKProxy::instance()->switchSDK(engineKind));
    // Drops the entries of start and switch, so the journal shows only this change.
    m_script->journal.clear();
    SDKProxy::instance()->changeLogFile(pathKind, QStringLiteral("/tmp/new.log"));
    // Remembered whether or not it is forwarded: kind 1 under agoraLogPath, kind 5 under
    // tencentLogPath.
    QCOMPARE(pathKind == 1 ? SdkMemory::instance()->agoraLogPath : SdkMemory::instance()->tencentLogPath,
        QStringLiteral("/tmp/new.log"));
    QCOMPARE(m_script->journal,
        forwarded ? QStringList {QStringLiteral("%1:changeLogFile(/tmp/new.log)").arg(engineKind)} : QStringList());
}

PELTO_QTEST_GUILESS_MAIN(TestSdkProxy)
#include "tst_sdkproxy.moc"
