// The in-class device panel on the fake engine: applying a pick, the refresh after a device change,
// and the remote switch (605) as the dispatcher delivers it, with its event and its delayed apply.
#include "core/SignalQueueMgr.h"
#include "core/Singleton.h"
#include "core/Translatelanguage.h"
#include "device/DeviceSettingInClassWidget.h"
#include "protocol/ProtocolMetaTypes.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "rtc/DeviceDetectingUtil.h"
#include "rtc/SDKEventsBus.h"
#include "session/AppContext.h"
#include "signal/MqttImSdk.h"
#include "tests/device/DeviceFixture.h"
#include "tests/protocol/RecordingTransports.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>

using pelto::test::ActionEventLogFiles;
using pelto::test::DeviceFixture;
using pelto::test::deviceInfo;
using pelto::test::MessageCapture;
using pelto::test::peerMessage;
using pelto::test::TestServices;

namespace {

const QString kOwnUid = QStringLiteral("20001");
const QString kTeacher = QStringLiteral("30001");
const QString kStudent = QStringLiteral("20002");
const QString kService = QStringLiteral("999");
const QString kClassId = QStringLiteral("50001");

// A delayed call the panel asked for, held with its delay so that a test can run it at once
// instead of waiting.
struct Scheduled
{
    int ms;
    std::function<void()> call;
};

// Ends the run on a missing combo, so callers can use the result without a null check.
QComboBox *combo(QWidget *panel, const char *name)
{
    auto *box = panel->findChild<QComboBox *>(QString::fromLatin1(name));
    if (!box)
        qFatal("no combo %s", name);
    return box;
}

// Log bodies come without their outer braces, so they are added before parsing. A body that does
// not parse gives an empty object, whose event_id reads as 0 and is passed over.
QList<QJsonObject> events(const ActionEventLogFiles &logs, int id)
{
    QList<QJsonObject> out;
    for (const QString &body : logs.eventBodies()) {
        const QJsonObject event
            = QJsonDocument::fromJson((QLatin1Char('{') + body + QLatin1Char('}')).toUtf8()).object();
        if (event.value(QStringLiteral("event_id")).toInt() == id)
            out << event;
    }
    return out;
}

} // namespace

// Drives the panel from three sides: its combos, the engine's device events, and messages through
// the hub or the dispatcher. Results are read from the engine journal, the stored choice and the
// event log. No test waits for the switch delay, because the timer is replaced by m_scheduled.
class TestDeviceInClass : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void buildingAppliesNothing();
    void pickingACameraAppliesAndStores();
    void removalReappliesTheDefault();
    void remoteSwitch_data();
    void remoteSwitch();
    void twoSwitchesBothApplyTheSecond();
    void defaultDeviceNameDoesNotSwitch();
    void syncedNamesSelectItems();

private:
    void deliver(const QString &sender, const SwitchDevice &payload);

    std::unique_ptr<DeviceFixture> m_fixture;
    DeviceSettingInClassWidget *m_panel = nullptr;
    QList<Scheduled> m_scheduled;
    // Counts on over the whole run, so no two delivered messages share an id.
    int m_uuid = 0;
};

void TestDeviceInClass::initTestCase()
{
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
    AVSDK::registerSdkMetaTypes();
    registerProtocolMetaTypes();
    QCOMPARE(DeviceSettingInClassWidget::kSwitchDelayMs, 5000);
    // Set once for the run. The receiver argument is dropped, so a held call is not cancelled when
    // its panel is deleted; init() clears the list before each test.
    DeviceSettingInClassWidget::setSingleShot([this](int ms, QObject *, std::function<void()> call) {
        m_scheduled.append({ms, std::move(call)});
    });
}

// The order matters: the device lists must be set before the engine starts, and the class and its
// members must be known before a message is delivered, since remoteSwitch() expects the sender and
// class to be checked against them.
void TestDeviceInClass::init()
{
    m_fixture = std::make_unique<DeviceFixture>();
    m_fixture->useRole(true, kOwnUid);
    m_fixture->setDevices(PELTO_DEVICE_SPEAKER, {deviceInfo("s1", "Speaker One"), deviceInfo("s2", "Speaker Two")});
    m_fixture->setDevices(PELTO_DEVICE_MICROPHONE,
        {deviceInfo("m1", "Mic One"), deviceInfo("m2", "Mic Two"), deviceInfo("m3", "Mic Three")});
    m_fixture->setDevices(PELTO_DEVICE_CAMERA, {deviceInfo("c1", "Cam One"), deviceInfo("c2", "Cam Two")});
    m_fixture->start();
    DeviceDetectingUtil::instance()->init();
    AppContext::instance()->setCurClassId(kClassId);
    SendAndReceiveMsg::instance()->setClassMembers(kClassId, kTeacher, {kTeacher, kOwnUid, kStudent}, {kService});
    m_scheduled.clear();
    m_panel = new DeviceSettingInClassWidget;
    // Starting the engine and building the panel may journal calls; from here the journal holds
    // only what the test causes.
    m_fixture->script->journal.clear();
}

