// The device registry: stored choices, matching, the usability check through the proxy, list
// reports from the bus, and the per-kind managers.
#include "core/BuiltinSettings.h"
#include "core/ConfigFile.h"
#include "core/Translatelanguage.h"
#include "platform/media/AudioRecorder.h"
#include "platform/media/MultimediaLibrary.h"
#include "rtc/AVSDK.h"
#include "rtc/AgoraDeviceMgr.h"
#include "rtc/DeviceDetectingUtil.h"
#include "rtc/DeviceMgrFactory.h"
#include "rtc/SDKEventsBus.h"
#include "rtc/SDKGroup.h"
#include "rtc/SDKProxy.h"
#include "rtc/SdkMemory.h"
#include "tests/support/FakeSdkEngine.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestRoles.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

using pelto::test::FakeSdkEngine;
using pelto::test::FakeSdkScript;
using pelto::test::MessageCapture;
using pelto::test::TestServices;
using pelto::test::useRoleSettings;

namespace {

// Puts the same text in id and id2, so a test needs one id per device; id3 carries the second id
// that the "alt id matches" row looks up.
AVSDK::DeviceInfo record(const QString &id, const QString &name, const QString &altId = QString())
{
    AVSDK::DeviceInfo info;
    info.id = info.id2 = id;
    info.id3 = altId;
    info.name = name;
    return info;
}

// The kind is fixed to microphone because findValidDevice gets just a list, an id and a name, so
// the kind plays no part in its search.
DeviceEntry entry(const QString &id, const QString &name, const QString &altId = QString())
{
    return DeviceEntry(record(id, name, altId), PELTO_DEVICE_MICROPHONE);
}

// Looks a text up in the language document that initTestCase loads, so an expected label follows
// the shipped wording instead of repeating it here.
QString uiText(const char *id)
{
    return Translatelanguage::instance()->translate(QString::fromLatin1(id), 0);
}

// Keeps each request instead of recording, so MicrophoneMgr's settings can be compared field by
// field without a sound device.
class FakeRecorder : public IMicRecorder
{
public:
    void record(const MicRecording &recording) override { recordings.append(recording); }
    void stop() override { ++stops; }
    QList<MicRecording> recordings;
    int stops = 0;
};

} // namespace

// Works on process-wide objects: the registry, the events bus, the proxy and the settings store.
// For that reason init() and cleanup() reset them around each test. Tests feed device lists either
// through the bus, directly through the callback interface, or from the fake engine, then ask the
// registry for its lists or for the usability check and compare the answer with the fake engine's
// journal and the captured log.
class TestDeviceRegistry : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void storedText_data();
    void storedText();
    void writeStoresIdAndName();
    void findValidDevice_data();
    void findValidDevice();
    void missingKindsJoinedIntoOneText_data();
    void missingKindsJoinedIntoOneText();
    void everyKindUsable();
    void checkBeforeAnyListReadsThem();
    void listReportsReplaceAndNumber_data();
    void listReportsReplaceAndNumber();
    void initFillsFromEngine();
    void managers();
    void recordingSettings();
    void realRecording();

private:
    void startProxy();
    // Shared with the fake engines that startProxy() sets up: a test puts wanted return codes in
    // its results beforehand and reads the calls made from its journal afterwards.
    std::shared_ptr<FakeSdkScript> m_script;
};

// Runs once before the other tests. The language document has to be loaded first, since the
// missing-device texts and the default-device suffix are compared as translated text.
void TestDeviceRegistry::initTestCase()
{
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
    AVSDK::registerSdkMetaTypes();
}

// QtTest calls this before each test function and again before each data row, so rows do not see
// one another's choices, lists or engine calls.
void TestDeviceRegistry::init()
{
    SdkMemory::reset();
    AVSDK::SDKGroup::clearEngineFactories();
    TestServices::reset<SDKProxy, DeviceDetectingUtil>();
    // A new script per test starts with an empty journal and no prepared results; the -5 that
    // everyKindUsable sets for the camera would otherwise carry over.
    m_script = std::make_shared<FakeSdkScript>();
    // The three choices live under one key per kind in the "device" group. They must be absent,
    // not just empty, for the "nothing stored" row to test a missing value.
    for (const char *key : {"device_speaker", "device_microphone", "device_camera"})
        ConfigFile::removeValue(QString::fromLatin1(key), QStringLiteral("device"));
}

