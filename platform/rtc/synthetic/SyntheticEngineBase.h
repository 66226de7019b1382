// What the two synthetic vendor engines share: the event thread, the journal, scripted members,
// devices, volumes, reports, mixing, failure injection and the live back-end behind them. The vendor
// classes turn these into their callbacks.
#pragma once

#include "platform/rtc/synthetic/SyntheticEventThread.h"
#include "platform/rtc/synthetic/SyntheticFrameStream.h"
#include "platform/rtc/synthetic/SyntheticMeeting.h"
#include "platform/rtc/synthetic/SyntheticRtcController.h"
#include "platform/rtc/webrtc/LiveBridgeTarget.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace liveRtc {
class LiveEngine;
}

namespace synthrtc {

// Overwrites a text or record handed to a callback once the callback is over, as a vendor reuses
// its buffers: a handler that keeps the pointer reads garbage.
inline void scrub(std::string &text)
{
    std::fill(text.begin(), text.end(), '#');
}

template<typename Record> void scrub(Record &record)
{
    std::memset(static_cast<void *>(&record), 0xEE, sizeof record);
}

struct DeviceRecord
{
    std::string id;
    std::string name;
};

class SyntheticEngineBase : public SyntheticRtcController, public liveRtc::LiveBridgeTarget
{
public:
    void setTiming(const Timing &timing) override;
    Timing timing() const override;
    void setPeriodicReports(bool on) override;
    void flush() override;
    void advance(int64_t ms) override;
    std::vector<std::string> journal() const override;
    void clearJournal() override;
    void failNext(const std::string &call, int result) override;
    void addRemoteUser(const RemoteUser &user) override;
    void removeRemoteUser(uint32_t uid, int reason) override;
    void setRemoteVideo(uint32_t uid, bool on) override;
    void setRemoteAudio(uint32_t uid, bool on) override;
    void setVolume(uint32_t uid, int level) override;
    void setLocalVideoFormat(int width, int height, int strideY, int fps) override;
    void addDevice(DeviceKind kind, const std::string &id, const std::string &name) override;
    void removeDevice(DeviceKind kind, const std::string &id) override;
    void setSpeedTestSequence(const std::vector<int> &qualities) override;
    void sendMalformedFrame(uint32_t uid, MalformedFrame kind) override;
    void setMixingLengthMs(int lengthMs) override;
    void setInterfaceAvailable(int interfaceId, bool available) override;
    void setPathConversionFails(bool fails) override;
    void reportStatistics(const StatsReport &report) override;
    void reportNetworkQuality(const QualityReport &local, const std::vector<QualityReport> &remotes) override;
    void reportVolumes(const std::vector<std::pair<uint32_t, int>> &speakers, int total) override;

    // Whether the live media back-end runs behind this engine (a setting); else it is synthetic.
    bool isLive() const { return m_live != nullptr; }

    // liveRtc::LiveBridgeTarget: what every vendor does alike; the vendor classes give the rest
    // their callbacks.
    void postToEvents(std::function<void()> fn) override;
    void setLiveDevices(int kind, const std::vector<liveRtc::LiveDevice> &devices) override;
    void liveDeviceChanged(const liveRtc::LiveDevice &device, bool added) override;
    // A member on the live back-end always publishes its camera and microphone.
    void liveRemoteJoined(uint32_t uid) override;

protected:
    explicit SyntheticEngineBase(const std::string &vendorTag);
    ~SyntheticEngineBase() override;

    // Stops the live back-end, the event thread and every frame stream; afterwards nothing is
    // delivered. Vendor classes call it first in their destructor and release.
    void shutdown();

    // Puts the live back-end behind this engine when the configuration wants it now; it stays for
    // the engine's life. Only outside a channel: the event thread reads the back-end only in one.
    void goLiveWhenWanted();
    liveRtc::LiveEngine *live() const { return m_live.get(); }
    bool isShutDown() const;

