/*
 * Runs the vendor-neutral part of a synthetic engine: channel membership, scripted remote users,
 * devices, capture, mixing and a journal of calls. Methods change state under m_mutex, then post
 * events to m_events or stop streams after releasing it. A join goes from beginJoin() through
 * completeJoin() to joinRemote(), and the generation number carried along lets a leave or newer
 * join void queued work. With a meeting folder, meetRemotes() joins and removes scripted members
 * by their presence instead; it takes m_meetingMutex before m_mutex, and that order must be kept.
 */
#include "platform/rtc/synthetic/SyntheticEngineBase.h"
#include "platform/rtc/synthetic/SyntheticRtc.h"
#include "platform/rtc/webrtc/LiveEngine.h"

#include <cstdio>

namespace synthrtc {

namespace {
// Turns a kind into its slot in m_devices: value 1 goes to slot 0. A kind with value 0 would index
// before the array.
int kindIndex(DeviceKind kind)
{
    return int(kind) - 1;
}
} // namespace

SyntheticEngineBase::SyntheticEngineBase(const std::string &vendorTag)
    : m_vendorTag(vendorTag)
{
    // One copy of the defaults is used throughout, so the clock, timing and scenario belong
    // together.
    const Defaults start = defaults();
    m_clock = start.clock ? start.clock : SyntheticClock::steady();
    m_timing = start.timing;
    m_periodicReports = start.periodicReports;
    m_scenario = start.scenario;
    if (!start.meetingFolder.empty())
        m_meeting = std::make_unique<SyntheticMeeting>(start.meetingFolder);
    m_devices[kindIndex(DeviceKind::Speaker)] = {{"synthetic-speaker-0", "Synthetic Speaker"}};
    m_devices[kindIndex(DeviceKind::Microphone)] = {{"synthetic-microphone-0", "Synthetic Microphone"}};
    m_devices[kindIndex(DeviceKind::Camera)] = {{"synthetic-camera-0", "Synthetic Camera"}};
    // Made after m_clock is chosen, because the thread runs on that clock.
    m_events = std::make_unique<SyntheticEventThread>(vendorTag + "-events", m_clock);
}

SyntheticEngineBase::~SyntheticEngineBase()
{
    // Queued functions and stream callbacks capture this, so they have to end before the members
    // are destroyed.
    shutdown();
}

void SyntheticEngineBase::shutdown()
{
    // The back-end posts to the event thread: it goes first.
    m_live.reset();
    // Streams are moved out under the lock and stopped after it, so that a frame callback which
    // needs m_mutex can still finish.
    std::unique_ptr<SyntheticFrameStream> local;
    std::vector<std::unique_ptr<SyntheticFrameStream>> streams;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // A second call, such as the destructor's after an explicit shutdown, ends here.
        if (m_shutDown)
            return;
        m_shutDown = true;
        local = std::move(m_localStream);
        for (auto &entry : m_remotes)
            streams.push_back(std::move(entry.second.stream));
    }
    m_events->stop();
    if (m_meeting) {
        // Waits for a meetRemotes() that is just entering the meeting. One that gets the mutex
        // later sees m_shutDown and does not enter again.
        std::lock_guard<std::mutex> meeting(m_meetingMutex);
        m_meeting->leave();
    }
    if (local)
        local->stop();
    for (auto &stream : streams) {
        if (stream)
            stream->stop();
    }
}

bool SyntheticEngineBase::isShutDown() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_shutDown;
}

// --- Controller --------------------------------------------------------------------------------

void SyntheticEngineBase::setTiming(const Timing &timing)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_timing = timing;
}

Timing SyntheticEngineBase::timing() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_timing;
}

void SyntheticEngineBase::setPeriodicReports(bool on)
{
    bool joined;
    int period;
    {
        // The flag and the period are read together, and the event thread is called after the lock
        // is released. Before a join the flag is just stored, and startReports() acts on it later.
        std::lock_guard<std::mutex> guard(m_mutex);
        m_periodicReports = on;
        joined = m_joined;
        period = m_timing.statsPeriodMs;
    }
    if (!on)
        m_events->cancelPeriodic("stats");
    else if (joined)
        m_events->postPeriodic("stats", period, [this] { emitPeriodicReports(); });
}

