/*
 * Stands in for the real engines by writing the operations called on it to a journal and answering
 * with scripted results. The factories let SDKGroup create these engines itself, and all of them
 * share one FakeSdkScript, which a test can still read after the engines are gone. Two operations
 * also raise events on SDKEventsBus: audio mixing announces its start during the call, while
 * leaving a class is reported from a later turn of the event loop.
 */
#include "tests/support/FakeSdkEngine.h"

#include "rtc/SDKEventsBus.h"
#include "rtc/SDKGroup.h"

#include <QTimer>

namespace pelto::test {

namespace {
QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

FakeSdkEngine::FakeSdkEngine(int kind, std::shared_ptr<FakeSdkScript> script)
    : m_kind(kind)
    , m_script(std::move(script))
{
    ++m_script->created;
}

FakeSdkEngine::~FakeSdkEngine()
{
    // Pairs with the count in the constructor: created and destroyed are equal when no engine on
    // this script is alive.
    ++m_script->destroyed;
}

void FakeSdkEngine::registerFactories(const std::shared_ptr<FakeSdkScript> &script)
{
    // Each factory's lambda holds its own shared pointer, so the script lives at least as long as
    // the registration. The three kinds write to the same journal.
    for (int kind : {1, 4, 5})
        AVSDK::SDKGroup::registerEngineFactory(
            kind, [script](AVSDK::SDKCore k) { return new FakeSdkEngine(k, script); });
}

int FakeSdkEngine::record(const QString &operation, const QString &arguments)
{
    // Kind 4 enabling remote audio for uid 7 is written as "4:enableRemoteAudio(7,true)". Passing
    // both strings to one arg() call keeps a percent sign in the arguments, as in a file path,
    // from being taken for a place marker.
    m_script->journal << QStringLiteral("%1:%2(%3)").arg(m_kind).arg(operation, arguments);
    // An operation the script doesn't mention answers 0, which joinClass and getSdkVersion treat
    // as success.
    return m_script->results.value(operation, 0);
}

// The single device the three list getters fall back on when the script has no entry for their
// device type.
QVector<AVSDK::DeviceInfo> FakeSdkEngine::sampleDevices()
{
    AVSDK::DeviceInfo device;
    device.id = device.id2 = QStringLiteral("fake-0");
    device.name = QStringLiteral("Fake device");
    return {device};
}

int FakeSdkEngine::init(const QString &logConfigJson)
{
    return record(QStringLiteral("init"), logConfigJson);
}

int FakeSdkEngine::release(bool sync)
{
    // Journalled while the members still exist; after the delete below nothing of this object may
    // be touched. The engine must therefore come from new, as the factories make it, and the
    // caller must drop its pointer. A result scripted for "release" is not used.
    record(QStringLiteral("release"), flag(sync));
    // The group never calls a released engine again; the engine ends itself, as the real ones do.
    delete this;
    return 0;
}

bool FakeSdkEngine::getSdkVersion(QString &out)
{
    // The version is filled in even when a scripted non-zero result makes the call return false.
    out = QStringLiteral("fake 1.0");
    return record(QStringLiteral("getSdkVersion")) == 0;
}

void FakeSdkEngine::changeLogFile(const QString &path)
{
    record(QStringLiteral("changeLogFile"), path);
}

int FakeSdkEngine::uploadLog(const QString &unused)
{
    Q_UNUSED(unused)
    return record(QStringLiteral("uploadLog"));
}

int FakeSdkEngine::setVideoProfile(const AVSDK::VideoProfile &p)
{
    return record(QStringLiteral("setVideoProfile"),
        QStringLiteral("%1,%2,%3,%4,%5").arg(p.profile).arg(p.bitrate).arg(p.width).arg(p.height).arg(p.fps));
}

int FakeSdkEngine::joinClass(const QString &classId, int uid, QWidget *localView, const QString &key)
{
    // The view is written only as "view" or "null", since a pointer value would differ from run to
    // run and couldn't be compared.
    const int result = record(QStringLiteral("joinClass"),
        QStringLiteral("%1,%2,%3,%4")
            .arg(classId)
            .arg(uid)
            .arg(localView != nullptr ? QStringLiteral("view") : QStringLiteral("null"), key));
    // A join scripted to fail leaves m_joined as it was.
    if (result == 0)
        m_joined = true;
    return result;
}

int FakeSdkEngine::leaveClass()
{
    const int result = record(QStringLiteral("leaveClass"));
    // Cleared whatever the scripted result, and the leave event below doesn't depend on that
    // result either.
    m_joined = false;
    // The engine may be released before the timer fires, so the lambda takes copies of the kind
    // and the script pointer instead of capturing this.
    const int kind = m_kind;
    std::shared_ptr<FakeSdkScript> script = m_script;
    // The leave is reported later, from the event loop, as an engine's leave event is.
    QTimer::singleShot(0, [kind, script] {
        // Runs before the report, which lets a test act while the leave is still pending.
        if (script->whileLeaving)
            script->whileLeaving();
        // Read only now, so whileLeaving can still decide it; when false, the leave is never
        // announced.
        if (script->leaveReported)
            SDKEventsBus::instance()->emitSelfLeaved(kind);
    });
    return result;
}

int FakeSdkEngine::setupRemoteVideo(int uid, QWidget *view)
{
    return record(
        QStringLiteral("setupRemoteVideo"), QStringLiteral("%1,%2").arg(uid).arg(view != nullptr ? "view" : "null"));
}

int FakeSdkEngine::setupLocalVideo(int uid, QWidget *view)
{
    return record(
        QStringLiteral("setupLocalVideo"), QStringLiteral("%1,%2").arg(uid).arg(view != nullptr ? "view" : "null"));
}

int FakeSdkEngine::enableLocalVideo(bool enable)
{
    return record(QStringLiteral("enableLocalVideo"), flag(enable));
}

int FakeSdkEngine::enableLocalAudio(bool enable)
{
    return record(QStringLiteral("enableLocalAudio"), flag(enable));
}

int FakeSdkEngine::enableLocalVideoDataSend(bool enable)
{
    return record(QStringLiteral("enableLocalVideoDataSend"), flag(enable));
}

int FakeSdkEngine::enableRemoteVideo(int uid, bool enable)
{
    return record(QStringLiteral("enableRemoteVideo"), QStringLiteral("%1,%2").arg(uid).arg(flag(enable)));
}

int FakeSdkEngine::enableRemoteAudio(int uid, bool enable)
{
    return record(QStringLiteral("enableRemoteAudio"), QStringLiteral("%1,%2").arg(uid).arg(flag(enable)));
}

int FakeSdkEngine::disableAgoraMicphoneAgc()
{
    return record(QStringLiteral("disableAgoraMicphoneAgc"));
}

int FakeSdkEngine::startScreenCapture(QWidget *window, const QRect &area)
{
    // Neither argument reaches the journal, so a test can see that a capture was started but not
    // of what.
    Q_UNUSED(window)
    Q_UNUSED(area)
    return record(QStringLiteral("startScreenCapture"));
}

int FakeSdkEngine::stopScreenCapture()
{
    return record(QStringLiteral("stopScreenCapture"));
}

int FakeSdkEngine::startAudioMixing(const QString &filePath, bool loopback)
{
    // As the real engine: the start is announced before the file is handed over.
    SDKEventsBus::instance()->emitStartAudioMixing(AVSDK::SDKCore(m_kind));
    // The announcement above goes out before the result is looked up, so a start scripted to fail
    // is announced too.
    return record(QStringLiteral("startAudioMixing"), QStringLiteral("%1,%2").arg(filePath, flag(loopback)));
}

int FakeSdkEngine::stopAudioMixing(const QString &filePath)
{
    return record(QStringLiteral("stopAudioMixing"), filePath);
}

int FakeSdkEngine::stopAllAudioMixing()
{
    return record(QStringLiteral("stopAllAudioMixing"));
}

int FakeSdkEngine::pauseAudioMixing()
{
    return record(QStringLiteral("pauseAudioMixing"));
}

int FakeSdkEngine::resumeAudioMixing()
{
    return record(QStringLiteral("resumeAudioMixing"));
}

int FakeSdkEngine::setAudioInputDevice(const QString &id, const QString &name)
{
    // The id and name are joined as they are, so a comma inside either one looks like the
    // separator.
    return record(QStringLiteral("setAudioInputDevice"), id + ',' + name);
}

int FakeSdkEngine::setAudioOutputDevice(const QString &id, const QString &name)
{
    return record(QStringLiteral("setAudioOutputDevice"), id + ',' + name);
}

int FakeSdkEngine::setVideoDevice(const QString &id, const QString &name)
{
    return record(QStringLiteral("setVideoDevice"), id + ',' + name);
}

int FakeSdkEngine::getAudioInputDevices(QVector<AVSDK::DeviceInfo> &out)
{
    // Input devices are scripted under key 2. An empty list scripted there is returned as empty;
    // only a missing key gives the sample device. The list is filled even if the scripted result
    // is an error.
    out = m_script->devices.value(2, sampleDevices());
    return record(QStringLiteral("getAudioInputDevices"));
}

int FakeSdkEngine::getAudioOutputDevices(QVector<AVSDK::DeviceInfo> &out)
{
    // Output devices are under key 1.
    out = m_script->devices.value(1, sampleDevices());
    return record(QStringLiteral("getAudioOutputDevices"));
}

int FakeSdkEngine::getVideoDevices(QVector<AVSDK::DeviceInfo> &out)
{
    // Video devices are under key 3.
    out = m_script->devices.value(3, sampleDevices());
    return record(QStringLiteral("getVideoDevices"));
}

int FakeSdkEngine::testAudioOutput(const QString &filePath)
{
    return record(QStringLiteral("testAudioOutput"), filePath);
}

int FakeSdkEngine::stopTestAudioOutput()
{
    return record(QStringLiteral("stopTestAudioOutput"));
}

int FakeSdkEngine::testAudioInput(int indicationIntervalMs)
{
    // The interval is only journalled; no level indications are emitted from here.
    return record(QStringLiteral("testAudioInput"), QString::number(indicationIntervalMs));
}

int FakeSdkEngine::stopTestAudioInput()
{
    return record(QStringLiteral("stopTestAudioInput"));
}

int FakeSdkEngine::testVideo(QWidget *view)
{
    return record(QStringLiteral("testVideo"), view != nullptr ? QStringLiteral("view") : QStringLiteral("null"));
}

int FakeSdkEngine::stopTestVideo()
{
    return record(QStringLiteral("stopTestVideo"));
}

int FakeSdkEngine::testNetworkSpeed()
{
    return record(QStringLiteral("testNetworkSpeed"));
}

int FakeSdkEngine::stopTestNetworkSpped()
{
    // The journal and the results lookup use exactly this spelling, so a script must use it too.
    return record(QStringLiteral("stopTestNetworkSpped"));
}

} // namespace pelto::test