void TestDeviceInClass::cleanup()
{
    // The panel goes before the fixture it works on. The dispatcher and the class id are put back
    // because they outlive a single test.
    delete m_panel;
    m_panel = nullptr;
    TestServices::reset<SendAndReceiveMsg>();
    AppContext::instance()->setCurClassId(QString());
    m_fixture.reset();
}

// Sends a 605 message the way the transport reports it, as raw text and in parsed form, so the
// dispatcher decides whether the panel hears of it. The tests read the outcome straight after,
// without running an event loop.
void TestDeviceInClass::deliver(const QString &sender, const SwitchDevice &payload)
{
    const QString text = peerMessage(605, sender, QStringLiteral("switch-%1").arg(++m_uuid), payload.toJson());
    emit MqttImSdk::instance()->signal_messageArrived(text, ImMsgParsing::parseMsg(text));
}

void TestDeviceInClass::buildingAppliesNothing()
{
    // The panel from init() is replaced, because the stored choice has to exist before the new one
    // is built.
    delete m_panel;
    DeviceDetectingUtil::writeDeviceToSettingFile(PELTO_DEVICE_MICROPHONE, "m3", "Mic Three");
    m_panel = new DeviceSettingInClassWidget;
    QCOMPARE(combo(m_panel, "AiBoxMicro")->currentText(), QStringLiteral("Mic Three"));
    QCOMPARE(combo(m_panel, "AiBoxCamera")->count(), 2);
    QVERIFY(m_fixture->calls(QStringLiteral("setAudioInputDevice")).isEmpty());
    QVERIFY(m_fixture->calls(QStringLiteral("setVideoDevice")).isEmpty());
}

void TestDeviceInClass::pickingACameraAppliesAndStores()
{
    ActionEventLogFiles logs;
    combo(m_panel, "AiBoxCamera")->setCurrentIndex(1);
    QCOMPARE(m_fixture->calls(QStringLiteral("setVideoDevice")), QStringList {QStringLiteral("c2,Cam Two")});
    QCOMPARE(DeviceFixture::stored(PELTO_DEVICE_CAMERA), QStringLiteral("c2,Cam Two"));
    QCOMPARE(logs.actions(QStringLiteral("DEVICE_CAMERA_currentIndexChanged")),
        QStringList {QStringLiteral("normal|{name:Cam Two, id:c2}")});
    QCOMPARE(m_panel->chosenDevice(PELTO_DEVICE_CAMERA).deviceId, QStringLiteral("c2"));
}

void TestDeviceInClass::removalReappliesTheDefault()
{
    // Index 2 is Mic Three, the device missing from the list sent below.
    combo(m_panel, "AiBoxMicro")->setCurrentIndex(2);
    QCOMPARE(DeviceFixture::stored(PELTO_DEVICE_MICROPHONE), QStringLiteral("m3,Mic Three"));
    m_fixture->script->journal.clear();

    // The chosen microphone is unplugged: the list is rebuilt and its default applied and stored.
    SDKEventsBus::instance()->emitAudioInputDevicesChanged(
        AVSDK::SDKCore(1), {deviceInfo("m1", "Mic One"), deviceInfo("m2", "Mic Two")});
    auto *box = combo(m_panel, "AiBoxMicro");
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->currentIndex(), 0);
    // One entry exactly: the rebuild must not apply devices in passing.
    QCOMPARE(m_fixture->calls(QStringLiteral("setAudioInputDevice")), QStringList {QStringLiteral("m1,Mic One")});
    QCOMPARE(DeviceFixture::stored(PELTO_DEVICE_MICROPHONE), QStringLiteral("m1,Mic One"));

    // A refresh that keeps a stored device away from the top moves the selection and applies once.
    DeviceDetectingUtil::writeDeviceToSettingFile(PELTO_DEVICE_MICROPHONE, "m2", "Mic Two");
    m_fixture->script->journal.clear();
    SDKEventsBus::instance()->emitAudioInputDevicesChanged(
        AVSDK::SDKCore(1), {deviceInfo("m1", "Mic One"), deviceInfo("m2", "Mic Two")});
    // The stored m2 sits at index 1, so the selection moves from 0 to 1; a journal holding m2
    // alone shows that m1 was not applied on the way.
    QCOMPARE(box->currentText(), QStringLiteral("Mic Two"));
    QCOMPARE(m_fixture->calls(QStringLiteral("setAudioInputDevice")), QStringList {QStringLiteral("m2,Mic Two")});
}

// A switch acts only when three things hold: the sender is the teacher or the service, the uid is
// the user's own, and the class is the current one. Each refused row breaks one of them.
void TestDeviceInClass::remoteSwitch_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("classId");
    QTest::addColumn<bool>("acts");

    QTest::newRow("for me from the teacher") << kTeacher << kOwnUid << kClassId << true;
    QTest::newRow("for me from the service") << kService << kOwnUid << kClassId << true;
    QTest::newRow("for another member") << kTeacher << kStudent << kClassId << false;
    QTest::newRow("for me from a student") << kStudent << kOwnUid << kClassId << false;
    QTest::newRow("for me for another class") << kTeacher << kOwnUid << "70000" << false;
}