void SyntheticEngineBase::flush()
{
    m_events->flush();
}

void SyntheticEngineBase::advance(int64_t ms)
{
    m_events->advance(ms);
}

std::vector<std::string> SyntheticEngineBase::journal() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_journal;
}

void SyntheticEngineBase::clearJournal()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_journal.clear();
}

void SyntheticEngineBase::failNext(const std::string &call, int result)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    // Results queue up per call name, without arguments. After failNext("setDevice", -3) and
    // failNext("setDevice", -1), the next two such calls fail with -3 and -1, and the third goes
    // through.
    m_failures[call].push_back(result);
}

void SyntheticEngineBase::addRemoteUser(const RemoteUser &user)
{
    uint64_t generation;
    bool joined;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // A uid already known keeps its first description; the new one is dropped, not merged.
        if (m_remotes.count(user.uid) != 0)
            return;
        m_remotes[user.uid].user = user;
        generation = m_generation;
        joined = m_joined;
    }
    // Someone added during a call joins at once, whatever their joinDelayMs. Before the join they
    // wait in m_remotes for completeJoin().
    if (joined)
        post(0, [this, uid = user.uid, generation] { joinRemote(uid, generation); });
}

void SyntheticEngineBase::removeRemoteUser(uint32_t uid, int reason)
{
    // Runs on the event thread, in order with the joins and track changes posted before it.
    post(0, [this, uid, reason] {
        std::unique_ptr<SyntheticFrameStream> stream;
        bool wasJoined = false;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            auto it = m_remotes.find(uid);
            if (it == m_remotes.end())
                return;
            wasJoined = it->second.joined;
            stream = std::move(it->second.stream);
            // Erases the entry, unlike leaveRemote(), so a later join does not bring the user back
            // unless the scenario lists them.
            m_remotes.erase(it);
        }
        if (stream)
            stream->stop();
        // A user who had not joined yet was not announced, so there is no departure to report.
        if (wasJoined)
            emitRemoteLeft(uid, reason);
    });
}

void SyntheticEngineBase::setRemoteVideo(uint32_t uid, bool on)
{
    setRemoteTrack(uid, on, &RemoteUser::video, &SyntheticEngineBase::emitRemoteVideo);
}

void SyntheticEngineBase::setRemoteAudio(uint32_t uid, bool on)
{
    setRemoteTrack(uid, on, &RemoteUser::audio, &SyntheticEngineBase::emitRemoteAudio);
}

// The one path for both video and audio: track picks the flag in RemoteUser and announce the event
// that belongs to it.
void SyntheticEngineBase::setRemoteTrack(uint32_t uid, bool on, bool RemoteUser::*track, TrackEvent announce)
{
    post(0, [this, uid, on, track, announce] {
        bool joined = false;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            auto it = m_remotes.find(uid);
            // Setting a track to the state it already has sends no event.
            if (it == m_remotes.end() || it->second.user.*track == on)
                return;
            it->second.user.*track = on;
            joined = it->second.joined;
        }
        // For a user not yet joined the new flag is kept, and joinRemote() announces it with the
        // arrival.
        if (joined)
            (this->*announce)(uid, on, false);
    });
}

void SyntheticEngineBase::setVolume(uint32_t uid, int level)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    // Clamped to 0-255: 300 becomes 255 and -5 becomes 0.
    level = level < 0 ? 0 : (level > 255 ? 255 : level);
    // Uid 0 stands for the own user; other uids must be in m_remotes or the level is dropped.
    if (uid == 0) {
        m_ownVolume = level;
        return;
    }
    auto it = m_remotes.find(uid);
    if (it != m_remotes.end())
        it->second.user.volume = level;
}

