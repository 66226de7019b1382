// The engine event bus: the kind filter, user-id texts, unfiltered errors and the device callback.
#include "rtc/AVSDK.h"
#include "rtc/IDeviceCallback.h"
#include "rtc/SDKEventsBus.h"
#include "rtc/SDKGroup.h"
#include "rtc/SDKProxy.h"
#include "rtc/SdkMemory.h"
#include "session/StudentCurrentUser.h"
#include "session/TeacherCurrentUser.h"
#include "tests/support/FakeSdkEngine.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QThread>

using pelto::test::FakeSdkEngine;
using pelto::test::FakeSdkScript;

namespace {

// Turns each callback into one line of text, so a test compares order, kind and arguments in a
// single list.
class RecordingDeviceCallback : public IDeviceCallback
{
public:
    QStringList calls;
    void onAudioOutputDevicesChanged(int kind, const QVector<AVSDK::DeviceInfo> &list) override
    {
        add("speakers", kind, list);
    }
    void onAudioInputDevicesChanged(int kind, const QVector<AVSDK::DeviceInfo> &list) override
    {
        add("microphones", kind, list);
    }
    void onVideoDevicesChanged(int kind, const QVector<AVSDK::DeviceInfo> &list) override
    {
        add("cameras", kind, list);
    }
    void onAudioInputDeviceSwitched() override { calls << "microphone switched"; }
    void onAudioOutputDeviceSwitched() override { calls << "speaker switched"; }
    void onVideoDeviceSwitched() override { calls << "camera switched"; }

private:
    // Keeps only the first device's id: kind 5 with the sample list gives "microphones 5 fake-0".
    // An empty list gives an empty id, which leaves a space at the end.
    void add(const char *what, int kind, const QVector<AVSDK::DeviceInfo> &list)
    {
        calls << QStringLiteral("%1 %2 %3").arg(what).arg(kind).arg(list.isEmpty() ? QString() : list.first().id);
    }
};

// Sets both users, so the outcome does not depend on which of them the bus consults. Each is read,
// changed and written back to keep its other fields.
void setOwnUserId(const QString &id)
{
    StudentUserInfo student = StudentCurrentUser::instance()->userInfo();
    student.id = id;
    StudentCurrentUser::instance()->setUserInfo(student);
    TeacherUserInfo teacher = TeacherCurrentUser::instance()->userInfo();
    teacher.id = id;
    TeacherCurrentUser::instance()->setUserInfo(teacher);
}

} // namespace

// Each test starts from a fresh proxy with a running kind-1 fake engine. The bus is a singleton
// that lives through all of them, so whatever a test sets on it must be undone in cleanup.
class TestSdkEventsBus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void kindFilter_data();
    void kindFilter();
    void uidZeroIsTheOwnUser_data();
    void uidZeroIsTheOwnUser();
    void argumentsOfFilteredEvents();
    void devicesReachTheRegisteredCallback();
    void otherThreadReachesGuiListenerQueued();

private:
    std::shared_ptr<FakeSdkScript> m_script;
};

// Once before all tests: Qt has to know custom argument types before it can queue them or record
// them in a spy.
void TestSdkEventsBus::initTestCase()
{
    AVSDK::registerSdkMetaTypes();
}

// Order matters: the old proxy and factories go first, then the fakes are registered, and only
// then AVSDK::init builds an engine, which it can do only from a registered factory.
void TestSdkEventsBus::init()
{
    SdkMemory::reset();
    Singleton<SDKProxy>::destroy();
    AVSDK::SDKGroup::clearEngineFactories();
    m_script = std::make_shared<FakeSdkScript>();
    FakeSdkEngine::registerFactories(m_script);
    AVSDK::init(QStringLiteral("{}"));
}

// The callback was a local of the test and is gone by now, so the bus must not keep its pointer
// into the next test. The own id lives in singletons and is cleared for the same reason.
void TestSdkEventsBus::cleanup()
{
    SDKEventsBus::instance()->setDeviceCallback(nullptr);
    Singleton<SDKProxy>::destroy();
    AVSDK::SDKGroup::clearEngineFactories();
    setOwnUserId(QString());
}

// Filtered events pass only if their kind is that of the engine now current. Kind 5 fails even
// during the switch to 5, because no engine is current until that switch ends.
void TestSdkEventsBus::kindFilter_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("eventKind");
    QTest::addColumn<bool>("filteredPass");
    QTest::newRow("the current kind") << "engine 1" << 1 << true;
    QTest::newRow("another kind") << "engine 1" << 5 << false;
    QTest::newRow("the old kind after a switch") << "engine 5" << 1 << false;
    QTest::newRow("during a switch") << "switching" << 5 << false;
    QTest::newRow("no engine") << "none" << 1 << false;
}

