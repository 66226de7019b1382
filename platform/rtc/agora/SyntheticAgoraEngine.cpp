#include "platform/rtc/agora/SyntheticAgoraEngine.h"

#include "platform/rtc/agora/LiveAgoraBridge.h"
#include "platform/rtc/agora/SyntheticAgoraInterfaces.h"
#include "platform/rtc/synthetic/SyntheticPattern.h"
#include "platform/rtc/webrtc/LiveMediaConfig.h"
#include "platform/rtc/webrtc/WebRtcPeer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace agora::rtc;

namespace synthrtc {

namespace {

constexpr int kErrNotInitialized = -ERR_NOT_INITIALIZED;
constexpr int kErrInvalidArgument = -ERR_INVALID_ARGUMENT;
constexpr int kErrNotReady = -ERR_NOT_READY;
constexpr int kErrNotSupported = -ERR_NOT_SUPPORTED;

// Overwrites a text handed to a callback once the callback is over, as a vendor reuses its buffers.
void scrub(std::string &text)
{
    std::fill(text.begin(), text.end(), '#');
}

template<typename Record> void scrub(Record &record)
{
    std::memset(static_cast<void *>(&record), 0xEE, sizeof record);
}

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

void SyntheticAgoraEngine::goLiveWhenWanted()
{
    if (m_live || inChannel())
        return;
    const liveRtc::LiveMediaConfig config = liveRtc::liveMediaConfig();
    if (!liveRtc::wantsLive(config))
        return;
    m_live = std::make_unique<LiveAgoraBridge>(*this, config);
    // Without the live media plugin the bridge has nothing behind it: the engine stays synthetic.
    if (!m_live->hasLive()) {
        m_live.reset();
        return;
    }
    m_live->live().publishDevices();
    takeLocalFramesFromOutside();
}

SyntheticAgoraEngine::~SyntheticAgoraEngine()
{
    m_live.reset();
    shutdown();
}

bool SyntheticAgoraEngine::checkCall(const std::string &name, std::initializer_list<std::string> args, int *result)
{
    int injected = 0;
    if (recordCall(name, args, &injected)) {
        *result = injected;
        return false;
    }
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_initialized) {
        *result = kErrNotInitialized;
        return false;
    }
    return true;
}

int SyntheticAgoraEngine::initialize(const RtcEngineContext &context)
{
    int injected = 0;
    if (recordCall("initialize", {text(context.appId)}, &injected))
        return injected;
    if (context.appId == nullptr || context.appId[0] == '\0')
        return -ERR_INVALID_APP_ID;
    if (context.eventHandler == nullptr)
        return kErrInvalidArgument;
    std::lock_guard<std::mutex> guard(m_mutex);
    m_handler = context.eventHandler;
    m_initialized = true;
    return 0;
}

void SyntheticAgoraEngine::release(bool sync)
{
    recordCall("release", {flag(sync)}, nullptr);
    // Both forms return only when the threads have stopped: nothing may reach the handler afterwards.
    m_live.reset();
    shutdown();
    delete this;
}

const char *SyntheticAgoraEngine::getVersion(int *build)
{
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
    const std::string channelName(channelId);
    // Without a uid the engine picks one, as a vendor does.
    const uid_t assignedUid = uid != 0 ? uid : 100000u + uint32_t(std::hash<std::string>()(channelName) % 800000u);
    // The engine is made at start-up; the class information may have named a media server since.
    goLiveWhenWanted();
    const uint64_t generation = beginJoin(channelName, assignedUid);
    if (m_live) {
        // The channel key opens the class's room on the media server; success comes from there.
        m_live->live().join(
            channelName, token == nullptr ? std::string() : std::string(token), assignedUid, generation);
        return 0;
    }
    const int delay = timing().joinDelayMs;
    post(delay, [this, generation, delay] {
        if (!completeJoin(generation))
            return;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_joinedAtMs = nowMs();
        }
        m_channelScratch = channel();
        m_handler->onJoinChannelSuccess(m_channelScratch.c_str(), ownUid(), delay);
        scrub(m_channelScratch);
    });
    return 0;
}

