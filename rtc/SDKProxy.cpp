/*
 * Passes calls on to the current engine and turns its results into a few codes of its own. Many
 * operations run through guarded, which refuses them during a switch or without an engine. Choices
 * that must outlast an engine (devices, video profile, AGC, log paths) go into SdkMemory before
 * the engine is asked, and a join made during a switch waits there for SDKGroup to replay it. init
 * must come first; it creates the group and publishes it through m_sharedGroup for getSdkType,
 * which other threads call.
 */
#include "rtc/SDKProxy.h"

#include "rtc/SDKEventsBus.h"
#include "rtc/SdkMemory.h"

#include <QDebug>

namespace {
void logInSwitch(bool warning, const char *text)
{
    if (warning)
        qWarning().noquote() << text;
    else
        qInfo().noquote() << text;
}
} // namespace

// Members are destroyed after this body, so the shared pointer is already null while the group
// tears its engine down, and getSdkType then answers -1.
SDKProxy::~SDKProxy()
{
    m_sharedGroup.store(nullptr);
}

int SDKProxy::init(const QString &logConfigJson)
{
    // A start-up rerun replaces the group; the old one releases its engine, and with it the vendor
    // threads that may still read it, before it goes.
    m_sharedGroup.store(nullptr);
    // Reset separately, since a plain assignment would build the new group while the old engine
    // was still alive.
    m_group.reset();
    m_group = std::make_unique<AVSDK::SDKGroup>();
    m_sharedGroup.store(m_group.get());
    // The group's result is not passed on; without an engine, later calls answer 3.
    m_group->init(logConfigJson);
    return 0;
}

// Null before init, and also when the group has no engine.
ISDKEngine *SDKProxy::engine() const
{
    return m_group ? m_group->engine() : nullptr;
}

// Returns 2 during a switch, 3 without an engine, 4 when the engine answers anything but 0, and 0
// on success; a vendor code of -7 thus reaches the caller as 4. The level and text affect only the
// log line written during a switch.
template<typename Call> int SDKProxy::guarded(SwitchLog level, const char *switchText, Call &&call)
{
    if (m_group && m_group->isInSwitch()) {
        logInSwitch(level == SwitchLog::Warning, switchText);
        return 2;
    }
    ISDKEngine *current = engine();
    if (current == nullptr) {
        qCritical() << "no sdk";
        return 3;
    }
    return call(current) != 0 ? 4 : 0;
}

void SDKProxy::changeLogFile(int kind, const QString &path)
{
    // Paths are remembered for kinds 1 and 5 only. During a switch the path is just stored, as
    // guarded then refuses the call.
    if (kind == 1)
        SdkMemory::instance()->agoraLogPath = path;
    else if (kind == 5)
        SdkMemory::instance()->tencentLogPath = path;
    guarded(SwitchLog::Info, "in switch", [&](ISDKEngine *e) {
        // Only the engine of exactly that kind takes the path; kind 4 never gets kind 1's.
        if (e->getSdkType() == kind)
            e->changeLogFile(path);
        return 0;
    });
}

int SDKProxy::disableAgoraMicphoneAgc()
{
    // Remembered before the call, so a request refused during a switch still takes effect:
    // createEngine repeats it on the new engine.
    SdkMemory::instance()->agcEnabled = false;
    return guarded(SwitchLog::Warning, "in switch", [](ISDKEngine *e) { return e->disableAgoraMicphoneAgc(); });
}

int SDKProxy::enableLocalAudio(bool enable)
{
    // Not remembered anywhere here: after a 2 or 3 the caller has to ask again.
    return guarded(SwitchLog::Warning, "in switch", [&](ISDKEngine *e) { return e->enableLocalAudio(enable); });
}

int SDKProxy::enableRemoteAudio(int uid, bool enable)
{
    return guarded(SwitchLog::Warning, "in switch", [&](ISDKEngine *e) { return e->enableRemoteAudio(uid, enable); });
}

int SDKProxy::enableRemoteVideo(int uid, bool enable)
{
    return guarded(SwitchLog::Warning, "in switch", [&](ISDKEngine *e) { return e->enableRemoteVideo(uid, enable); });
}

int SDKProxy::enableLocalVideoDataSend(bool enable)
{
    return guarded(SwitchLog::Warning, "in switch", [&](ISDKEngine *e) {
        const int result = e->enableLocalVideoDataSend(enable);
        // The engine's own code is lost once guarded turns it into 4. Refusals with 2 or 3 do not
        // reach this line.
        if (result != 0)
            qCritical() << "call enableLocalVideoDataSend failed.";
        return result;
    });
}