    // The journal entry "name(arg1, arg2)"; answers the injected result when failNext named this call.
    bool recordCall(const std::string &name, std::initializer_list<std::string> args, int *injected);
    static std::string text(const char *value);
    static std::string flag(bool value);
    static std::string pointer(const void *value);

    void post(int64_t delayMs, std::function<void()> fn);
    void postPeriodic(const std::string &key, int64_t periodMs, std::function<void()> fn);
    void cancelPeriodic(const std::string &key);
    int64_t nowMs() const;

    // --- Channel life, driven by the vendor's join and leave calls ---
    // Answers the generation that the delayed success must still match.
    uint64_t beginJoin(const std::string &channel, uint32_t uid);
    // Marks the channel joined and starts scripted members and reports; false when a leave overtook it.
    bool completeJoin(uint64_t generation);
    // Answers whether a join was requested or done, and ends it (members and reports stop silently).
    bool beginLeave();
    bool inChannel() const;
    std::string channel() const;
    uint32_t ownUid() const;

    // --- Hooks the vendors implement; they run on the event thread without the state lock ---
    virtual void emitRemoteJoined(uint32_t uid) = 0;
    virtual void emitRemoteLeft(uint32_t uid, int reason) = 0;
    // atJoin: the state a member brings along when it joins, rather than a change.
    virtual void emitRemoteVideo(uint32_t uid, bool available, bool atJoin) = 0;
    virtual void emitRemoteAudio(uint32_t uid, bool available, bool atJoin) = 0;
    virtual void emitDeviceChange(DeviceKind kind, const std::string &id, bool added) = 0;
    virtual void emitPeriodicReports() = 0;
    virtual void emitMixingFinished() = 0;
    virtual void deliverStats(const StatsReport &report) = 0;
    virtual void deliverQuality(const QualityReport &local, const std::vector<QualityReport> &remotes) = 0;
    virtual void deliverVolumes(const std::vector<std::pair<uint32_t, int>> &speakers, int total) = 0;
    // Frame threads: answer whether a frame went out.
    virtual bool deliverRemoteFrame(uint32_t uid, uint32_t counter) = 0;
    virtual bool deliverLocalFrame(uint32_t counter) = 0;

    // --- Volume reports every intervalMs (0 stops them) ---
    void setVolumeInterval(int intervalMs);
    int volumeInterval() const;
    // The speakers heard now, as (uid, level), from the scripted members or the live back-end's
    // levels; muted peers and a stopped own microphone are left out.
    std::vector<std::pair<uint32_t, int>> currentSpeakers() const;

    // The scripted statistics of a joined channel; joined gets the members present.
    StatsReport scriptedReport(std::vector<RemoteUser> *joined) const;
    // The speed-test results one step apart (the scripted sequence, else just fallback); a newer start
    // or a stop drops those still due.
    void runSpeedTestSequence(int fallback, std::function<void(int quality, uint32_t finished, uint32_t total)> report);
    void cancelSpeedTestSequence();
    // The malformed frame waiting for key (0: the own stream), taken out.
    bool takeMalformed(uint32_t key, MalformedFrame *kind);

    // --- The local capture stream runs while preview or a camera test runs ---
    void setPreviewing(bool on);
    void setCameraTesting(bool on);
    bool isCapturing() const; // preview or test, and local video on
    void setLocalVideoOn(bool on);
    void setLocalAudioOn(bool on);
    bool localAudioOn() const;

    // --- Mixed files and background music ---
    void startMixing(const std::string &path);
    void stopMixing();
    void pauseMixing(bool paused);
    bool isMixing() const;
    int mixingLengthMs() const;
    int mixingPositionMs() const;
    void setMixingPosition(int positionMs);

