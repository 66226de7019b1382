/*
 * Implements the Agora-kind engine on top of SyntheticEngineBase, and passes the work on to a live
 * back-end whenever live() is not null. Most calls first go through checkCall(), which journals
 * them, lets an injected answer win and refuses them before initialize(). Joining and leaving
 * answer at once, and their outcome reaches m_handler later. Objects made by queryInterface() are
 * given a pointer to this engine. m_mutex guards flags and mute lists, m_observerMutex the
 * observer pointer; release() stops everything and deletes the engine.
 */
#include "platform/rtc/agora/SyntheticAgoraEngine.h"

#include "platform/rtc/agora/SyntheticAgoraInterfaces.h"
#include "platform/rtc/webrtc/LiveEngine.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace agora::rtc;

namespace synthrtc {

namespace {

// Method answers are negated codes, while onError() gets positive ones such as kErrPlayoutFailed.
constexpr int kErrNotInitialized = -ERR_NOT_INITIALIZED;
constexpr int kErrInvalidArgument = -ERR_INVALID_ARGUMENT;
constexpr int kErrNotReady = -ERR_NOT_READY;
constexpr int kErrNotSupported = -ERR_NOT_SUPPORTED;
// Told through onError when the playback test's speaker cannot play: one of the audio device errors.
constexpr int kErrPlayoutFailed = 1009;

// One row of the table that setVideoProfile() searches; width and height are the unswapped size.
struct ProfileSize
{
    int profile;
    int width;
    int height;
    int fps;
};

// Capture formats of the profiles the program uses; others keep the current format.
const ProfileSize kProfiles[] = {
    {0, 160, 120, 15},
    {10, 120, 120, 15},
    {20, 320, 240, 15},
    {30, 640, 360, 15},
    {40, 640, 480, 15},
    {50, 1280, 720, 15},
};

} // namespace

SyntheticAgoraEngine::SyntheticAgoraEngine()
    : SyntheticEngineBase("agora")
{
    goLiveWhenWanted();
}

SyntheticAgoraEngine::~SyntheticAgoraEngine()
{
    // Has to run here, while this class's members still exist, since posted functions use them.
    // After release() this is the second call, so shutdown() must bear being called twice.
    shutdown();
}

// The gate in front of most calls. True means go on, with *result left as it was; false means
// *result holds the answer to return. The journal entry comes first, so refused calls are recorded
// too, and an injected answer wins even before initialize().
bool SyntheticAgoraEngine::checkCall(const std::string &name, std::initializer_list<std::string> args, int *result)
{
    int injected = 0;
    if (recordCall(name, args, &injected)) {
        *result = injected;
        return false;
    }
    // Held only for this test and free again on return, so callers can lock m_mutex themselves
    // afterwards.
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_initialized) {
        *result = kErrNotInitialized;
        return false;
    }
    return true;
}

int SyntheticAgoraEngine::initialize(const RtcEngineContext &context)
{
    // Uses recordCall() directly, because checkCall() would refuse the very call that sets
    // m_initialized.
    int injected = 0;
    if (recordCall("initialize", {text(context.appId)}, &injected))
        return injected;
    if (context.appId == nullptr || context.appId[0] == '\0')
        return -ERR_INVALID_APP_ID;
    if (context.eventHandler == nullptr)
        return kErrInvalidArgument;
    std::lock_guard<std::mutex> guard(m_mutex);
    // Only the pointer is kept. A later initialize() replaces it.
    m_handler = context.eventHandler;
    m_initialized = true;
    return 0;
}

void SyntheticAgoraEngine::release(bool sync)
{
    // The null means that no injected answer is taken: a release always goes through.
    recordCall("release", {flag(sync)}, nullptr);
    // Both forms return only when the threads have stopped: nothing may reach the handler afterwards.
    shutdown();
    // Must stay the last statement, as no member may be touched after it. Interface objects from
    // queryInterface() were given this pointer and must not be used any more.
    delete this;
}

const char *SyntheticAgoraEngine::getVersion(int *build)
{
    // Works before initialize() as well, since it does not go through checkCall().
    recordCall("getVersion", {}, nullptr);
    if (build != nullptr)
        *build = 1;
    return "synthetic-agora 1.0";
}