void TestSdkEventsBus::kindFilter()
{
    QFETCH(QString, state);
    QFETCH(int, eventKind);
    QFETCH(bool, filteredPass);
    SDKEventsBus *bus = SDKEventsBus::instance();
    QSignalSpy joined(bus, &SDKEventsBus::signal_onSelfJoined);
    QSignalSpy left(bus, &SDKEventsBus::signal_onSelfLeaved);
    QSignalSpy userJoined(bus, &SDKEventsBus::signal_onUserJoined);
    QSignalSpy volume(bus, &SDKEventsBus::signal_onUserVolume);
    QSignalSpy network(bus, &SDKEventsBus::signal_onNetworkStateChanged);
    QSignalSpy bitrate(bus, &SDKEventsBus::signal_onVideoBitrate);
    QSignalSpy errors(bus, &SDKEventsBus::signal_onError);
    QSignalSpy deviceErrors(bus, &SDKEventsBus::signal_onDeviceError);
    QSignalSpy lastmile(bus, &SDKEventsBus::signal_onLastmailQuality);

    // One event of each sort, so every spy ends at 0 or 1. The join is sent with true, since with
    // false it would emit nothing whatever the kind.
    auto emitAll = [&] {
        bus->emitSelfJoined(eventKind, true, QStringLiteral("50001"), 7);
        bus->emitSelfLeaved(eventKind);
        bus->emitUserJoined(eventKind, 8);
        bus->emitUserVolume(eventKind, 8, 100);
        bus->emitNetworkLost(eventKind, true);
        bus->emitVideoBitrate(eventKind, 300);
        bus->emitError(eventKind, 1005, QString());
        bus->emitDeviceError(eventKind, QStringLiteral("mic"), 2, 10001, QString());
        bus->emitLastmileQuality(2);
    };
    if (state == "engine 5") {
        QVERIFY(SDKProxy::instance()->switchSDK(5));
        emitAll();
    } else if (state == "switching") {
        // Replaces the kind-5 factory from init(). It is called while the switch is pending, which
        // puts the events in the gap between the engines.
        AVSDK::SDKGroup::registerEngineFactory(5, [&](AVSDK::SDKCore kind) {
            emitAll();
            return new FakeSdkEngine(kind, m_script);
        });
        QVERIFY(SDKProxy::instance()->switchSDK(5));
    } else if (state == "none") {
        // init() has built an engine already; taking down the proxy and the factories and starting
        // again leaves a group without one.
        Singleton<SDKProxy>::destroy();
        AVSDK::SDKGroup::clearEngineFactories();
        AVSDK::init(QStringLiteral("{}"));
        emitAll();
    } else {
        emitAll();
    }
    const int filtered = filteredPass ? 1 : 0;
    QCOMPARE(joined.count(), filtered);
    QCOMPARE(left.count(), filtered);
    QCOMPARE(userJoined.count(), filtered);
    QCOMPARE(volume.count(), filtered);
    QCOMPARE(network.count(), filtered);
    QCOMPARE(bitrate.count(), filtered);
    // Errors, device errors and the network test are never filtered.
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().at(0).toInt(), eventKind);
    QCOMPARE(deviceErrors.count(), 1);
    QCOMPARE(lastmile.count(), 1);
}

// Uid 0 becomes the own user's id; without one it stays the text 0. Other uids are only turned
// into text.
void TestSdkEventsBus::uidZeroIsTheOwnUser_data()
{
    QTest::addColumn<QString>("ownId");
    QTest::addColumn<int>("uid");
    QTest::addColumn<QString>("text");
    QTest::newRow("own user") << "20001" << 0 << "20001";
    QTest::newRow("nobody logged in") << "" << 0 << "0";
    QTest::newRow("another member") << "20001" << 30001 << "30001";
}

void TestSdkEventsBus::uidZeroIsTheOwnUser()
{
    QFETCH(QString, ownId);
    QFETCH(int, uid);
    QFETCH(QString, text);
    setOwnUserId(ownId);
    SDKEventsBus *bus = SDKEventsBus::instance();
    QSignalSpy volume(bus, &SDKEventsBus::signal_onUserVolume);
    QSignalSpy quality(bus, &SDKEventsBus::signal_onNetworkQuality);
    bus->emitUserVolume(1, uid, 90);
    bus->emitNetworkQuality(1, uid, 1, 2);
    QCOMPARE(volume.count(), 1);
    QCOMPARE(volume.first().at(0).toString(), text);
    QCOMPARE(quality.first().at(0).toString(), text);
}