void TestDeviceRegistry::cleanup()
{
    TestServices::reset<DeviceDetectingUtil, SDKProxy>();
    AVSDK::SDKGroup::clearEngineFactories();
    SdkMemory::reset();
}

// The factories have to be registered before AVSDK::init, so that the engine it makes is the fake
// one writing to m_script. Tests that need no engine, such as storedText, leave this call out.
void TestDeviceRegistry::startProxy()
{
    FakeSdkEngine::registerFactories(m_script);
    QCOMPARE(AVSDK::init(QStringLiteral(R"({"agoraLogDir":"/tmp/a.log","tencentLogDir":"/tmp"})")), 0);
}

// A choice is stored as "id,name". The rows fix how partial text is read: a lone id gives an empty
// name, and anything after a second comma is dropped, so "a,b,c" reads as id "a" and name "b".
void TestDeviceRegistry::storedText_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::newRow("id only") << "id"
                             << "id"
                             << "";
    QTest::newRow("three parts") << "a,b,c"
                                 << "a"
                                 << "b";
    QTest::newRow("id and empty name") << "a,"
                                       << "a"
                                       << "";
    QTest::newRow("empty id") << ",Mic"
                              << ""
                              << "Mic";
    // A null string, unlike an empty one, tells storedText() to write nothing, so the key stays
    // absent.
    QTest::newRow("nothing stored") << QString() << ""
                                    << "";
}

void TestDeviceRegistry::storedText()
{
    QFETCH(QString, stored);
    if (!stored.isNull())
        ConfigFile::setValue(QStringLiteral("device_camera"), stored, QStringLiteral("device"));
    const auto read = DeviceDetectingUtil::readDeviceFromSettingFile(PELTO_DEVICE_CAMERA);
    QTEST(read.first, "id");
    QTEST(read.second, "name");
}

void TestDeviceRegistry::writeStoresIdAndName()
{
    // The raw text is compared before the round trip. If writer and reader were both changed to
    // another format, the round trip would still pass, but choices already stored in the old
    // format would no longer read back; the raw comparison catches that.
    DeviceDetectingUtil::writeDeviceToSettingFile(
        PELTO_DEVICE_MICROPHONE, QStringLiteral("m1"), QStringLiteral("USB Mic"));
    QCOMPARE(ConfigFile::getValue(QStringLiteral("device_microphone"), QVariant(), QStringLiteral("device")).toString(),
        QStringLiteral("m1,USB Mic"));
    const auto read = DeviceDetectingUtil::readDeviceFromSettingFile(PELTO_DEVICE_MICROPHONE);
    QCOMPARE(read, qMakePair(QStringLiteral("m1"), QStringLiteral("USB Mic")));
}

// The search tries ids first, the alternative id included, and falls back to names. A name fits
// when either one begins with the other, ignoring case, and the last fitting device is taken.
void TestDeviceRegistry::findValidDevice_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected"); // the found entry's id, empty for none

    // The list searched: a1 "Headset Microphone", b2 "USB Audio" (alt id "alt-b2"), c3 "Headset Mic Pro".
    QTest::newRow("exact id wins over an earlier name match") << "c3"
                                                              << "headset"
                                                              << "c3";
    // The stored name fits no device here, so b2 can be found through its alternative id alone.
    QTest::newRow("alt id matches") << "alt-b2"
                                    << "nothing alike"
                                    << "b2";
    QTest::newRow("stored name is a prefix, ignoring case") << "gone"
                                                            << "usb"
                                                            << "b2";
    // The stored name may carry more than the device reports: it begins with "usb audio", the
    // whole name of b2, so b2 fits although its own name is shorter.
    QTest::newRow("device name is a prefix of the stored one") << "gone"
                                                               << "USB AUDIO (2- Controller)"
                                                               << "b2";
    // "headset mic" begins both "Headset Microphone" (a1) and "Headset Mic Pro" (c3). A search
    // that stopped at its first hit would return a1.
    QTest::newRow("of two candidates the later wins") << "gone"
                                                      << "headset mic"
                                                      << "c3";
    // Any text begins with the empty string, so a plain prefix test would accept each device in
    // the list; an empty stored name has to be ruled out separately.
    QTest::newRow("empty stored name matches nothing") << "gone"
                                                       << ""
                                                       << "";
    QTest::newRow("no match") << "gone"
                              << "Webcam"
                              << "";
    // a1 and c3 have no alternative id, and Qt treats a null string as equal to an empty one.
    // Comparing an empty stored id with theirs would therefore find a device that was not chosen.
    QTest::newRow("nothing stored matches nothing") << ""
                                                    << ""
                                                    << "";
}