int SyntheticAgoraEngine::setChannelProfile(CHANNEL_PROFILE_TYPE profile)
{
    int result = 0;
    if (!checkCall("setChannelProfile", {std::to_string(profile)}, &result))
        return result;
    // The profile is only checked, not stored: later calls behave the same for both values.
    return profile == CHANNEL_PROFILE_COMMUNICATION || profile == CHANNEL_PROFILE_LIVE_BROADCASTING
        ? 0
        : kErrInvalidArgument;
}

int SyntheticAgoraEngine::setClientRole(CLIENT_ROLE_TYPE role)
{
    int result = 0;
    if (!checkCall("setClientRole", {std::to_string(role)}, &result))
        return result;
    return role == CLIENT_ROLE_BROADCASTER || role == CLIENT_ROLE_AUDIENCE ? 0 : kErrInvalidArgument;
}

int SyntheticAgoraEngine::joinChannel(const char *token, const char *channelId, const char *info, uid_t uid)
{
    // The token is a credential: the journal tells only whether one was given.
    const std::string tokenText = token == nullptr ? "null" : (token[0] == '\0' ? "" : "<token>");
    int result = 0;
    if (!checkCall("joinChannel", {tokenText, text(channelId), text(info), std::to_string(uid)}, &result))
        return result;
    if (channelId == nullptr || channelId[0] == '\0')
        return kErrInvalidArgument;
    // Also the source of a picked uid: the hash lands between 100000 and 899999, and within one
    // run the same channel name gives the same uid.
    const std::string channelName(channelId);
    // Without a uid the engine picks one, as a vendor does.
    const uid_t assignedUid = uid != 0 ? uid : 100000u + uint32_t(std::hash<std::string>()(channelName) % 800000u);
    // The engine is made at start-up; the class information may have named a media server since.
    goLiveWhenWanted();
    // The number marks this join attempt. Success comes later and, on the synthetic path, is
    // reported only if completeJoin() still accepts the number.
    const uint64_t generation = beginJoin(channelName, assignedUid);
    if (live() != nullptr) {
        // The channel key opens the class's room on the media server; success comes from there.
        live()->join(channelName, token == nullptr ? std::string() : std::string(token), assignedUid, generation);
        return 0;
    }
    // Read once, so the time waited and the time reported as elapsed are the same.
    const int delay = timing().joinDelayMs;
    post(delay, [this, generation, delay] {
        if (completeJoin(generation))
            reportJoined(delay);
    });
    return 0;
}

int SyntheticAgoraEngine::leaveChannel()
{
    int result = 0;
    if (!checkCall("leaveChannel", {}, &result))
        return result;
    // Tells whether there was anything to leave. Without an active join the call still answers 0,
    // but no onLeaveChannel() follows.
    const bool wasActive = beginLeave();
    {
        // The block frees the lock before the live back-end is called. Peer mutes do not carry
        // over into the next channel.
        std::lock_guard<std::mutex> guard(m_mutex);
        m_peerVideoMuted.clear();
        m_peerAudioMuted.clear();
    }
    if (live() != nullptr)
        live()->leave();
    if (wasActive) {
        post(timing().leaveDelayMs, [this] {
            RtcStats stats;
            {
                std::lock_guard<std::mutex> guard(m_mutex);
                // Joined at 10,000 ms and now at 73,500 gives 63 seconds. The time is read when
                // the event runs, so the leave delay counts too, and a clock that went backwards
                // gives 0 instead of a huge unsigned number.
                stats.duration = unsigned(std::max<int64_t>(0, nowMs() - m_joinedAtMs) / 1000);
            }
            stats.cpuAppUsage = 6;
            stats.cpuTotalUsage = 21;
            stats.gatewayRtt = 30;
            // Called after the lock is gone, so the handler may call engine methods that take
            // m_mutex.
            m_handler->onLeaveChannel(stats);
            // Comes after the handler returns, because the record is only lent for the call.
            scrub(stats);
        });
    }
    return 0;
}

int SyntheticAgoraEngine::startPreview()
{
    int result = 0;
    if (!checkCall("startPreview", {}, &result))
        return result;
    setPreviewing(true);
    return 0;
}

