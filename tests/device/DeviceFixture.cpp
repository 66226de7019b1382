/*
 * Prepares the SDK, the microphone recorder and the stored device choices for a test, and reads
 * back what the code under test did. After construction a test calls start() for scripted engines
 * or startOnStandInEngine() for the AgoraSDK and TencentSDK classes; both clear earlier SDK state,
 * register factories, initialise and then install a fake recorder. The script is shared with the
 * fake engines, and its journal feeds calls() and lastCall().
 */
#include "tests/device/DeviceFixture.h"

#include "core/BuiltinSettings.h"
#include "core/ConfigFile.h"
#include "core/Singleton.h"
#include "rtc/AgoraSDK.h"
#include "rtc/DeviceDetectingUtil.h"
#include "rtc/DeviceMgrFactory.h"
#include "rtc/SDKGroup.h"
#include "rtc/SDKProxy.h"
#include "rtc/SdkMemory.h"
#include "rtc/TencentSDK.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestRoles.h"
#include "widgets/promptMessageWidget.h"

#include <QTimer>
#include <QtTest>

namespace pelto::test {

AVSDK::DeviceInfo deviceInfo(const QString &id, const QString &name)
{
    AVSDK::DeviceInfo info;
    info.id = info.id2 = id;
    info.name = name;
    return info;
}

DeviceFixture::DeviceFixture()
    : script(std::make_shared<FakeSdkScript>())
{
    // Choices saved by an earlier test would otherwise still be in the configuration when this one
    // starts.
    for (const char *key : {"device_speaker", "device_microphone", "device_camera"})
        ConfigFile::removeValue(QString::fromLatin1(key), QStringLiteral("device"));
}

DeviceFixture::~DeviceFixture()
{
    Singleton<DeviceDetectingUtil>::destroy();
    Singleton<SDKProxy>::destroy();
    AVSDK::SDKGroup::clearEngineFactories();
    SdkMemory::reset();
    // The microphone manager is not owned by the fixture, so the fake recorder has to be taken out
    // of it here.
    if (auto *mic = qobject_cast<MicrophoneMgr *>(DeviceMgrFactory(PELTO_DEVICE_MICROPHONE))) {
        mic->setRecordInput(QString());
        mic->setRecorder(nullptr);
    }
    setBuiltinSettingsFileForTesting(QString());
}

void DeviceFixture::start()
{
    SdkMemory::reset();
    AVSDK::SDKGroup::clearEngineFactories();
    TestServices::reset<SDKProxy, DeviceDetectingUtil>();
    FakeSdkEngine::registerFactories(script);
    QCOMPARE(AVSDK::init(QStringLiteral(R"({"agoraLogDir":"/tmp/a.log","tencentLogDir":"/tmp"})")), 0);
    useFakeRecorder();
}

void DeviceFixture::startOnStandInEngine(int kind)
{
    SdkMemory::reset();
    AVSDK::SDKGroup::clearEngineFactories();
    TestServices::reset<SDKProxy, DeviceDetectingUtil>();
    // The build's own application id may be empty; the synthetic engine takes any well-formed one.
    AVSDK::SDKGroup::registerEngineFactory(1, [](AVSDK::SDKCore) -> ISDKEngine * {
        auto *engine = new AgoraSDK(false);
        engine->setAppId(QStringLiteral("0123456789abcdef0123456789abcdef"));
        return engine;
    });
    TencentSDK::registerEngineFactory();
    QCOMPARE(AVSDK::init(QStringLiteral(R"({"agoraLogDir":"/tmp/a.log","tencentLogDir":"/tmp"})")), 0);
    // Kind 1 must already be current after init, so only another kind needs a switch; the
    // comparison below checks both cases.
    if (kind != 1)
        QVERIFY(SDKProxy::instance()->switchSDK(kind));
    QCOMPARE(SDKProxy::instance()->group()->currentKind(), kind);
    DeviceDetectingUtil::instance()->init();
    useFakeRecorder();
}

void DeviceFixture::useFakeRecorder()
{
    auto fake = std::make_unique<FakeMicRecorder>();
    // The plain pointer is taken before the move, which leaves fake null; from then on the manager
    // owns the recorder.
    recorder = fake.get();
    auto *mic = qobject_cast<MicrophoneMgr *>(DeviceMgrFactory(PELTO_DEVICE_MICROPHONE));
    QVERIFY(mic);
    mic->setRecorder(std::move(fake));
    mic->setRecordInput(QString());
}

void DeviceFixture::useRole(bool student, const QString &uid)
{
    QVERIFY(m_dir.isValid());
    // The full qualification is needed: inside the class, plain useRole would find this member
    // instead of the free function.
    pelto::test::useRole(
        m_dir.path(), student, uid, SignedIn::Own, QStringLiteral("[Support]\ncustomer_service_phone=400-555-0123\n"));
}

// Returns the argument text of each matching journal entry, in journal order. For operation
// "mute", the prefix ":mute(" has 6 characters; in "1:mute(on)" it is found at 1, so mid(7) gives
// "on)" and chopped(1) leaves "on". The colon and bracket keep longer names such as "unmute" from
// matching.
QStringList DeviceFixture::calls(const QString &operation) const
{
    QStringList out;
    const QString prefix = QStringLiteral(":%1(").arg(operation);
    for (const QString &entry : script->journal) {
        const int at = entry.indexOf(prefix);
        if (at >= 0)
            out << entry.mid(at + prefix.size()).chopped(1);
    }
    return out;
}

QString DeviceFixture::lastCall(const QString &operation) const
{
    const QStringList all = calls(operation);
    // The marker tells an operation that was not called from one called with no arguments.
    return all.isEmpty() ? QStringLiteral("<none>") : all.last();
}

QString DeviceFixture::stored(int kind)
{
    return ConfigFile::getValue(
        DeviceDetectingUtil::deviceTypeToString(kind).toLower(), QVariant(), QStringLiteral("device"))
        .toString();
}

QStringList DeviceFixture::toasts(const QWidget *widget)
{
    QStringList out;
    for (const promptMessageWidget *toast : widget->findChildren<promptMessageWidget *>())
        out << toast->displayedText();
    return out;
}

// Gives the display time of the first toast with this text that has a single-shot timer, or -1 if
// there is none. Dividing by secondMs() keeps the result in toast seconds whatever their length:
// 300 ms at 100 ms a second gives 3.
int DeviceFixture::toastSeconds(const QWidget *widget, const QString &text)
{
    for (const promptMessageWidget *toast : widget->findChildren<promptMessageWidget *>()) {
        if (toast->displayedText() != text)
            continue;
        for (const QTimer *timer : toast->findChildren<QTimer *>()) {
            if (timer->isSingleShot())
                return timer->interval() / promptMessageWidget::secondMs();
        }
    }
    return -1;
}

} // namespace pelto::test