void SyntheticEngineBase::setLocalVideoFormat(int width, int height, int strideY, int fps)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_local = LocalFormat {width, height, strideY, fps};
    // A running stream is told the new rate directly; one made later reads it from m_local.
    if (m_localStream)
        m_localStream->setFps(fps);
}

void SyntheticEngineBase::addDevice(DeviceKind kind, const std::string &id, const std::string &name)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_devices[kindIndex(kind)].push_back({id, name});
    }
    // Posted after the list has changed, so a handler that enumerates again finds the new device.
    post(0, [this, kind, id] { emitDeviceChange(kind, id, true); });
}

void SyntheticEngineBase::removeDevice(DeviceKind kind, const std::string &id)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        auto &list = m_devices[kindIndex(kind)];
        for (auto it = list.begin(); it != list.end(); ++it) {
            // Removes the first entry with this id. The event below is posted whether or not one
            // was found.
            if (it->id == id) {
                list.erase(it);
                break;
            }
        }
    }
    post(0, [this, kind, id] { emitDeviceChange(kind, id, false); });
}

void SyntheticEngineBase::setSpeedTestSequence(const std::vector<int> &qualities)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_speedTestSequence = qualities;
}

void SyntheticEngineBase::sendMalformedFrame(uint32_t uid, MalformedFrame kind)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    // One pending kind per uid: a second request before the first is used replaces it.
    m_pendingMalformed[uid] = kind;
}

void SyntheticEngineBase::setMixingLengthMs(int lengthMs)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_mixingLengthMs = lengthMs > 0 ? lengthMs : 0;
}

void SyntheticEngineBase::setInterfaceAvailable(int interfaceId, bool available)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_interfaceAvailable[interfaceId] = available;
}

void SyntheticEngineBase::setPathConversionFails(bool fails)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_pathConversionFails = fails;
}

// --- Journal -----------------------------------------------------------------------------------

bool SyntheticEngineBase::recordCall(const std::string &name, std::initializer_list<std::string> args, int *injected)
{
    // Builds the journal line, for example setInt(key, 5) from the name setInt and the arguments
    // key and 5.
    std::string entry = name + "(";
    bool first = true;
    for (const std::string &arg : args) {
        if (!first)
            entry += ", ";
        entry += arg;
        first = false;
    }
    entry += ")";
    std::lock_guard<std::mutex> guard(m_mutex);
    // Recorded before the failure check, so calls made to fail appear in the journal too.
    m_journal.push_back(entry);
    auto it = m_failures.find(name);
    if (it == m_failures.end() || it->second.empty())
        return false;
    if (injected != nullptr)
        *injected = it->second.front();
    // Each injected result is used once, oldest first, even if the caller passed no place to store
    // it.
    it->second.erase(it->second.begin());
    return true;
}

std::string SyntheticEngineBase::text(const char *value)
{
    return value == nullptr ? std::string("null") : std::string(value);
}

std::string SyntheticEngineBase::flag(bool value)
{
    return value ? "true" : "false";
}

std::string SyntheticEngineBase::pointer(const void *value)
{
    // An address would differ from run to run, so the journal tells just null from not null.
    return value == nullptr ? "null" : "view";
}

void SyntheticEngineBase::post(int64_t delayMs, std::function<void()> fn)
{
    m_events->post(delayMs, std::move(fn));
}

void SyntheticEngineBase::postPeriodic(const std::string &key, int64_t periodMs, std::function<void()> fn)
{
    m_events->postPeriodic(key, periodMs, std::move(fn));
}

void SyntheticEngineBase::cancelPeriodic(const std::string &key)
{
    m_events->cancelPeriodic(key);
}

int64_t SyntheticEngineBase::nowMs() const
{
    return m_clock->nowMs();
}

// --- Channel -----------------------------------------------------------------------------------