int SyntheticAgoraEngine::stopPreview()
{
    int result = 0;
    if (!checkCall("stopPreview", {}, &result))
        return result;
    setPreviewing(false);
    return 0;
}

int SyntheticAgoraEngine::enableVideo()
{
    int result = 0;
    if (!checkCall("enableVideo", {}, &result))
        return result;
    std::lock_guard<std::mutex> guard(m_mutex);
    m_videoEnabled = true;
    return 0;
}

int SyntheticAgoraEngine::setVideoProfile(int profile, bool swapWidthAndHeight)
{
    int result = 0;
    if (!checkCall("setVideoProfile", {std::to_string(profile), flag(swapWidthAndHeight)}, &result))
        return result;
    for (const ProfileSize &size : kProfiles) {
        // Profile 30 with swapping gives 360 by 640 at 15 frames per second. An unlisted one such
        // as 25 changes nothing and still answers 0; only negative numbers are refused.
        if (size.profile == profile) {
            setLocalVideoFormat(swapWidthAndHeight ? size.height : size.width,
                swapWidthAndHeight ? size.width : size.height, 0, size.fps);
            return 0;
        }
    }
    return profile < 0 ? kErrInvalidArgument : 0;
}

int SyntheticAgoraEngine::startScreenCapture(WindowIdType windowId, int captureFreq, const Rect *rect, int bitrate)
{
    // Written in the order top, left, bottom, right, so a journal text of {10,20,300,400} has its
    // left edge at 20.
    const std::string area = rect == nullptr ? "null"
                                             : "{" + std::to_string(rect->top) + "," + std::to_string(rect->left) + ","
            + std::to_string(rect->bottom) + "," + std::to_string(rect->right) + "}";
    int result = 0;
    if (!checkCall("startScreenCapture",
            {std::to_string(windowId), std::to_string(captureFreq), area, std::to_string(bitrate)}, &result))
        return result;
    // Only the frequency decides the answer; window, area and bitrate are just journalled here.
    return captureFreq > 0 ? 0 : kErrInvalidArgument;
}

int SyntheticAgoraEngine::stopScreenCapture()
{
    int result = 0;
    // The returned flag can be ignored, since result stays 0 when the call passes and holds the
    // refusal otherwise.
    checkCall("stopScreenCapture", {}, &result);
    return result;
}

int SyntheticAgoraEngine::enableLastmileTest()
{
    int result = 0;
    if (!checkCall("enableLastmileTest", {}, &result))
        return result;
    // The sequence supplies three numbers, but this interface's callback has room for the quality
    // only.
    runSpeedTestSequence(1, [this](int quality, uint32_t, uint32_t) { m_handler->onLastmileQuality(quality); });
    return 0;
}

int SyntheticAgoraEngine::disableLastmileTest()
{
    int result = 0;
    if (!checkCall("disableLastmileTest", {}, &result))
        return result;
    cancelSpeedTestSequence();
    return 0;
}

int SyntheticAgoraEngine::queryInterface(INTERFACE_ID_TYPE iid, void **inter)
{
    int result = 0;
    // Cleared before any check, so a refused call does not leave an old pointer in the caller's
    // variable.
    if (inter != nullptr)
        *inter = nullptr;
    if (!checkCall("queryInterface", {std::to_string(iid)}, &result))
        return result;
    if (inter == nullptr)
        return kErrInvalidArgument;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // An id without an entry counts as available; only an entry set to false makes the
        // interface unsupported.
        auto it = m_interfaceAvailable.find(iid);
        if (it != m_interfaceAvailable.end() && !it->second)
            return kErrNotSupported;
    }
    // Each successful query creates a new object that the caller must release. The cast to the
    // interface type comes before the conversion to void *, because the caller casts back to that
    // interface and its address may differ from that of the whole object.
    switch (iid) {
    case AGORA_IID_AUDIO_DEVICE_MANAGER:
        *inter = static_cast<IAudioDeviceManager *>(new SyntheticAgoraAudioDeviceManager(this));
        return 0;
    case AGORA_IID_VIDEO_DEVICE_MANAGER:
        *inter = static_cast<IVideoDeviceManager *>(new SyntheticAgoraVideoDeviceManager(this));
        return 0;
    case AGORA_IID_RTC_ENGINE_PARAMETER:
        *inter = static_cast<IRtcEngineParameter *>(new SyntheticAgoraParameter(this));
        return 0;
    case AGORA_IID_MEDIA_ENGINE:
        *inter = static_cast<agora::media::IMediaEngine *>(new SyntheticAgoraMediaEngine(this));
        return 0;
    }
    // Reached by a number outside the four ids.
    return kErrNotSupported;
}