void TestSdkEventsBus::argumentsOfFilteredEvents()
{
    SDKEventsBus *bus = SDKEventsBus::instance();
    QSignalSpy joined(bus, &SDKEventsBus::signal_onSelfJoined);
    QSignalSpy network(bus, &SDKEventsBus::signal_onNetworkStateChanged);
    QSignalSpy muted(bus, &SDKEventsBus::signal_onLocalAudioMuteChanged);
    QSignalSpy userMuted(bus, &SDKEventsBus::signal_UserMuteVideo);
    bus->emitSelfJoined(1, false, QStringLiteral("50001"), 7);
    // With false as its second argument the join emits nothing, though the kind is current.
    QCOMPARE(joined.count(), 0);
    bus->emitSelfJoined(1, true, QStringLiteral("50001"), 7);
    QCOMPARE(joined.first(), (QList<QVariant> {QStringLiteral("50001"), QStringLiteral("7")}));
    bus->emitNetworkLost(1, true);
    bus->emitNetworkLost(1, false);
    // The flag is turned round: lost true arrives as state false. The audio event below does the
    // same, enabled false arriving as muted true, while the video mute passes unchanged.
    QCOMPARE(network.at(0).at(0).toBool(), false);
    QCOMPARE(network.at(1).at(0).toBool(), true);
    bus->emitLocalAudioEnabled(1, false);
    QCOMPARE(muted.first().at(0).toBool(), true);
    bus->emitUserMuteVideo(1, 0, true);
    QCOMPARE(userMuted.first(), (QList<QVariant> {QStringLiteral("0"), true}));
}

void TestSdkEventsBus::devicesReachTheRegisteredCallback()
{
    SDKEventsBus *bus = SDKEventsBus::instance();
    const QVector<AVSDK::DeviceInfo> list = FakeSdkEngine::sampleDevices();
    bus->emitAudioInputDevicesChanged(5, list); // nobody registered: goes nowhere
    RecordingDeviceCallback callback;
    bus->setDeviceCallback(&callback);
    bus->emitAudioInputDevicesChanged(5, list);
    bus->emitAudioOutputDevicesChanged(5, list);
    // The current engine is kind 1, yet lists of kinds 5 and 4 arrive: device lists are not
    // filtered and carry their kind along.
    bus->emitVideoDevicesChanged(4, list);
    SDKProxy::instance()->setAudioInputDevice(QStringLiteral("m1"), QStringLiteral("Mic"));
    SDKProxy::instance()->setAudioOutputDevice(QStringLiteral("s1"), QStringLiteral("Speaker"));
    SDKProxy::instance()->setVideoDevice(QStringLiteral("c1"), QStringLiteral("Camera"));
    QCOMPARE(callback.calls,
        (QStringList {"microphones 5 fake-0", "speakers 5 fake-0", "cameras 4 fake-0", "microphone switched",
            "speaker switched", "camera switched"}));
    QCOMPARE(SDKProxy::instance()->getCurrentAudioInputDevice(),
        AVSDK::DevicePair(QStringLiteral("m1"), QStringLiteral("Mic")));
}

void TestSdkEventsBus::otherThreadReachesGuiListenerQueued()
{
    QObject listener;
    QThread *seenOn = nullptr;
    QString seenUid;
    // With a context object the connection follows the threads: an emit on another thread is
    // queued to the one the listener lives on. The lambda thus runs on this thread and shares the
    // locals with the test without a lock.
    connect(SDKEventsBus::instance(), &SDKEventsBus::signal_onUserJoined, &listener, [&](const QString &uid) {
        seenOn = QThread::currentThread();
        seenUid = uid;
    });
    QSignalSpy spy(SDKEventsBus::instance(), &SDKEventsBus::signal_onUserJoined);
    QThread *vendor = QThread::create([] { SDKEventsBus::instance()->emitUserJoined(1, 30001); });
    vendor->start();
    // wait() blocks without running this thread's event loop, so the queued call cannot slip in
    // before the check below. Deleting the thread object is allowed only once it has finished.
    QVERIFY(vendor->wait(5000));
    delete vendor;
    QVERIFY(seenOn == nullptr); // queued: not yet delivered
    QTRY_VERIFY(seenOn != nullptr);
    QCOMPARE(seenOn, QThread::currentThread());
    QCOMPARE(seenUid, QStringLiteral("30001"));
}

PELTO_QTEST_GUILESS_MAIN(TestSdkEventsBus)
#include "tst_sdkeventsbus.moc"