int SyntheticAgoraEngine::leaveChannel()
{
    int result = 0;
    if (!checkCall("leaveChannel", {}, &result))
        return result;
    const bool wasActive = beginLeave();
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_peerVideoMuted.clear();
        m_peerAudioMuted.clear();
    }
    if (m_live)
        m_live->live().leave();
    if (wasActive) {
        post(timing().leaveDelayMs, [this] {
            RtcStats stats;
            {
                std::lock_guard<std::mutex> guard(m_mutex);
                stats.duration = unsigned(std::max<int64_t>(0, nowMs() - m_joinedAtMs) / 1000);
            }
            stats.cpuAppUsage = 6;
            stats.cpuTotalUsage = 21;
            stats.gatewayRtt = 30;
            m_handler->onLeaveChannel(stats);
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
    const std::string area = rect == nullptr ? "null"
                                             : "{" + std::to_string(rect->top) + "," + std::to_string(rect->left) + ","
            + std::to_string(rect->bottom) + "," + std::to_string(rect->right) + "}";
    int result = 0;
    if (!checkCall("startScreenCapture",
            {std::to_string(windowId), std::to_string(captureFreq), area, std::to_string(bitrate)}, &result))
        return result;
    return captureFreq > 0 ? 0 : kErrInvalidArgument;
}

int SyntheticAgoraEngine::stopScreenCapture()
{
    int result = 0;
    checkCall("stopScreenCapture", {}, &result);
    return result;
}

int SyntheticAgoraEngine::enableLastmileTest()
{
    int result = 0;
    if (!checkCall("enableLastmileTest", {}, &result))
        return result;
    std::vector<int> sequence;
    uint64_t generation;
    int step;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        sequence = m_speedTestSequence.empty() ? std::vector<int> {1} : m_speedTestSequence;
        generation = ++m_lastmileGeneration;
        step = m_timing.speedTestStepMs;
    }
    for (size_t i = 0; i < sequence.size(); ++i) {
        post(int64_t(step) * int64_t(i + 1), [this, generation, quality = sequence[i]] {
            {
                std::lock_guard<std::mutex> guard(m_mutex);
                if (generation != m_lastmileGeneration)
                    return;
            }
            m_handler->onLastmileQuality(quality);
        });
    }
    return 0;
}

int SyntheticAgoraEngine::disableLastmileTest()
{
    int result = 0;
    if (!checkCall("disableLastmileTest", {}, &result))
        return result;
    std::lock_guard<std::mutex> guard(m_mutex);
    ++m_lastmileGeneration;
    return 0;
}

int SyntheticAgoraEngine::queryInterface(INTERFACE_ID_TYPE iid, void **inter)
{
    int result = 0;
    if (inter != nullptr)
        *inter = nullptr;
    if (!checkCall("queryInterface", {std::to_string(iid)}, &result))
        return result;
    if (inter == nullptr)
        return kErrInvalidArgument;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        auto it = m_interfaceAvailable.find(iid);
        if (it != m_interfaceAvailable.end() && !it->second)
            return kErrNotSupported;
    }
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
    for (auto it = object.begin(); it != object.end(); ++it) {
        const int one = applyParameter(it.key().toStdString(), it.value());
        if (one != 0)
            answer = one;
    }
    return answer;
}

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
    if (key == "rtc.audio.mute_me" || key == "che.audio.mute_me") {
        if (!value.isBool())
            return kErrInvalidArgument;
        setLocalAudioOn(!value.toBool());
        if (m_live)
            m_live->live().setLocalAudio(!value.toBool());
    } else if (key == "rtc.video.mute_me" || key == "che.video.local.send") {
        if (!value.isBool())
            return kErrInvalidArgument;
        const bool sending = key == "rtc.video.mute_me" ? !value.toBool() : value.toBool();
        setLocalVideoOn(sending);
        if (m_live)
            m_live->live().setLocalVideo(sending);
        frameBarrier();
    } else if (key == "rtc.video.mute_peer" || key == "rtc.audio.mute_peer") {
        const QJsonObject peer = value.toObject();
        if (!peer.value(QLatin1String("uid")).isDouble() || !peer.value(QLatin1String("mute")).isBool())
            return kErrInvalidArgument;
        const uint32_t uid = uint32_t(peer.value(QLatin1String("uid")).toDouble());
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            auto &muted = key == "rtc.video.mute_peer" ? m_peerVideoMuted : m_peerAudioMuted;
            if (peer.value(QLatin1String("mute")).toBool())
                muted.insert(uid);
            else
                muted.erase(uid);
        }
        if (m_live && key == "rtc.video.mute_peer")
            m_live->live().setPeerVideo(uid, peer.value(QLatin1String("mute")).toBool());
        else if (m_live)
            m_live->live().setPeerAudio(uid, peer.value(QLatin1String("mute")).toBool());
        frameBarrier();
    } else if (key == "che.audio.volume_indication") {
        const QJsonValue interval = value.toObject().value(QLatin1String("interval"));
        if (!interval.isDouble())
            return kErrInvalidArgument;
        setVolumeInterval(interval.toInt());
    } else if (key == "che.audio.start_file_as_playout") {
        const QJsonValue path = value.toObject().value(QLatin1String("filePath"));
        if (!path.isString() || path.toString().isEmpty())
            return kErrInvalidArgument;
        startMixing(path.toString().toStdString());
    } else if (key == "che.audio.stop_file_as_playout") {
        if (!value.isBool())
            return kErrInvalidArgument;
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
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_pathConversionFails)
            return -1;
    }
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
    std::lock_guard<std::mutex> guard(m_observerMutex);
    m_observer = observer;
    return 0;
}