uint64_t SyntheticEngineBase::beginJoin(const std::string &channel, uint32_t uid)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_joinRequested = true;
    // A new request ends the joined state until its own completeJoin() arrives.
    m_joined = false;
    m_channel = channel;
    m_ownUid = uid;
    // The caller carries this number to completeJoin(), which uses it to tell a current request
    // from an old one.
    return ++m_generation;
}

bool SyntheticEngineBase::completeJoin(uint64_t generation)
{
    std::vector<std::pair<uint32_t, int>> toJoin;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // If request 4 is followed by a leave, the generation is 5, and the late completion of 4
        // is refused here.
        if (generation != m_generation || !m_joinRequested)
            return false;
        m_joined = true;
        // A scenario lists every member of a class; the own user is not its own remote member.
        if (const auto *scripted = m_scenario.usersFor(m_channel)) {
            for (const RemoteUser &user : *scripted) {
                // Users added by hand or left from an earlier join keep their entry, with the
                // changes made to it.
                if (user.uid != m_ownUid && m_remotes.count(user.uid) == 0) {
                    m_remotes[user.uid].user = user;
                    // With a meeting, a scripted user is expected to run an engine of their own,
                    // so presence and not a delay decides when they join.
                    m_remotes[user.uid].withOwnEngine = m_meeting != nullptr;
                }
            }
        }
        for (const auto &entry : m_remotes) {
            if (entry.first == m_ownUid || entry.second.withOwnEngine)
                continue;
            // A negative joinDelayMs means the common delay: with remoteJoinDelayMs at 200, -1
            // gives 200, while 0 joins without waiting.
            const int delay
                = entry.second.user.joinDelayMs >= 0 ? entry.second.user.joinDelayMs : m_timing.remoteJoinDelayMs;
            toJoin.emplace_back(entry.first, delay);
        }
    }
    // Posted after the lock is released; the generation lets joinRemote() drop the work if the
    // channel is left before the delay ends.
    for (const auto &join : toJoin)
        post(join.second, [this, uid = join.first, generation] { joinRemote(uid, generation); });
    if (m_meeting) {
        // The first look is posted right away, so it does not depend on the refresh period.
        post(0, [this] { meetRemotes(); });
        m_events->postPeriodic("meeting", SyntheticMeeting::kRefreshMs, [this] { meetRemotes(); });
    }
    startReports();
    return true;
}

// Enters the own user into the meeting, then compares who is present with who is marked joined and
// announces the differences. It repeats every kRefreshMs until beginLeave() cancels it.
void SyntheticEngineBase::meetRemotes()
{
    std::string channel;
    uint32_t own = 0;
    uint64_t generation = 0;
    std::vector<std::pair<uint32_t, bool>> members; // uid, joined
    {
        // A leave in between must not find its marker written again.
        std::lock_guard<std::mutex> meeting(m_meetingMutex);
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            if (!m_joined || m_shutDown)
                return;
            channel = m_channel;
            own = m_ownUid;
            generation = m_generation;
            for (const auto &entry : m_remotes) {
                if (entry.second.withOwnEngine)
                    members.emplace_back(entry.first, entry.second.joined);
            }
        }
        // Done without m_mutex, so other engine calls are not held up by it; a leave waits on
        // m_meetingMutex instead.
        m_meeting->enter(channel, own);
    }
    for (const auto &member : members) {
        // Works on a copy that may be out of date by now. joinRemote() and leaveRemote() check the
        // state again under the lock, so a stale entry does no more than return there.
        const bool present = m_meeting->isPresent(channel, member.first);
        if (present && !member.second)
            joinRemote(member.first, generation);
        else if (!present && member.second)
            leaveRemote(member.first);
    }
}

void SyntheticEngineBase::leaveRemote(uint32_t uid)
{
    std::unique_ptr<SyntheticFrameStream> stream;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        auto it = m_remotes.find(uid);
        if (it == m_remotes.end() || !it->second.joined)
            return;
        // The entry stays in m_remotes, so the user can join again when they are next present.
        it->second.joined = false;
        stream = std::move(it->second.stream);
    }
    if (stream)
        stream->stop();
    emitRemoteLeft(uid, 0);
}