AVSDK::DevicePair SDKProxy::getCurrentAudioInputDevice() const
{
    // Answered from memory, not by the engine, so it works during a switch too. It is the last
    // device asked for, even if the engine refused it.
    return SdkMemory::instance()->currentMicrophone;
}

AVSDK::DevicePair SDKProxy::getCurrentAudioOutputDevice() const
{
    return SdkMemory::instance()->currentSpeaker;
}

AVSDK::DevicePair SDKProxy::getCurrentVideoDevice() const
{
    return SdkMemory::instance()->currentCamera;
}

int SDKProxy::getAudioInputDevices(QVector<AVSDK::DeviceInfo> &out)
{
    // Cleared before the guard, so a refused call leaves an empty list rather than old entries.
    out.clear();
    return guarded(SwitchLog::Warning, "in switch", [&](ISDKEngine *e) { return e->getAudioInputDevices(out); });
}

int SDKProxy::getAudioOutputDevices(QVector<AVSDK::DeviceInfo> &out)
{
    out.clear();
    return guarded(SwitchLog::Warning, "in switch", [&](ISDKEngine *e) { return e->getAudioOutputDevices(out); });
}

int SDKProxy::getVideoDevices(QVector<AVSDK::DeviceInfo> &out)
{
    out.clear();
    return guarded(SwitchLog::Warning, "in switch", [&](ISDKEngine *e) { return e->getVideoDevices(out); });
}

int SDKProxy::getSdkType() const
{
    // Read from the group's atomic value: the bus asks from vendor and task-runner threads while the
    // GUI thread may be replacing the engine.
    AVSDK::SDKGroup *group = m_sharedGroup.load();
    // Does not go through guarded, which reads m_group and the engine pointer. SDKEventsBus relies
    // on 0 and -1 matching no engine kind.
    const int kind = group != nullptr ? group->currentKind() : -1;
    if (kind == 0) {
        qInfo() << "in switch";
        return 0;
    }
    if (kind < 0) {
        qCritical() << "no sdk";
        return -1;
    }
    return kind;
}

bool SDKProxy::getSdkVersion(QString &out)
{
    // Stays false when guarded never runs the lambda, and out is then left untouched.
    bool answer = false;
    guarded(SwitchLog::Warning, "in switch", [&](ISDKEngine *e) {
        answer = e->getSdkVersion(out);
        return 0;
    });
    return answer;
}

bool SDKProxy::isInSwitch(int *out) const
{
    // Before init there is no switch, and the kind reported is -1.
    if (!m_group) {
        if (out != nullptr)
            *out = -1;
        return false;
    }
    return m_group->isInSwitch(out);
}

int SDKProxy::joinClass(const QString &classId, int uid, QWidget *localView, const QString &key)
{
    // There is one slot: a second join during the same switch overwrites the first, and a new
    // switch order clears it. The 0 means accepted, not joined; createEngine makes the real call
    // later.
    if (m_group && m_group->isInSwitch()) {
        qInfo() << "in switch, cache join";
        JoinCache &cache = SdkMemory::instance()->joinCache;
        cache.valid = true;
        cache.classId = classId;
        cache.uid = uid;
        cache.localView = localView;
        cache.key = key;
        return 0;
    }
    return guarded(SwitchLog::Info, "in switch, cache join",
        [&](ISDKEngine *e) { return e->joinClass(classId, uid, localView, key); });
}

int SDKProxy::leaveClass()
{
    if (m_group && m_group->isInSwitch()) {
        qInfo() << "in switch, clear join cache";
        // Dropping the cached join keeps the new engine from entering a class the user has already
        // left. The answer is still 2, as no engine was asked.
        SdkMemory::instance()->joinCache.clear();
        return 2;
    }
    return guarded(SwitchLog::Info, "in switch, clear join cache", [](ISDKEngine *e) { return e->leaveClass(); });
}

int SDKProxy::pauseAudioMixing()
{
    return guarded(SwitchLog::Warning, "in switch", [](ISDKEngine *e) { return e->pauseAudioMixing(); });
}

int SDKProxy::resumeAudioMixing()
{
    return guarded(SwitchLog::Warning, "in switch", [](ISDKEngine *e) { return e->resumeAudioMixing(); });
}

int SDKProxy::setAudioInputDevice(const QString &id, const QString &name)
{
    // Memory first, then the event, then the engine: a callback that asks for the current
    // microphone already gets the new pair. Memory and event stay as they are even if the engine
    // call ends in 2, 3 or 4.
    SdkMemory::instance()->currentMicrophone = {id, name};
    SDKEventsBus::instance()->emitAudioInputSwitched();
    return guarded(SwitchLog::Warning, "in switch", [&](ISDKEngine *e) { return e->setAudioInputDevice(id, name); });
}