void TestDeviceRegistry::findValidDevice()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const DeviceEntryList list = {entry(QStringLiteral("a1"), QStringLiteral("Headset Microphone")),
        entry(QStringLiteral("b2"), QStringLiteral("USB Audio"), QStringLiteral("alt-b2")),
        entry(QStringLiteral("c3"), QStringLiteral("Headset Mic Pro"))};
    MessageCapture capture;
    const DeviceEntry found = DeviceDetectingUtil::findValidDevice(&list, id, name);
    QCOMPARE(found.deviceId, expected);
    // The log line gives the name before the id: the first row yields "<DeviceManager>
    // [headset][c3]device is valid:1". Passing both strings to one arg() call keeps a percent sign
    // in the name from being taken as a placeholder for the id.
    QVERIFY(capture.hasMessage(QtInfoMsg,
        QStringLiteral("<DeviceManager> [%1][%2]device is valid:%3").arg(name, id).arg(expected.isEmpty() ? 0 : 1)));
    // A null list, which getDeviceList returns for an unknown kind, gives an empty entry rather
    // than a crash.
    QVERIFY(DeviceDetectingUtil::findValidDevice(nullptr, id, name).isEmpty());
}

// The role decides language and punctuation: the student text joins the kinds with an ideographic
// comma, the teacher text with a comma and a space. Both name the speaker before the camera.
void TestDeviceRegistry::missingKindsJoinedIntoOneText_data()
{
    QTest::addColumn<bool>("student");
    QTest::addColumn<QString>("text");
    QTest::newRow("student") << true << QStringLiteral("未检测到可用的扬声器、摄像头，请检查设备");
    QTest::newRow("teacher, English punctuation")
        << false << QStringLiteral("No usable device found: Speaker, Camera. Please check your devices.");
}

// Runs the check twice on one registry: first with two kinds lacking any device, then with devices
// of each kind but no match for two of the choices. Both must answer false, with different texts.
void TestDeviceRegistry::missingKindsJoinedIntoOneText()
{
    QFETCH(bool, student);
    QFETCH(QString, text);
    QTemporaryDir roleDir;
    useRoleSettings(roleDir.path(), student);
    // Runs on the early return of a failed comparison too, so the role settings do not reach later
    // tests. Being declared after roleDir, it is run before the directory is deleted.
    const auto builtin = qScopeGuard([] { setBuiltinSettingsFileForTesting(QString()); });
    startProxy();
    DeviceDetectingUtil *registry = DeviceDetectingUtil::instance();
    SDKEventsBus *bus = SDKEventsBus::instance();
    // The registry is the bus's device callback, which is how the emit calls below reach its
    // lists.
    QCOMPARE(bus->deviceCallback(), static_cast<IDeviceCallback *>(registry));
    // Once one list has been reported, the check takes the empty speaker and camera lists as
    // missing devices. In checkBeforeAnyListReadsThem, where no list was reported, it reads them
    // from the engine instead.
    bus->emitAudioInputDevicesChanged(1,
        {record(QStringLiteral("m0"), QStringLiteral("Built-in")),
            record(QStringLiteral("m1"), QStringLiteral("USB Mic"), QStringLiteral("m1"))});
    QCOMPARE(registry->getDeviceList(PELTO_DEVICE_MICROPHONE)->size(), 2);

    // No speaker and no camera at all, though a speaker was chosen once; a microphone found by id.
    DeviceDetectingUtil::writeDeviceToSettingFile(PELTO_DEVICE_SPEAKER, QStringLiteral("s9"), QStringLiteral("Gone"));
    DeviceDetectingUtil::writeDeviceToSettingFile(
        PELTO_DEVICE_MICROPHONE, QStringLiteral("m1"), QStringLiteral("USB Mic"));
    // Drops whatever the engine start recorded, so the journal compared below holds just the calls
    // the check makes.
    m_script->journal.clear();

    // A marker text shows that a failed check overwrites the caller's string; the second check
    // must even replace it with an empty one.
    QString errMsg = QStringLiteral("untouched?");
    QVERIFY(!registry->hasUseableDevices(errMsg));
    QCOMPARE(errMsg, text);

    // The found microphone reaches the engine with its id and name; nothing else is chosen.
    QCOMPARE(m_script->journal, QStringList {QStringLiteral("1:setAudioInputDevice(m1,USB Mic)")});
    // The stored choices stay as they were.
    QCOMPARE(DeviceDetectingUtil::readDeviceFromSettingFile(PELTO_DEVICE_SPEAKER),
        qMakePair(QStringLiteral("s9"), QStringLiteral("Gone")));
    QCOMPARE(DeviceDetectingUtil::readDeviceFromSettingFile(PELTO_DEVICE_CAMERA), qMakePair(QString(), QString()));

    // With a speaker and a camera present, nothing chosen for the camera and the chosen speaker gone,
    // no device is missing: the check is still needed, and the text says nothing is missing.
    bus->emitAudioOutputDevicesChanged(1, {record(QStringLiteral("s1"), QStringLiteral("Speakers"))});
    bus->emitVideoDevicesChanged(1, {record(QStringLiteral("c1"), QStringLiteral("Webcam"))});
    errMsg = QStringLiteral("untouched?");
    QVERIFY(!registry->hasUseableDevices(errMsg));
    // An empty text together with false is a valid answer, so callers have to go by the return
    // value and not by whether there is a message.
    QCOMPARE(errMsg, QString());
}