// --- Parameters --------------------------------------------------------------------------------

int SyntheticAgoraEngine::setParametersText(const char *parameters)
{
    int result = 0;
    if (!checkCall("setParameters", {text(parameters)}, &result))
        return result;
    if (parameters == nullptr)
        return kErrInvalidArgument;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(parameters), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return kErrInvalidArgument;
    const QJsonObject object = document.object();
    int answer = 0;
    // Goes through all keys even after one has failed, so valid ones still take effect, and the
    // last failure is the answer. QJsonObject iterates in key order, not in the order of the text.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const int one = applyParameter(it.key().toStdString(), it.value());
        if (one != 0)
            answer = one;
    }
    return answer;
}

// Shared path for a single key and value: call and journalArgs only shape the journal entry, while
// key and value go to applyParameter(). An empty key answers -2 after being journalled.
int SyntheticAgoraEngine::parameterCall(
    const std::string &call, const std::string &journalArgs, const std::string &key, const QJsonValue &value)
{
    int result = 0;
    if (!checkCall(call, {journalArgs}, &result))
        return result;
    if (key.empty())
        return kErrInvalidArgument;
    return applyParameter(key, value);
}

int SyntheticAgoraEngine::applyParameter(const std::string &key, const QJsonValue &value)
{
    // The keys say mute and the setters say on, hence the negation: true switches the audio off,
    // both here and in the live back-end.
    if (key == "rtc.audio.mute_me" || key == "che.audio.mute_me") {
        if (!value.isBool())
            return kErrInvalidArgument;
        setLocalAudioOn(!value.toBool());
        if (live() != nullptr)
            live()->setLocalAudio(!value.toBool());
    } else if (key == "rtc.video.mute_me" || key == "che.video.local.send") {
        if (!value.isBool())
            return kErrInvalidArgument;
        // The two keys have opposite senses: mute_me true and local.send false both stop sending.
        const bool sending = key == "rtc.video.mute_me" ? !value.toBool() : value.toBool();
        setLocalVideoOn(sending);
        if (live() != nullptr)
            live()->setLocalVideo(sending);
        frameBarrier();
    } else if (key == "rtc.video.mute_peer" || key == "rtc.audio.mute_peer") {
        // A value that is no object becomes an empty one, whose missing fields then fail the next
        // check.
        const QJsonObject peer = value.toObject();
        if (!peer.value(QLatin1String("uid")).isDouble() || !peer.value(QLatin1String("mute")).isBool())
            return kErrInvalidArgument;
        // Read as a double, which holds every 32-bit uid exactly; toInt() would give 0 for uids
        // above 2147483647.
        const uint32_t uid = uint32_t(peer.value(QLatin1String("uid")).toDouble());
        {
            // Freed before the live call and frameBarrier(), so m_mutex is not held while waiting
            // for m_observerMutex.
            std::lock_guard<std::mutex> guard(m_mutex);
            auto &muted = key == "rtc.video.mute_peer" ? m_peerVideoMuted : m_peerAudioMuted;
            if (peer.value(QLatin1String("mute")).toBool())
                muted.insert(uid);
            else
                muted.erase(uid);
        }
        if (live() != nullptr && key == "rtc.video.mute_peer")
            live()->setPeerVideo(uid, peer.value(QLatin1String("mute")).toBool());
        else if (live() != nullptr)
            live()->setPeerAudio(uid, peer.value(QLatin1String("mute")).toBool());
        frameBarrier();
    } else if (key == "che.audio.volume_indication") {
        const QJsonValue interval = value.toObject().value(QLatin1String("interval"));
        if (!interval.isDouble())
            return kErrInvalidArgument;
        // isDouble() accepts any number, but toInt() gives 0 for a fractional one such as 200.5.
        setVolumeInterval(interval.toInt());
    } else if (key == "che.audio.start_file_as_playout") {
        const QJsonValue path = value.toObject().value(QLatin1String("filePath"));
        if (!path.isString() || path.toString().isEmpty())
            return kErrInvalidArgument;
        startMixing(path.toString().toStdString());
    } else if (key == "che.audio.stop_file_as_playout") {
        if (!value.isBool())
            return kErrInvalidArgument;
        // False is a valid value that does nothing; it does not resume the file.
        if (value.toBool())
            stopMixing();
    } else if (key == "che.audio.pause_file_as_playout") {
        if (!value.isBool())
            return kErrInvalidArgument;
        pauseMixing(value.toBool());
    }
    // Every other key is taken as set: the stand-in has no behaviour behind it.
    return 0;
}