void SyntheticEngineBase::startReports()
{
    bool periodic;
    int period;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        periodic = m_periodicReports;
        period = m_timing.statsPeriodMs;
    }
    if (periodic)
        m_events->postPeriodic("stats", period, [this] { emitPeriodicReports(); });
}

void SyntheticEngineBase::joinRemote(uint32_t uid, uint64_t generation)
{
    bool video = false;
    bool audio = false;
    int leaveAfter = -1;
    std::unique_ptr<SyntheticFrameStream> stream;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        auto it = m_remotes.find(uid);
        // Drops a join from an earlier channel session, for a user removed meanwhile, or for one
        // who has already joined.
        if (generation != m_generation || !m_joined || it == m_remotes.end() || it->second.joined)
            return;
        it->second.joined = true;
        video = it->second.user.video;
        audio = it->second.user.audio;
        leaveAfter = it->second.user.leaveAfterMs;
        // Copied out or created under the lock, because the entry may be erased once it is
        // released.
        stream = makeRemoteStream(it->second.user);
    }
    // The arrival is announced before its tracks, and without the lock, so handlers can call back
    // into the engine.
    emitRemoteJoined(uid);
    emitRemoteVideo(uid, video, true);
    emitRemoteAudio(uid, audio, true);
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        auto it = m_remotes.find(uid);
        // Looked up again, since a handler or another thread may have removed the user during the
        // events. Then stream still holds its object and is stopped below.
        if (it != m_remotes.end() && !m_shutDown) {
            it->second.stream = std::move(stream);
        }
    }
    if (stream)
        stream->stop(); // the member went away meanwhile
    // Negative means the user stays. At 0 or more the removal is counted from the end of the join
    // events.
    if (leaveAfter >= 0)
        post(leaveAfter, [this, uid] { removeRemoteUser(uid, 0); });
}

std::unique_ptr<SyntheticFrameStream> SyntheticEngineBase::makeRemoteStream(const RemoteUser &user)
{
    const uint32_t uid = user.uid;
    // The callback holds the uid, not the map entry, which can be erased while the stream still
    // exists. The stream for uid 7 is named with the vendor tag and "-v7".
    return std::make_unique<SyntheticFrameStream>(m_vendorTag + "-v" + std::to_string(uid), m_clock, user.fps,
        [this, uid](uint32_t counter) { return deliverRemoteFrame(uid, counter); });
}

bool SyntheticEngineBase::beginLeave()
{
    std::vector<std::unique_ptr<SyntheticFrameStream>> streams;
    bool wasActive;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // A join still waiting for completion counts as active, so leaving before it completes
        // also returns true.
        wasActive = m_joinRequested || m_joined;
        m_joinRequested = false;
        m_joined = false;
        // Voids a completeJoin() or joinRemote() that still carries the old number.
        ++m_generation;
        // Members stay scripted for a later join, but their streams and flags start afresh.
        for (auto &entry : m_remotes) {
            streams.push_back(std::move(entry.second.stream));
            entry.second.joined = false;
            entry.second.peerVideoMuted = false;
            entry.second.peerAudioMuted = false;
            entry.second.viewStarted = false;
            entry.second.renderRegistered = false;
        }
    }
    m_events->cancelPeriodic("stats");
    m_events->cancelPeriodic("meeting");
    if (m_meeting) {
        // Comes after m_joined was cleared: a meetRemotes() already entering is waited for, and a
        // later one returns early.
        std::lock_guard<std::mutex> meeting(m_meetingMutex);
        m_meeting->leave();
    }
    for (auto &stream : streams) {
        if (stream)
            stream->stop();
    }
    return wasActive;
}

bool SyntheticEngineBase::inChannel() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_joined;
}

std::string SyntheticEngineBase::channel() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_channel;
}

uint32_t SyntheticEngineBase::ownUid() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_ownUid;
}

// --- Volume, capture, mixing -------------------------------------------------------------------