// Each kind is matched in its own way: the speaker by id and name, the microphone by id with no
// stored name, the camera by name after its id changed.
void TestDeviceRegistry::everyKindUsable()
{
    startProxy();
    DeviceDetectingUtil *registry = DeviceDetectingUtil::instance();
    SDKEventsBus *bus = SDKEventsBus::instance();
    bus->emitAudioOutputDevicesChanged(1, {record(QStringLiteral("s1"), QStringLiteral("Speakers"))});
    bus->emitAudioInputDevicesChanged(1, {record(QStringLiteral("m1"), QStringLiteral("Mic"))});
    bus->emitVideoDevicesChanged(1, {record(QStringLiteral("c1"), QStringLiteral("Webcam HD"))});
    DeviceDetectingUtil::writeDeviceToSettingFile(
        PELTO_DEVICE_SPEAKER, QStringLiteral("s1"), QStringLiteral("Speakers"));
    DeviceDetectingUtil::writeDeviceToSettingFile(PELTO_DEVICE_MICROPHONE, QStringLiteral("m1"), QString());
    // The camera's id changed, its name still fits.
    DeviceDetectingUtil::writeDeviceToSettingFile(PELTO_DEVICE_CAMERA, QStringLiteral("old"), QStringLiteral("webcam"));
    m_script->journal.clear();
    // Makes the fake engine refuse the camera with -5. The check still answers true, because it
    // reports that a fitting device was found, not that the engine accepted it.
    m_script->results.insert(QStringLiteral("setVideoDevice"), -5);

    QString errMsg = QStringLiteral("kept");
    MessageCapture capture;
    QVERIFY(registry->hasUseableDevices(errMsg));
    // On success the caller's string is left as it was, so it must not be read as a result.
    QCOMPARE(errMsg, QStringLiteral("kept"));
    // The engine gets the id and name of the device found, not the stored ones: the camera goes
    // out as c1 instead of "old", and the microphone as "Mic" although its stored name is empty.
    // The kinds are set in the order speaker, microphone, camera.
    QCOMPARE(m_script->journal,
        QStringList({QStringLiteral("1:setAudioOutputDevice(s1,Speakers)"),
            QStringLiteral("1:setAudioInputDevice(m1,Mic)"), QStringLiteral("1:setVideoDevice(c1,Webcam HD)")}));
    // A refused selection is logged, not retried.
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("setActiveDevice error, deviceType:3, deviceId:c1")));
}

void TestDeviceRegistry::listReportsReplaceAndNumber_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("speaker") << int(PELTO_DEVICE_SPEAKER);
    QTest::newRow("microphone") << int(PELTO_DEVICE_MICROPHONE);
    QTest::newRow("camera") << int(PELTO_DEVICE_CAMERA);
}