    // Device lists by kind.
    std::vector<DeviceRecord> devices(DeviceKind kind) const;
    // Captured frames come from a real source: the generated capture stream stays off.
    void takeLocalFramesFromOutside();
    // Replaces a kind's list without change events, before the engine is handed out.
    void setDeviceList(DeviceKind kind, const std::vector<DeviceRecord> &list);
    bool hasDevice(DeviceKind kind, const std::string &id) const;

    struct Remote
    {
        RemoteUser user;
        bool joined = false;
        bool peerVideoMuted = false; // muted by the receiver
        bool peerAudioMuted = false;
        bool viewStarted = false;
        bool renderRegistered = false;
        bool withOwnEngine = false; // joins and leaves with its own program's engine (the meeting)
        std::unique_ptr<SyntheticFrameStream> stream;
    };
    struct LocalFormat
    {
        int width = 320;
        int height = 240;
        int strideY = 0;
        int fps = 15;
    };

    // State shared with the vendor classes; guarded by m_mutex.
    mutable std::mutex m_mutex;
    std::map<uint32_t, Remote> m_remotes;
    std::set<uint32_t> m_peerAudioMuted; // members the receiver does not hear
    LocalFormat m_local;
    int m_ownVolume = 150;
    std::vector<int> m_speedTestSequence;
    std::map<uint32_t, MalformedFrame> m_pendingMalformed; // sent as the stream's next frame
    std::map<int, bool> m_interfaceAvailable;
    bool m_pathConversionFails = false;
    Timing m_timing;
    bool m_periodicReports = true;

private:
    using TrackEvent = void (SyntheticEngineBase::*)(uint32_t uid, bool available, bool atJoin);

    // A member's video or audio turned on or off by the script; a joined member's change is announced.
    void setRemoteTrack(uint32_t uid, bool on, bool RemoteUser::*track, TrackEvent announce);
    void joinRemote(uint32_t uid, uint64_t generation);
    // A member that stays scripted goes out of the channel (its program's engine left).
    void leaveRemote(uint32_t uid);
    // Refreshes the own marker and lets the members whose engines came or went join or leave.
    void meetRemotes();
    void updateLocalStream();
    // One of the switches the captured stream depends on, the stream then brought in line.
    void setCaptureFlag(bool SyntheticEngineBase::*flag, bool on);
    void startReports();
    void rearmMixingEnd();
    void emitVolumes();
    std::unique_ptr<SyntheticFrameStream> makeRemoteStream(const RemoteUser &user);

    const std::string m_vendorTag;
    std::shared_ptr<SyntheticClock> m_clock;
    std::unique_ptr<SyntheticEventThread> m_events;
    Scenario m_scenario;
    std::vector<std::string> m_journal;
    std::map<std::string, std::vector<int>> m_failures;

    bool m_joinRequested = false;
    bool m_joined = false;
    uint64_t m_generation = 0;
    std::string m_channel;
    uint32_t m_ownUid = 0;

    bool m_previewing = false;
    bool m_cameraTesting = false;
    bool m_localVideoOn = true;
    bool m_localAudioOn = true;
    bool m_localFramesFromOutside = false;
    std::unique_ptr<SyntheticFrameStream> m_localStream;
    int m_volumeIntervalMs = 0;

    std::vector<DeviceRecord> m_devices[3];

    bool m_mixing = false;
    bool m_mixingPaused = false;
    std::string m_mixingPath;
    int m_mixingLengthMs = 30000;
    int64_t m_mixingStartedAt = 0; // clock time of position 0 while playing
    int m_mixingPausedAt = 0;
    uint64_t m_mixingGeneration = 0;
    uint64_t m_speedTestGeneration = 0;

    // Set when the live back-end is chosen; destroyed before the event thread stops.
    std::unique_ptr<liveRtc::LiveEngine> m_live;
    std::unique_ptr<SyntheticMeeting> m_meeting;
    std::mutex m_meetingMutex; // the own marker; taken before m_mutex
    bool m_shutDown = false;
};

} // namespace synthrtc