// --- Devices -----------------------------------------------------------------------------------

int SyntheticAgoraEngine::deviceCall(const std::string &call, std::initializer_list<std::string> args)
{
    int result = 0;
    checkCall(call, args, &result);
    return result;
}

int SyntheticAgoraEngine::setCurrentDevice(DeviceKind kind, const std::string &call, const char *deviceId)
{
    int result = 0;
    if (!checkCall(call, {text(deviceId)}, &result))
        return result;
    if (deviceId == nullptr || !hasDevice(kind, deviceId))
        return kErrInvalidArgument;
    if (m_live)
        m_live->live().selectDevice(int(kind), deviceId);
    return 0;
}

int SyntheticAgoraEngine::setCameraTest(bool on, const void *view)
{
    int result = 0;
    if (on ? !checkCall("startDeviceTest", {pointer(view)}, &result) : !checkCall("stopDeviceTest", {}, &result))
        return result;
    if (m_live && on && !m_live->live().startDeviceCheck(liveRtc::LiveDeviceTest::Check::Camera, {}, nullptr))
        return kErrNotReady;
    if (m_live && !on)
        m_live->live().stopDeviceCheck(liveRtc::LiveDeviceTest::Check::Camera);
    setCameraTesting(on);
    return 0;
}

int SyntheticAgoraEngine::setRecordingTest(bool on, int intervalMs)
{
    int result = 0;
    if (on ? !checkCall("startRecordingDeviceTest", {std::to_string(intervalMs)}, &result)
           : !checkCall("stopRecordingDeviceTest", {}, &result))
        return result;
    if (m_live) {
        // The chosen microphone's measured level in place of the scripted one.
        if (on && intervalMs > 0
            && !m_live->live().startDeviceCheck(liveRtc::LiveDeviceTest::Check::Microphone, {}, nullptr))
            return kErrNotReady;
        if (!on)
            m_live->live().stopDeviceCheck(liveRtc::LiveDeviceTest::Check::Microphone);
    }
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_recordingTest = on;
    }
    if (on && intervalMs > 0) {
        postPeriodic("recording-test", intervalMs, [this] {
            int level;
            if (m_live) {
                level = m_live->live().deviceCheckLevel(liveRtc::LiveDeviceTest::Check::Microphone);
            } else {
                std::lock_guard<std::mutex> guard(m_mutex);
                level = m_ownVolume;
            }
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
    if (on && (path == nullptr || path[0] == '\0'))
        return kErrInvalidArgument;
    if (m_live) {
        // The file plays to the chosen speaker.
        if (on && !m_live->live().startDeviceCheck(liveRtc::LiveDeviceTest::Check::Speaker, path, nullptr))
            return kErrInvalidArgument;
        if (!on)
            m_live->live().stopDeviceCheck(liveRtc::LiveDeviceTest::Check::Speaker);
    }
    std::lock_guard<std::mutex> guard(m_mutex);
    m_playbackTest = on;
    return 0;
}

// --- Events ------------------------------------------------------------------------------------

void SyntheticAgoraEngine::emitRemoteJoined(uint32_t uid)
{
    m_handler->onUserJoined(uid, 0);
}

void SyntheticAgoraEngine::emitRemoteLeft(uint32_t uid, int reason)
{
    m_handler->onUserOffline(uid, USER_OFFLINE_REASON_TYPE(reason));
}

// A member that joins sending is not reported as unmuted; one that joins muted is reported muted.
void SyntheticAgoraEngine::emitRemoteVideo(uint32_t uid, bool available, bool atJoin)
{
    if (!(atJoin && available))
        m_handler->onUserMuteVideo(uid, !available);
}

void SyntheticAgoraEngine::emitRemoteAudio(uint32_t uid, bool available, bool atJoin)
{
    if (!(atJoin && available))
        m_handler->onUserMuteAudio(uid, !available);
}

void SyntheticAgoraEngine::emitDeviceChange(DeviceKind kind, const std::string &id, bool added)
{
    {
        // A device may be plugged in before the engine is initialised: nobody to tell yet.
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_handler == nullptr)
            return;
    }
    std::string deviceId = id;
    const int state = added ? MEDIA_DEVICE_STATE_ACTIVE : MEDIA_DEVICE_STATE_UNPLUGGED;
    switch (kind) {
    case DeviceKind::Speaker:
        m_handler->onAudioDeviceStateChanged(deviceId.c_str(), AUDIO_PLAYOUT_DEVICE, state);
        break;
    case DeviceKind::Microphone:
        m_handler->onAudioDeviceStateChanged(deviceId.c_str(), AUDIO_RECORDING_DEVICE, state);
        break;
    case DeviceKind::Camera:
        m_handler->onVideoDeviceStateChanged(deviceId.c_str(), VIDEO_CAPTURE_DEVICE, state);
        break;
    }
    scrub(deviceId);
}

void SyntheticAgoraEngine::emitPeriodicReports()
{
    if (!inChannel())
        return;
    if (m_live) {
        m_live->emitPeriodicReports();
        return;
    }
    StatsReport report;
    report.appCpuPercent = 6;
    report.totalCpuPercent = 21;
    report.rttMs = 30;
    std::vector<QualityReport> remotes;
    std::vector<std::pair<uint32_t, RemoteUser>> senders;
    bool capturing = isCapturing();
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        report.sentBitrateKbps = capturing ? 400 : 0;
        report.sentFrameRate = capturing ? m_local.fps : 0;
        for (const auto &entry : m_remotes) {
            if (!entry.second.joined)
                continue;
            remotes.push_back({entry.first, 1, 1});
            senders.emplace_back(entry.first, entry.second.user);
        }
    }
    // Local video statistics only while the camera sends, as a vendor does.
    deliverStats(report, capturing);
    deliverQuality({0, 1, 1}, remotes);
    for (const auto &sender : senders) {
        if (sender.second.audio)
            m_handler->onAudioQuality(sender.first, 1, 40, 0);
        if (sender.second.video) {
            RemoteVideoStats stats;
            stats.uid = sender.first;
            stats.delay = 60;
            stats.width = sender.second.width;
            stats.height = sender.second.height;
            stats.receivedBitrate = 300;
            stats.receivedFrameRate = sender.second.fps;
            m_handler->onRemoteVideoStats(stats);
            scrub(stats);
        }
    }
}