// Calls the callback interface directly, so neither proxy nor engine is needed. Reporting the same
// two devices twice tells replacing from appending: an appended list would hold four entries.
void TestDeviceRegistry::listReportsReplaceAndNumber()
{
    QFETCH(int, type);
    DeviceDetectingUtil *registry = DeviceDetectingUtil::instance();
    QSignalSpy changed(registry, &DeviceDetectingUtil::signal_deviceStateChange);
    const QVector<AVSDK::DeviceInfo> records = {
        record(QStringLiteral("d0"), QStringLiteral("First")), record(QStringLiteral("d1"), QStringLiteral("Second"))};
    IDeviceCallback *callback = registry;
    for (int round = 0; round < 2; ++round) {
        if (type == PELTO_DEVICE_SPEAKER)
            callback->onAudioOutputDevicesChanged(5, records);
        else if (type == PELTO_DEVICE_MICROPHONE)
            callback->onAudioInputDevicesChanged(5, records);
        else
            callback->onVideoDevicesChanged(5, records);
    }

    DeviceEntryList *list = registry->getDeviceList(type);
    QCOMPARE(list->size(), 2); // replaced, not appended
    // Entries are numbered from 0 in the order reported, and entry 0 counts as the default device;
    // the next checks show that it alone gets the translated suffix.
    QCOMPARE(list->at(1).index, 1);
    QCOMPARE(list->findDefault(), list->atPtr(0));
    QCOMPARE(list->at(0).displayName(), QStringLiteral("First") + uiText("defaultDevice"));
    QCOMPARE(list->at(1).displayName(), QStringLiteral("Second"));
    // An index past the end gives an empty entry, unlike QList::at, which requires a valid index.
    // Looking up an unknown id does the same.
    QVERIFY(list->at(7).isEmpty());
    QCOMPARE(list->findByName(QStringLiteral("Second")).deviceId, QStringLiteral("d1"));
    QVERIFY(list->findById(QStringLiteral("nope")).isEmpty());

    // One signal per report, even though the second brings no change. A list report carries an
    // empty device id and -1; only the kind tells listeners what to read again.
    QCOMPARE(changed.count(), 2);
    const QList<QVariant> args = changed.takeFirst();
    QCOMPARE(args.at(0).toString(), QString());
    QCOMPARE(int(args.at(1).value<PELTO_DEVICE_TYPE>()), type);
    QCOMPARE(args.at(2).toInt(), -1);
}

// A class joined before any device window opened finds the lists unread: the check reads them
// rather than reporting every device missing.
void TestDeviceRegistry::checkBeforeAnyListReadsThem()
{
    startProxy();
    DeviceDetectingUtil *registry = DeviceDetectingUtil::instance();
    const AVSDK::DeviceInfo device = FakeSdkEngine::sampleDevices().at(0);
    // Stored under id2 because that is the field an entry's deviceId is filled from, as
    // initFillsFromEngine checks.
    for (int type : {PELTO_DEVICE_SPEAKER, PELTO_DEVICE_MICROPHONE, PELTO_DEVICE_CAMERA})
        DeviceDetectingUtil::writeDeviceToSettingFile(type, device.id2, device.name);
    // Confirms that starting the proxy leaves the lists empty, so the check below has to fetch
    // them itself.
    QVERIFY(registry->getDeviceList(PELTO_DEVICE_SPEAKER)->isEmpty());
    QString errMsg;
    QVERIFY(registry->hasUseableDevices(errMsg));
    QVERIFY(errMsg.isEmpty());
}

void TestDeviceRegistry::initFillsFromEngine()
{
    startProxy();
    DeviceDetectingUtil *registry = DeviceDetectingUtil::instance();
    MessageCapture capture;
    registry->init();
    // The kinds are 1 speaker, 2 microphone and 3 camera, the same numbers DeviceMgrFactory takes.
    for (int type : {1, 2, 3}) {
        const DeviceEntryList *list = registry->getDeviceList(type);
        QCOMPARE(list->size(), FakeSdkEngine::sampleDevices().size());
        QCOMPARE(list->at(0).deviceId, FakeSdkEngine::sampleDevices().at(0).id2);
        QCOMPARE(list->at(0).deviceType, type);
        QCOMPARE(list->at(0).index, 0);
    }
    QVERIFY(capture.contains(QStringLiteral("speakerList.size: 1")));
    // For a number that is no kind the list pointer is null, so a caller with an unchecked number
    // must test it before use. The two name functions differ here: one gives an empty text, the
    // other "DEVICE_NONE".
    QVERIFY(!registry->getDeviceList(4));
    QCOMPARE(DeviceDetectingUtil::deviceTypeName(4), QString());
    QCOMPARE(DeviceDetectingUtil::deviceTypeToString(4), QStringLiteral("DEVICE_NONE"));

    // The engine's volume reports pass through the registry.
    QSignalSpy volume(registry, &DeviceDetectingUtil::signal_currentAudioVolume);
    emit SDKEventsBus::instance()->signal_currentAudioVolum(42);
    QCOMPARE(volume.count(), 1);
    QCOMPARE(volume.at(0).at(0).toInt(), 42);
    // With this engine the volume cannot be read or set: -1 stands for no reading and must not be
    // shown as a level.
    QCOMPARE(DeviceDetectingUtil::microphoneVolume(), -1);
    QVERIFY(!DeviceDetectingUtil::setMicrophoneVolume(80));
}

