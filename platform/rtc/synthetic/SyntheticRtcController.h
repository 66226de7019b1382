// Test and develop control of a synthetic RTC engine: timing, scripted members, devices and failures.
#pragma once

#include "platform/rtc/synthetic/SyntheticClock.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace synthrtc {

// Delays and periods in milliseconds on the engine's clock.
struct Timing
{
    int joinDelayMs = 100; // join success or room entry after the request
    int leaveDelayMs = 50; // leave or room exit after the request
    int remoteJoinDelayMs = 300; // a scripted member joins this long after the own join success
    int statsPeriodMs = 2000; // statistics and quality reports
    int speedTestStepMs = 500; // between two speed-test results
    int deviceTestPeriodMs = 200; // level reports of a TRTC device test
};

// A scripted channel member.
struct RemoteUser
{
    uint32_t uid = 0;
    std::string name;
    bool video = true;
    bool audio = true;
    int width = 320;
    int height = 240;
    int strideY = 0; // 0: the width
    int fps = 15;
    int volume = 120; // 0-255
    int joinDelayMs = -1; // -1: Timing::remoteJoinDelayMs
    int leaveAfterMs = -1; // -1: stays
};

// The scripted members per channel; the channel "*" serves every channel without its own list.
struct Scenario
{
    std::map<std::string, std::vector<RemoteUser>> channels;

    const std::vector<RemoteUser> *usersFor(const std::string &channel) const;
    // Reads {"channels": {"<channel>": [{"uid": 1, "name": "...", "video": true, ...}]}}. A malformed
    // file answers false with the reason and leaves out unchanged.
    static bool loadFile(const std::string &path, Scenario &out, std::string *error);
};

struct StatsReport
{
    double upLossPercent = 0;
    double downLossPercent = 0;
    double appCpuPercent = 0;
    double totalCpuPercent = 0;
    int rttMs = 0;
    int sentBitrateKbps = 0;
    int sentFrameRate = 0;
    bool hasLocalStream = true; // TRTC: false sends an empty local statistics list
};

struct QualityReport
{
    uint32_t uid = 0; // 0: the own user
    int txQuality = 0;
    int rxQuality = 0;
};

enum class DeviceKind
{
    Speaker = 1,
    Microphone = 2,
    Camera = 3
};
enum class MalformedFrame
{
    ZeroSize,
    OddSize,
    ShortBuffer
};

class SyntheticRtcController
{
public:
    virtual ~SyntheticRtcController() = default;

    virtual void setTiming(const Timing &timing) = 0;
    virtual Timing timing() const = 0;
    // Statistics and quality reports every Timing::statsPeriodMs while in a channel.
    virtual void setPeriodicReports(bool on) = 0;
    // Waits until every queued callback has been delivered (delayed ones without their wait).
    virtual void flush() = 0;
    // With a manual clock: moves time on and waits for what fell due.
    virtual void advance(int64_t ms) = 0;

    // Every vendor call with its arguments, parameter texts verbatim.
    virtual std::vector<std::string> journal() const = 0;
    virtual void clearJournal() = 0;
    // The next call of that name answers result and does nothing else.
    virtual void failNext(const std::string &call, int result) = 0;

    virtual void addRemoteUser(const RemoteUser &user) = 0;
    virtual void removeRemoteUser(uint32_t uid, int reason) = 0;
    // The member itself turns its camera or microphone off or on.
    virtual void setRemoteVideo(uint32_t uid, bool on) = 0;
    virtual void setRemoteAudio(uint32_t uid, bool on) = 0;
    // Level 0-255 in volume reports; uid 0 is the own microphone.
    virtual void setVolume(uint32_t uid, int level) = 0;
    virtual void setLocalVideoFormat(int width, int height, int strideY, int fps) = 0;

    virtual void addDevice(DeviceKind kind, const std::string &id, const std::string &name) = 0;
    virtual void removeDevice(DeviceKind kind, const std::string &id) = 0;

    virtual void raiseError(int code, const std::string &message) = 0;
    virtual void raiseWarning(int code, const std::string &message) = 0;
    virtual void interruptConnection() = 0;
    virtual void loseConnection() = 0;
    virtual void recoverConnection() = 0;
    virtual void makeCameraBusy() = 0;
    virtual void reportStatistics(const StatsReport &report) = 0;
    virtual void reportNetworkQuality(const QualityReport &local, const std::vector<QualityReport> &remotes) = 0;
    // Speakers as (uid, level); an empty list sends a report with count 0.
    virtual void reportVolumes(const std::vector<std::pair<uint32_t, int>> &speakers, int total) = 0;
    // Results of the next speed test, in order; the last one completes it.
    virtual void setSpeedTestSequence(const std::vector<int> &qualities) = 0;
    virtual void sendMalformedFrame(uint32_t uid, MalformedFrame kind) = 0;
    virtual void setMixingLengthMs(int lengthMs) = 0;

    // Agora-kind only: an interface id that queryInterface refuses, and a failing path conversion.
    virtual void setInterfaceAvailable(int interfaceId, bool available) = 0;
    virtual void setPathConversionFails(bool fails) = 0;
};

// What a newly created engine starts with.
struct Defaults
{
    std::shared_ptr<SyntheticClock> clock; // null: a steady clock per engine
    Timing timing;
    bool periodicReports = true;
    Scenario scenario;
    // Set: the scenario's members are other programs' users, present only while their own engines are
    // (SyntheticMeeting).
    std::string meetingFolder;
};

Defaults defaults();
void setDefaults(const Defaults &defaults);
// Defaults with the scenario named by PELTO_RTC_SCENARIO, when set and readable, and the meeting folder
// of PELTO_RTC_MEETING.
void loadScenarioFromEnvironment();

} // namespace synthrtc