int SDKProxy::setAudioOutputDevice(const QString &id, const QString &name)
{
    SdkMemory::instance()->currentSpeaker = {id, name};
    SDKEventsBus::instance()->emitAudioOutputSwitched();
    return guarded(SwitchLog::Warning, "in switch", [&](ISDKEngine *e) { return e->setAudioOutputDevice(id, name); });
}

int SDKProxy::setVideoDevice(const QString &id, const QString &name)
{
    SdkMemory::instance()->currentCamera = {id, name};
    SDKEventsBus::instance()->emitVideoDeviceSwitched();
    return guarded(SwitchLog::Warning, "in switch", [&](ISDKEngine *e) { return e->setVideoDevice(id, name); });
}

int SDKProxy::setVideoProfile(const AVSDK::VideoProfile &profile)
{
    // A profile set during a switch returns 2 and is still applied, because createEngine hands the
    // remembered one to the new engine.
    SdkMemory::instance()->videoProfile = profile;
    return guarded(SwitchLog::Info, "in switch", [&](ISDKEngine *e) { return e->setVideoProfile(profile); });
}

int SDKProxy::setupLocalVideo(int uid, QWidget *view)
{
    // The view is not remembered, and createEngine does not repeat this call, so it has to be made
    // again after a switch.
    return guarded(SwitchLog::Warning, "in switch", [&](ISDKEngine *e) { return e->setupLocalVideo(uid, view); });
}

int SDKProxy::setupRemoteVideo(int uid, QWidget *view)
{
    return guarded(SwitchLog::Warning, "in switch", [&](ISDKEngine *e) { return e->setupRemoteVideo(uid, view); });
}

int SDKProxy::startAudioMixing(const QString &filePath, bool loopback)
{
    return guarded(
        SwitchLog::Warning, "in switch", [&](ISDKEngine *e) { return e->startAudioMixing(filePath, loopback); });
}

int SDKProxy::stopAudioMixing(const QString &filePath)
{
    return guarded(SwitchLog::Warning, "in switch", [&](ISDKEngine *e) { return e->stopAudioMixing(filePath); });
}

int SDKProxy::stopAllAudioMixing()
{
    return guarded(SwitchLog::Warning, "in switch", [](ISDKEngine *e) { return e->stopAllAudioMixing(); });
}

int SDKProxy::startScreenCapture(QWidget *window, const QRect &area)
{
    Q_UNUSED(window)
    Q_UNUSED(area)
    qInfo() << "unimpl";
    return 1;
}

int SDKProxy::stopScreenCapture()
{
    qInfo() << "unimpl";
    return 1;
}

int SDKProxy::testAudioInput(int indicationIntervalMs)
{
    return guarded(
        SwitchLog::Warning, "in switch", [&](ISDKEngine *e) { return e->testAudioInput(indicationIntervalMs); });
}

int SDKProxy::stopTestAudioInput()
{
    return guarded(SwitchLog::Warning, "in switch", [](ISDKEngine *e) { return e->stopTestAudioInput(); });
}

int SDKProxy::testAudioOutput(const QString &filePath)
{
    return guarded(SwitchLog::Warning, "in switch", [&](ISDKEngine *e) { return e->testAudioOutput(filePath); });
}

int SDKProxy::stopTestAudioOutput()
{
    return guarded(SwitchLog::Warning, "in switch", [](ISDKEngine *e) { return e->stopTestAudioOutput(); });
}

int SDKProxy::testVideo(QWidget *view)
{
    return guarded(SwitchLog::Warning, "in switch", [&](ISDKEngine *e) { return e->testVideo(view); });
}

int SDKProxy::stopTestVideo()
{
    return guarded(SwitchLog::Warning, "in switch", [](ISDKEngine *e) { return e->stopTestVideo(); });
}

int SDKProxy::testNetworkSpeed()
{
    return guarded(SwitchLog::Warning, "in switch", [](ISDKEngine *e) { return e->testNetworkSpeed(); });
}

int SDKProxy::stopTestNetworkSpped()
{
    return guarded(SwitchLog::Warning, "in switch", [](ISDKEngine *e) { return e->stopTestNetworkSpped(); });
}

// True means a switch was carried out or a waiting one was redirected; false means no group, an
// unknown kind or the kind already running. With kind 1 running, 5 gives true and a second 5 gives
// false. If a class is joined, the call may last up to the leave bound, 5000 ms by default, with
// events handled meanwhile.
bool SDKProxy::switchSDK(int kind)
{
    qInfo() << "Sdk type:" << kind;
    return m_group ? m_group->switchTo(kind) : false;
}