void SyntheticAgoraEngine::emitVolumes()
{
    std::vector<std::pair<uint32_t, int>> speakers;
    if (!inChannel())
        return;
    if (m_live) {
        m_live->emitVolumes();
        return;
    }
    const bool audioOn = localAudioOn();
    int total = 0;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        speakers.emplace_back(0u, audioOn ? m_ownVolume : 0);
        for (const auto &entry : m_remotes) {
            if (entry.second.joined && entry.second.user.audio && m_peerAudioMuted.count(entry.first) == 0)
                speakers.emplace_back(entry.first, entry.second.user.volume);
        }
    }
    for (const auto &speaker : speakers)
        total = std::max(total, speaker.second);
    deliverVolumes(speakers, total);
}

void SyntheticAgoraEngine::emitMixingFinished()
{
    m_handler->onAudioMixingFinished();
}

void SyntheticAgoraEngine::deliverVolumes(const std::vector<std::pair<uint32_t, int>> &speakers, int total)
{
    // One spare entry keeps the pointer valid for a report with count 0.
    std::vector<AudioVolumeInfo> &list = m_speakerScratch;
    list.assign(speakers.size() + 1, AudioVolumeInfo());
    for (size_t i = 0; i < speakers.size(); ++i) {
        list[i].uid = speakers[i].first;
        list[i].volume = unsigned(speakers[i].second);
    }
    m_handler->onAudioVolumeIndication(list.data(), unsigned(speakers.size()), total);
    for (AudioVolumeInfo &info : list)
        scrub(info);
}