void TestDeviceInClass::remoteSwitch()
{
    QFETCH(QString, sender);
    QFETCH(QString, uid);
    QFETCH(QString, classId);
    QFETCH(bool, acts);
    ActionEventLogFiles logs;
    // Receiving only logs event 269, keeps the switch as pending and asks for the delay; the
    // device is applied by the held call further down.
    deliver(sender, SwitchDevice {uid, classId, PELTO_DEVICE_MICROPHONE, "m2", "Mic Two", "switching"});

    QCOMPARE(m_scheduled.size(), acts ? 1 : 0);
    QCOMPARE(events(logs, 269).size(), acts ? 1 : 0);
    QCOMPARE(m_panel->pendingSwitch().uid, acts ? uid : QString());
    if (!acts)
        return;
    QCOMPARE(m_scheduled.first().ms, 5000);
    const QJsonObject attribute = events(logs, 269).first().value("attribute").toObject();
    QCOMPARE(attribute.value("room").toString(), kClassId);
    QCOMPARE(attribute.value("type").toInt(), 4);
    QCOMPARE(attribute.value("user").toVariant().toLongLong(), uid.toLongLong());
    // The comparison above would also accept the uid as a string, so the JSON type is checked
    // separately.
    QVERIFY(attribute.value("user").isDouble());
    QCOMPARE(attribute.value("remark").toObject(),
        (QJsonObject {{"device_type", PELTO_DEVICE_MICROPHONE}, {"device_name", "Mic Two"}}));
    QVERIFY(m_fixture->calls(QStringLiteral("setAudioInputDevice")).isEmpty()); // not before the delay

    m_scheduled.first().call();
    QCOMPARE(combo(m_panel, "AiBoxMicro")->currentText(), QStringLiteral("Mic Two"));
    QCOMPARE(m_fixture->calls(QStringLiteral("setAudioInputDevice")), QStringList {QStringLiteral("m2,Mic Two")});
    QCOMPARE(DeviceFixture::stored(PELTO_DEVICE_MICROPHONE), QStringLiteral("m2,Mic Two"));
}

void TestDeviceInClass::twoSwitchesBothApplyTheSecond()
{
    deliver(kTeacher, SwitchDevice {kOwnUid, kClassId, PELTO_DEVICE_CAMERA, "c2", "Cam Two", ""});
    deliver(kTeacher, SwitchDevice {kOwnUid, kClassId, PELTO_DEVICE_SPEAKER, "s2", "Speaker Two", ""});
    QCOMPARE(m_scheduled.size(), 2);
    // Both calls use the switch pending when they run, which is the second one: the camera is not
    // touched, and the speaker is applied once because the second call finds it already selected.
    for (const Scheduled &timer : qAsConst(m_scheduled))
        timer.call();
    QVERIFY(m_fixture->calls(QStringLiteral("setVideoDevice")).isEmpty());
    QCOMPARE(m_fixture->calls(QStringLiteral("setAudioOutputDevice")), QStringList {QStringLiteral("s2,Speaker Two")});
    QCOMPARE(combo(m_panel, "AiBoxPlayer")->currentText(), QStringLiteral("Speaker Two"));
}

void TestDeviceInClass::defaultDeviceNameDoesNotSwitch()
{
    ActionEventLogFiles logs;
    // Cam Two is picked first so that a wrong match of Cam One would show as a move back to index
    // 0.
    combo(m_panel, "AiBoxCamera")->setCurrentIndex(1);
    m_fixture->script->journal.clear();
    // The default device's item carries the default remark, so its bare name matches no item.
    deliver(kTeacher, SwitchDevice {kOwnUid, kClassId, PELTO_DEVICE_CAMERA, "c1", "Cam One", ""});
    // The event is logged on arrival, before the delayed call looks for the name, so it appears
    // even though nothing switches.
    QCOMPARE(events(logs, 269).size(), 1);
    m_scheduled.first().call();
    QCOMPARE(combo(m_panel, "AiBoxCamera")->currentIndex(), 1);
    QVERIFY(m_fixture->calls(QStringLiteral("setVideoDevice")).isEmpty());
}

// The names come through the hub: the panel follows them as if the user had picked them.
void TestDeviceInClass::syncedNamesSelectItems()
{
    // The arguments are the speaker, microphone and camera names. A name not in the list leaves
    // its combo where it was, here at index 0.
    emit SignalQueueMgr::instance()->signal_syncDevices(
        QStringLiteral("Speaker Two"), QStringLiteral("No Such Mic"), QStringLiteral("Cam Two"));
    QCOMPARE(combo(m_panel, "AiBoxPlayer")->currentText(), QStringLiteral("Speaker Two"));
    QCOMPARE(combo(m_panel, "AiBoxMicro")->currentIndex(), 0);
    QCOMPARE(m_fixture->calls(QStringLiteral("setVideoDevice")), QStringList {QStringLiteral("c2,Cam Two")});
}

PELTO_QTEST_MAIN(TestDeviceInClass)
#include "tst_deviceinclass.moc"