void SyntheticEngineBase::setVolumeInterval(int intervalMs)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // Zero and negative intervals both mean off and are stored as 0.
        m_volumeIntervalMs = intervalMs > 0 ? intervalMs : 0;
    }
    if (intervalMs > 0)
        m_events->postPeriodic("volume", intervalMs, [this] { emitVolumes(); });
    else
        m_events->cancelPeriodic("volume");
}

int SyntheticEngineBase::volumeInterval() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_volumeIntervalMs;
}

// Sets one of the flags that decide about capture. The lock must be released before
// updateLocalStream(), which takes the same non-recursive mutex.
void SyntheticEngineBase::setCaptureFlag(bool SyntheticEngineBase::*flag, bool on)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        this->*flag = on;
    }
    updateLocalStream();
}

void SyntheticEngineBase::setPreviewing(bool on)
{
    setCaptureFlag(&SyntheticEngineBase::m_previewing, on);
}

void SyntheticEngineBase::setCameraTesting(bool on)
{
    setCaptureFlag(&SyntheticEngineBase::m_cameraTesting, on);
}

void SyntheticEngineBase::setLocalVideoOn(bool on)
{
    setCaptureFlag(&SyntheticEngineBase::m_localVideoOn, on);
}

void SyntheticEngineBase::setLocalAudioOn(bool on)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_localAudioOn = on;
}

bool SyntheticEngineBase::localAudioOn() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_localAudioOn;
}

bool SyntheticEngineBase::isCapturing() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    // Does not look at m_localFramesFromOutside, so it is true as well when the frames come from
    // elsewhere and there is no local stream.
    return (m_previewing || m_cameraTesting) && m_localVideoOn && !m_shutDown;
}

// Brings the capture stream in line with the flags: makes one when wanted and absent, ends it when
// not wanted. Repeating the call without a change does nothing.
void SyntheticEngineBase::updateLocalStream()
{
    std::unique_ptr<SyntheticFrameStream> stopped;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        const bool wanted
            = (m_previewing || m_cameraTesting) && m_localVideoOn && !m_shutDown && !m_localFramesFromOutside;
        if (wanted && !m_localStream) {
            m_localStream = std::make_unique<SyntheticFrameStream>(m_vendorTag + "-capture", m_clock, m_local.fps,
                [this](uint32_t counter) { return deliverLocalFrame(counter); });
        } else if (!wanted && m_localStream) {
            // Moved out here and stopped below without the lock, as in shutdown().
            stopped = std::move(m_localStream);
        }
    }
    if (stopped)
        stopped->stop();
}

namespace {

std::mutex &listenerMutex()
{
    // Built on first use, so a listener can be set while other static objects are still being
    // initialised.
    static std::mutex mutex;
    return mutex;
}

synthrtc::MixingListener &mixingListener()
{
    static synthrtc::MixingListener listener;
    return listener;
}

} // namespace

void setMixingListener(MixingListener listener)
{
    std::lock_guard<std::mutex> guard(listenerMutex());
    mixingListener() = std::move(listener);
}

void notifyMixing(MixingEvent event, const std::string &path)
{
    // Called through a copy after the lock is released, so the listener may replace itself without
    // a deadlock.
    MixingListener listener;
    {
        std::lock_guard<std::mutex> guard(listenerMutex());
        listener = mixingListener();
    }
    if (listener)
        listener(event, path);
}

void SyntheticEngineBase::startMixing(const std::string &path)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_mixing = true;
        m_mixingPaused = false;
        // The position is not stored while playing but derived from this start time.
        m_mixingStartedAt = m_clock->nowMs();
        m_mixingPath = path;
    }
    synthrtc::notifyMixing(synthrtc::MixingEvent::Start, path);
    rearmMixingEnd();
}