void SyntheticAgoraEngine::deliverStats(const StatsReport &report, bool withLocalVideo)
{
    RtcStats stats;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        stats.duration = unsigned(std::max<int64_t>(0, nowMs() - m_joinedAtMs) / 1000);
        stats.userCount = 1;
        for (const auto &entry : m_remotes)
            stats.userCount += entry.second.joined ? 1 : 0;
    }
    stats.cpuAppUsage = report.appCpuPercent;
    stats.cpuTotalUsage = report.totalCpuPercent;
    stats.txPacketLossRate = static_cast<unsigned short>(report.upLossPercent);
    stats.rxPacketLossRate = static_cast<unsigned short>(report.downLossPercent);
    stats.gatewayRtt = report.rttMs;
    m_handler->onRtcStats(stats);
    scrub(stats);
    if (withLocalVideo) {
        LocalVideoStats local;
        local.sentBitrate = report.sentBitrateKbps;
        local.sentFrameRate = report.sentFrameRate;
        m_handler->onLocalVideoStats(local);
        scrub(local);
    }
}

// --- Controller with Agora-kind callbacks ------------------------------------------------------

void SyntheticAgoraEngine::raiseError(int code, const std::string &message)
{
    post(0, [this, code, message] {
        std::string copy = message;
        m_handler->onError(code, copy.c_str());
        scrub(copy);
    });
}

void SyntheticAgoraEngine::raiseWarning(int code, const std::string &message)
{
    post(0, [this, code, message] {
        std::string copy = message;
        m_handler->onWarning(code, copy.c_str());
        scrub(copy);
    });
}

void SyntheticAgoraEngine::interruptConnection()
{
    post(0, [this] { m_handler->onConnectionInterrupted(); });
}

void SyntheticAgoraEngine::loseConnection()
{
    post(0, [this] { m_handler->onConnectionLost(); });
}

void SyntheticAgoraEngine::recoverConnection()
{
    post(0, [this] {
        if (!inChannel())
            return;
        m_channelScratch = channel();
        m_handler->onRejoinChannelSuccess(m_channelScratch.c_str(), ownUid(), 0);
        scrub(m_channelScratch);
    });
}

void SyntheticAgoraEngine::makeCameraBusy()
{
    post(0, [this] { m_handler->onLocalVideoStateChanged(LOCAL_STREAM_STATE_FAILED, LOCAL_STREAM_ERROR_DEVICE_BUSY); });
}

void SyntheticAgoraEngine::reportStatistics(const StatsReport &report)
{
    post(0, [this, report] { deliverStats(report, report.hasLocalStream); });
}

void SyntheticAgoraEngine::reportNetworkQuality(const QualityReport &local, const std::vector<QualityReport> &remotes)
{
    post(0, [this, local, remotes] { deliverQuality(local, remotes); });
}