// Waits until the thread holding m_observerMutex lets go. Nothing is changed under the lock: the
// wait is the whole purpose, so that observer work under way there has finished before a mute call
// returns. A thread that already holds the lock must not come here, as it would wait for itself.
void SyntheticAgoraEngine::frameBarrier()
{
    std::lock_guard<std::mutex> observerGuard(m_observerMutex);
}

int SyntheticAgoraEngine::getIntParameter(const char *key, int &value)
{
    int result = 0;
    if (!checkCall("getInt", {text(key)}, &result))
        return result;
    const std::string name = key == nullptr ? std::string() : std::string(key);
    if (name == "che.audio.get_mixing_file_length_ms" || name == "che.audio.get_mixing_file_played_ms") {
        // Length and position exist only while a file is mixing; otherwise the answer is -3 and
        // value stays untouched.
        if (!isMixing())
            return kErrNotReady;
        value = name == "che.audio.get_mixing_file_length_ms" ? mixingLengthMs() : mixingPositionMs();
        return 0;
    }
    return kErrInvalidArgument;
}

int SyntheticAgoraEngine::convertPath(const char *filePath, char *convertedPath, size_t size)
{
    int result = 0;
    if (!checkCall("convertPath", {text(filePath)}, &result))
        return result;
    {
        // Lets a scenario force the failure of a conversion, ahead of the argument checks.
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_pathConversionFails)
            return -1;
    }
    // The null tests must come before strlen(). The added 1 is for the terminator: an 11-character
    // path needs a size of at least 12.
    if (filePath == nullptr || convertedPath == nullptr || std::strlen(filePath) + 1 > size)
        return kErrInvalidArgument;
    std::memcpy(convertedPath, filePath, std::strlen(filePath) + 1);
    return 0;
}

int SyntheticAgoraEngine::registerObserver(agora::media::IVideoFrameObserver *observer)
{
    int result = 0;
    if (!checkCall("registerVideoFrameObserver", {observer == nullptr ? "null" : "observer"}, &result))
        return result;
    // A separate lock from m_mutex, which checkCall() has already freed. The swap waits for
    // whoever is using the observer under this lock.
    std::lock_guard<std::mutex> guard(m_observerMutex);
    m_observer = observer;
    return 0;
}

// --- Devices -----------------------------------------------------------------------------------

int SyntheticAgoraEngine::deviceCall(const std::string &call, std::initializer_list<std::string> args)
{
    // For device calls that need only a journal entry and an answer: 0, the injected code or -7.
    int result = 0;
    checkCall(call, args, &result);
    return result;
}

int SyntheticAgoraEngine::setCurrentDevice(DeviceKind kind, const std::string &call, const char *deviceId)
{
    int result = 0;
    if (!checkCall(call, {text(deviceId)}, &result))
        return result;
    // The null test has to stand first, because hasDevice() is given the id as text.
    if (deviceId == nullptr || !hasDevice(kind, deviceId))
        return kErrInvalidArgument;
    if (live() != nullptr)
        live()->selectDevice(int(kind), deviceId);
    return 0;
}