// Plans the end of the mixing afresh after a start, a pause, a resume or a seek.
void SyntheticEngineBase::rearmMixingEnd()
{
    uint64_t generation;
    int64_t remaining;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // Raised before the check below, so pausing also voids the end that was already posted.
        generation = ++m_mixingGeneration;
        if (!m_mixing || m_mixingPaused)
            return;
        // Started at 2000 with a length of 10000, at 5000 there are 7000 ms left.
        remaining = m_mixingStartedAt + m_mixingLengthMs - m_clock->nowMs();
    }
    post(remaining, [this, generation] {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            // An end posted before a later pause, seek or stop finds a newer number and does
            // nothing.
            if (generation != m_mixingGeneration || !m_mixing)
                return;
            m_mixing = false;
        }
        emitMixingFinished();
    });
}

void SyntheticEngineBase::stopMixing()
{
    std::string path;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_mixing = false;
        m_mixingPaused = false;
        // Voids the posted end, so an explicit stop does not report the mixing as finished.
        ++m_mixingGeneration;
        // Takes the path away, so a second stop notifies nobody. A natural end leaves the path in
        // place, and a stop after it still sends one Stop.
        path.swap(m_mixingPath);
    }
    if (!path.empty())
        synthrtc::notifyMixing(synthrtc::MixingEvent::Stop, path);
}

void SyntheticEngineBase::pauseMixing(bool paused)
{
    std::string path;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // Pausing twice or resuming what is not paused would spoil the saved position, so both
        // return here.
        if (!m_mixing || m_mixingPaused == paused)
            return;
        const int64_t now = m_clock->nowMs();
        // Pausing stores the position and resuming moves the start time to match. Started at 1000
        // and paused at 4000, it holds 3000; resumed at 9000, the start becomes 6000 and the
        // position is 3000 again.
        if (paused)
            m_mixingPausedAt = int(now - m_mixingStartedAt);
        else
            m_mixingStartedAt = now - m_mixingPausedAt;
        m_mixingPaused = paused;
        path = m_mixingPath;
    }
    synthrtc::notifyMixing(paused ? synthrtc::MixingEvent::Pause : synthrtc::MixingEvent::Resume, path);
    rearmMixingEnd();
}

bool SyntheticEngineBase::isMixing() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_mixing;
}

int SyntheticEngineBase::mixingLengthMs() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_mixingLengthMs;
}

int SyntheticEngineBase::mixingPositionMs() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_mixing)
        return 0;
    if (m_mixingPaused)
        return m_mixingPausedAt;
    const int64_t played = m_clock->nowMs() - m_mixingStartedAt;
    // Capped at the length, as the clock may pass the end before the posted end has run.
    return int(played < m_mixingLengthMs ? played : m_mixingLengthMs);
}

void SyntheticEngineBase::setMixingPosition(int positionMs)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // Positions outside the file are ignored, not clamped; the length itself is allowed and
        // means the end.
        if (positionMs < 0 || positionMs > m_mixingLengthMs)
            return;
        if (m_mixingPaused)
            m_mixingPausedAt = positionMs;
        else
            m_mixingStartedAt = m_clock->nowMs() - positionMs;
    }
    rearmMixingEnd();
}

void SyntheticEngineBase::takeLocalFramesFromOutside()
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_localFramesFromOutside = true;
    }
    // Ends a capture stream that is already running; while the flag is set no new one is made.
    updateLocalStream();
}

void SyntheticEngineBase::setDeviceList(DeviceKind kind, const std::vector<DeviceRecord> &list)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    // Replaces the whole list without posting device events, unlike addDevice() and
    // removeDevice().
    m_devices[kindIndex(kind)] = list;
}

// Returns a copy, so the caller can walk through it without the lock while devices come and go.
std::vector<DeviceRecord> SyntheticEngineBase::devices(DeviceKind kind) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_devices[kindIndex(kind)];
}

bool SyntheticEngineBase::hasDevice(DeviceKind kind, const std::string &id) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    for (const DeviceRecord &device : m_devices[kindIndex(kind)]) {
        if (device.id == id)
            return true;
    }
    return false;
}

} // namespace synthrtc