void SyntheticAgoraEngine::deliverQuality(const QualityReport &local, const std::vector<QualityReport> &remotes)
{
    m_handler->onNetworkQuality(0, local.txQuality, local.rxQuality);
    for (const QualityReport &remote : remotes)
        m_handler->onNetworkQuality(remote.uid, remote.txQuality, remote.rxQuality);
}

void SyntheticAgoraEngine::reportVolumes(const std::vector<std::pair<uint32_t, int>> &speakers, int total)
{
    post(0, [this, speakers, total] { deliverVolumes(speakers, total); });
}

// --- Frames ------------------------------------------------------------------------------------

// The observer lock is taken before the checks, so that a call that stops a stream and then passes
// that lock (frameBarrier) is never followed by a frame of it.
bool SyntheticAgoraEngine::deliverLocalFrame(uint32_t counter)
{
    std::lock_guard<std::mutex> observerGuard(m_observerMutex);
    LocalFormat format;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (!m_videoEnabled)
            return false;
        format = m_local;
    }
    if (!isCapturing())
        return false;
    return deliverFrame(0, true, counter, format.width, format.height, format.strideY);
}

bool SyntheticAgoraEngine::deliverRemoteFrame(uint32_t uid, uint32_t counter)
{
    std::lock_guard<std::mutex> observerGuard(m_observerMutex);
    int width;
    int height;
    int strideY;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        auto it = m_remotes.find(uid);
        if (!m_videoEnabled || it == m_remotes.end() || !it->second.joined || !it->second.user.video
            || m_peerVideoMuted.count(uid) != 0)
            return false;
        width = it->second.user.width;
        height = it->second.user.height;
        strideY = it->second.user.strideY;
    }
    return deliverFrame(uid, false, counter, width, height, strideY);
}

bool SyntheticAgoraEngine::deliverFrame(uint32_t uid, bool local, uint32_t counter, int width, int height, int strideY)
{
    bool malformed = false;
    MalformedFrame kind = MalformedFrame::ZeroSize;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        auto it = m_pendingMalformed.find(local ? 0u : uid);
        if (it != m_pendingMalformed.end()) {
            malformed = true;
            kind = it->second;
            m_pendingMalformed.erase(it);
        }
    }
    if (malformed && kind == MalformedFrame::OddSize) {
        width |= 1;
        height |= 1;
        strideY = 0;
    }
    agora::media::IVideoFrameObserver::VideoFrame frame;
    std::vector<uint8_t> buffer;
    if (!(malformed && kind != MalformedFrame::OddSize)) {
        const int yStride = strideY >= width ? strideY : width;
        const int cStride = (yStride + 1) / 2;
        const size_t ySize = size_t(yStride) * size_t(height);
        const size_t cSize = size_t(cStride) * size_t(chromaHeight(height));
        // Padding bytes carry a marker, so a reader that ignores the strides shows it.
        buffer.assign(ySize + 2 * cSize, 0x5A);
        I420Planes planes {
            buffer.data(), buffer.data() + ySize, buffer.data() + ySize + cSize, yStride, cStride, cStride};
        fillPattern(planes, width, height, local ? ownUid() : uid, counter);
        frame.width = width;
        frame.height = height;
        frame.yStride = yStride;
        frame.uStride = cStride;
        frame.vStride = cStride;
        frame.yBuffer = planes.y;
        frame.uBuffer = planes.u;
        frame.vBuffer = planes.v;
        frame.renderTimeMs = nowMs();
    }
    if (m_observer == nullptr)
        return true;
    if (local)
        m_observer->onCaptureVideoFrame(frame);
    else
        m_observer->onRenderVideoFrame(uid, frame);
    std::fill(buffer.begin(), buffer.end(), uint8_t(0xEE));
    return true;
}

// --- Live back-end ------------------------------------------------------------------------------

void SyntheticAgoraEngine::liveJoined(uint64_t generation)
{
    if (!completeJoin(generation))
        return;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_joinedAtMs = nowMs();
    }
    m_channelScratch = channel();
    m_handler->onJoinChannelSuccess(m_channelScratch.c_str(), ownUid(), 0);
    scrub(m_channelScratch);
}