int SyntheticAgoraEngine::setCameraTest(bool on, const void *view)
{
    int result = 0;
    // Only one branch is evaluated, so each call makes a single journal entry, under the name of
    // the method used.
    if (on ? !checkCall("startDeviceTest", {pointer(view)}, &result) : !checkCall("stopDeviceTest", {}, &result))
        return result;
    // Started before setCameraTesting(), so when the live camera refuses, the answer is -3 and the
    // testing state stays as it was.
    if (live() != nullptr && on && !live()->startDeviceCheck(liveRtc::LiveDeviceTest::Check::Camera, {}, nullptr))
        return kErrNotReady;
    if (live() != nullptr && !on)
        live()->stopDeviceCheck(liveRtc::LiveDeviceTest::Check::Camera);
    setCameraTesting(on);
    return 0;
}

int SyntheticAgoraEngine::setRecordingTest(bool on, int intervalMs)
{
    int result = 0;
    if (on ? !checkCall("startRecordingDeviceTest", {std::to_string(intervalMs)}, &result)
           : !checkCall("stopRecordingDeviceTest", {}, &result))
        return result;
    if (live() != nullptr) {
        // The chosen microphone's measured level in place of the scripted one.
        if (on && intervalMs > 0 && !live()->startDeviceCheck(liveRtc::LiveDeviceTest::Check::Microphone, {}, nullptr))
            return kErrNotReady;
        if (!on)
            live()->stopDeviceCheck(liveRtc::LiveDeviceTest::Check::Microphone);
    }
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_recordingTest = on;
    }
    if (on && intervalMs > 0) {
        // Runs under a name so that the stop call can cancel it. The source is chosen anew each
        // time: the live microphone's level or the scripted m_ownVolume.
        postPeriodic("recording-test", intervalMs, [this] {
            int level;
            if (live() != nullptr) {
                level = live()->deviceCheckLevel(liveRtc::LiveDeviceTest::Check::Microphone);
            } else {
                // Ends with this branch, so volumes are delivered without m_mutex held.
                std::lock_guard<std::mutex> guard(m_mutex);
                level = m_ownVolume;
            }
            // A single speaker with uid 0, the own user, so its level is also the total.
            deliverVolumes({{0u, level}}, level);
        });
    } else {
        cancelPeriodic("recording-test");
    }
    return on && intervalMs <= 0 ? kErrInvalidArgument : 0;
}

int SyntheticAgoraEngine::setPlaybackTest(bool on, const char *path)
{
    int result = 0;
    if (on ? !checkCall("startPlaybackDeviceTest", {text(path)}, &result)
           : !checkCall("stopPlaybackDeviceTest", {}, &result))
        return result;
    // Only a start needs a path. The check also keeps a null pointer from reaching the speaker
    // calls below.
    if (on && (path == nullptr || path[0] == '\0'))
        return kErrInvalidArgument;
    if (live() != nullptr) {
        // The file plays to the chosen speaker.
        if (on && !live()->startDeviceCheck(liveRtc::LiveDeviceTest::Check::Speaker, path, nullptr))
            return kErrInvalidArgument;
        if (!on)
            live()->stopDeviceCheck(liveRtc::LiveDeviceTest::Check::Speaker);
    } else if (on) {
        // Else it plays to the machine's output, when the program gave the engines one.
        m_localSpeaker.start(path);
    } else {
        m_localSpeaker.stop();
    }
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_playbackTest = on;
    }
    // Levels are reported only when something can play: the live back-end, or a local speaker that
    // has really started. Otherwise the else branch drops any reports left from an earlier test.
    if (on && (live() != nullptr || m_localSpeaker.isPlaying())) {
        // The level of the file as it plays, and a speaker that cannot play it, as the vendor tells them.
        postPeriodic("playback-test", timing().deviceTestPeriodMs, [this] {
            std::string error;
            // Asked on every round because playing can fail after the start has already answered
            // 0. The handler gets the text only for the length of the call.
            if (m_localSpeaker.takeFailure(&error)) {
                m_handler->onError(kErrPlayoutFailed, error.c_str());
                scrub(error);
            }
            const int level = live() != nullptr ? live()->deviceCheckLevel(liveRtc::LiveDeviceTest::Check::Speaker)
                                                : m_localSpeaker.level();
            deliverVolumes({{0u, level}}, level);
        });
    } else {
        cancelPeriodic("playback-test");
    }
    return 0;
}

} // namespace synthrtc