void TestDeviceRegistry::managers()
{
    QVERIFY(!DeviceMgrFactory(4));
    QVERIFY(!DeviceMgrFactory(0));
    AgoraDeviceMgr *mic = DeviceMgrFactory(2);
    QVERIFY(qobject_cast<MicrophoneMgr *>(mic));
    // The factory hands out the same manager on each call for a kind, so a caller must not delete
    // it.
    QCOMPARE(DeviceMgrFactory(2), mic);
    QVERIFY(qobject_cast<SpeakerMgr *>(DeviceMgrFactory(1)));
    QVERIFY(qobject_cast<CameraMgr *>(DeviceMgrFactory(3)));

    MessageCapture capture;
    QVERIFY(!DeviceDetectingUtil::getDeviceManager(4));
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("<DeviceManager> DEVICE_NONE's manager is null")));

    // Made without an engine, a manager holds no vendor interface.
    CameraMgr camera;
    // A manager without a vendor interface can still be called: enumerating gives an empty list
    // and a log line.
    QVERIFY(!camera.isValid());
    QVERIFY(capture.hasMessage(QtInfoMsg, QStringLiteral("<DeviceManager> CameraMgr maybe inited failed.")));
    QVERIFY(camera.enumerateDevices().isEmpty());
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("<DeviceManager> deviceMgr is NULL.")));
}

void TestDeviceRegistry::recordingSettings()
{
    MicrophoneMgr mic;
    auto recorder = std::make_unique<FakeRecorder>();
    // Taken before the move, as the manager owns the recorder afterwards; the pointer stays good
    // while mic holds it.
    FakeRecorder *fake = recorder.get();
    mic.setRecorder(std::move(recorder));
    mic.startRecord();
    mic.stopRecord();

    QCOMPARE(fake->recordings.size(), 1);
    QCOMPARE(fake->stops, 1);
    const MicRecording r = fake->recordings.first();
    QVERIFY(r.outputLocation.isLocalFile());
    const QFileInfo file(r.outputLocation.toLocalFile());
    QCOMPARE(file.fileName(), QStringLiteral("recording.wav"));
    QCOMPARE(file.dir().dirName(), QStringLiteral("recording"));
    // startRecord() itself creates the folder: the fake recorder writes nothing, yet the folder
    // has to exist.
    QVERIFY(file.dir().exists());
    QVERIFY(r.audioInput.isEmpty());
    QCOMPARE(r.audioSettings.codec, QStringLiteral("audio/x-raw"));
    QCOMPARE(r.audioSettings.sampleRate, 44100);
    QCOMPARE(r.audioSettings.bitRate, 32000);
    QCOMPARE(r.audioSettings.channelCount, 1);
    QCOMPARE(r.audioSettings.quality, 60);
    QCOMPARE(r.audioSettings.encodingMode, platform::AudioEncoderSettings::ConstantQualityEncoding);
    QCOMPARE(r.container, QStringLiteral("audio/x-wav"));
}

void TestDeviceRegistry::realRecording()
{
    // The real recorder ends every recording in one report, written or failed, whatever the machine's
    // inputs; a recording stopped at once has recorded nothing.
    MicrophoneMgr mic;
    // Both spies are set up before the start, so a failure reported at once is counted too.
    QSignalSpy written(&mic, &MicrophoneMgr::signal_recordWritten);
    QSignalSpy failed(&mic, &MicrophoneMgr::signal_recordFailed);
    mic.startRecord();
    mic.stopRecord();
    // The report may come later through the event loop, so the test waits up to 20 seconds. It
    // waits on the sum, since either signal ends the recording and a second report would break the
    // promise of one.
    QTRY_COMPARE_WITH_TIMEOUT(written.size() + failed.size(), 1, 20000);
    QCOMPARE(written.size(), 0);
    QVERIFY(!failed.first().first().toString().isEmpty());
}

PELTO_QTEST_GUILESS_MAIN(TestDeviceRegistry)
#include "tst_deviceregistry.moc"