void SyntheticAgoraEngine::liveRejoined()
{
    if (!inChannel())
        return;
    m_channelScratch = channel();
    m_handler->onRejoinChannelSuccess(m_channelScratch.c_str(), ownUid(), 0);
    scrub(m_channelScratch);
}

void SyntheticAgoraEngine::liveError(int code, const std::string &reason)
{
    std::string copy = reason;
    m_handler->onError(code, copy.c_str());
    scrub(copy);
}

void SyntheticAgoraEngine::liveRemoteJoined(uint32_t uid)
{
    if (inChannel())
        m_handler->onUserJoined(uid, 0);
}

void SyntheticAgoraEngine::liveRemoteLeft(uint32_t uid, USER_OFFLINE_REASON_TYPE reason)
{
    if (inChannel())
        m_handler->onUserOffline(uid, reason);
}

void SyntheticAgoraEngine::liveConnectionLost()
{
    if (inChannel())
        m_handler->onConnectionLost();
}

void SyntheticAgoraEngine::liveLocalMediaFailed()
{
    m_handler->onLocalVideoStateChanged(LOCAL_STREAM_STATE_FAILED, LOCAL_STREAM_ERROR_FAILURE);
}

void SyntheticAgoraEngine::liveReports(
    const StatsReport &report, const std::vector<std::pair<uint32_t, RemoteVideoStats>> &remotes)
{
    if (!inChannel())
        return;
    deliverStats(report, isCapturing());
    // Quality from the measured loss: 1 (excellent) below 1 %, then one step worse per 3 % more.
    const auto quality = [](double loss) { return loss < 1.0 ? 1 : std::min(6, 2 + int((loss - 1.0) / 3.0)); };
    std::vector<QualityReport> qualities;
    for (const auto &remote : remotes)
        qualities.push_back({remote.first, quality(report.downLossPercent), quality(report.downLossPercent)});
    deliverQuality({0, quality(report.upLossPercent), quality(report.downLossPercent)}, qualities);
    for (const auto &remote : remotes) {
        RemoteVideoStats stats = remote.second;
        m_handler->onAudioQuality(remote.first, quality(report.downLossPercent),
            static_cast<unsigned short>(std::max(0, report.rttMs / 2)),
            static_cast<unsigned short>(report.downLossPercent));
        m_handler->onRemoteVideoStats(stats);
        scrub(stats);
    }
}

void SyntheticAgoraEngine::liveVolumes(const std::vector<std::pair<uint32_t, int>> &levels)
{
    std::vector<std::pair<uint32_t, int>> speakers;
    const bool audioOn = localAudioOn();
    int total = 0;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        for (const auto &level : levels) {
            if (level.first == 0 ? !audioOn : m_peerAudioMuted.count(level.first) != 0)
                continue;
            speakers.push_back(level);
            total = std::max(total, level.second);
        }
    }
    deliverVolumes(speakers, total);
}

void SyntheticAgoraEngine::liveFrame(uint32_t uid, bool local, const liveRtc::LiveVideoFrame &frame)
{
    std::lock_guard<std::mutex> observerGuard(m_observerMutex);
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (!m_videoEnabled || (!local && m_peerVideoMuted.count(uid) != 0))
            return;
    }
    if ((local && !isCapturing()) || m_observer == nullptr)
        return;
    agora::media::IVideoFrameObserver::VideoFrame out;
    out.width = frame.width;
    out.height = frame.height;
    out.yStride = frame.strideY;
    out.uStride = frame.strideU;
    out.vStride = frame.strideV;
    // The observer interface takes writable planes; observers only read them.
    out.yBuffer = const_cast<uint8_t *>(frame.y);
    out.uBuffer = const_cast<uint8_t *>(frame.u);
    out.vBuffer = const_cast<uint8_t *>(frame.v);
    out.renderTimeMs = nowMs();
    if (local)
        m_observer->onCaptureVideoFrame(out);
    else
        m_observer->onRenderVideoFrame(uid, out);
}

} // namespace synthrtc
