// The Agora-kind RTC engine interface the engine code calls: engine, parameters, devices and events.
#pragma once

#include "platform/rtc/agora/IAgoraMediaEngine.h"

#include <cstddef>

namespace agora {
namespace rtc {

// Declared inside agora::rtc, which keeps it apart from the POSIX type of the same name.
typedef unsigned int uid_t;
typedef void *view_t;
typedef unsigned long long WindowIdType;

// The id given to queryInterface() also fixes which interface type the returned void pointer must
// be cast back to; a mismatch goes unnoticed by the compiler.
enum INTERFACE_ID_TYPE : int
{
    AGORA_IID_AUDIO_DEVICE_MANAGER = 1,
    AGORA_IID_VIDEO_DEVICE_MANAGER = 2,
    AGORA_IID_RTC_ENGINE_PARAMETER = 3,
    AGORA_IID_MEDIA_ENGINE = 4,
};

// The values are positive, but the synthetic engine's methods return them negated: a call before
// initialize() answers -7. The codes that the live bridge reports for a failed join stay positive,
// so compare with the right sign.
enum ERROR_CODE_TYPE : int
{
    ERR_OK = 0,
    ERR_FAILED = 1,
    ERR_INVALID_ARGUMENT = 2,
    ERR_NOT_READY = 3,
    ERR_NOT_SUPPORTED = 4,
    ERR_REFUSED = 5,
    ERR_NOT_INITIALIZED = 7,
    ERR_JOIN_CHANNEL_REJECTED = 17,
    ERR_INVALID_APP_ID = 101,
    ERR_INVALID_CHANNEL_KEY = 109,
};

enum CHANNEL_PROFILE_TYPE : int
{
    CHANNEL_PROFILE_COMMUNICATION = 0,
    CHANNEL_PROFILE_LIVE_BROADCASTING = 1,
};

// Starts at 1, so a zeroed value is no valid role and setClientRole() refuses it.
enum CLIENT_ROLE_TYPE : int
{
    CLIENT_ROLE_BROADCASTER = 1,
    CLIENT_ROLE_AUDIENCE = 2,
};

// The live bridge tells only the first two apart: a member who quit gives USER_OFFLINE_QUIT, any
// other reason USER_OFFLINE_DROPPED.
enum USER_OFFLINE_REASON_TYPE : int
{
    USER_OFFLINE_QUIT = 0,
    USER_OFFLINE_DROPPED = 1,
    USER_OFFLINE_BECOME_AUDIENCE = 2,
};

// Unknown is -1 because 0 already stands for a real kind, so a zeroed value reads as a playout
// device.
enum MEDIA_DEVICE_TYPE : int
{
    UNKNOWN_AUDIO_DEVICE = -1,
    AUDIO_PLAYOUT_DEVICE = 0,
    AUDIO_RECORDING_DEVICE = 1,
    VIDEO_RENDER_DEVICE = 2,
    VIDEO_CAPTURE_DEVICE = 3,
};

// Each value is a bit of its own, unlike the consecutive numbers of the other enums here.
enum MEDIA_DEVICE_STATE_TYPE : int
{
    MEDIA_DEVICE_STATE_ACTIVE = 1,
    MEDIA_DEVICE_STATE_DISABLED = 2,
    MEDIA_DEVICE_STATE_NOT_PRESENT = 4,
    MEDIA_DEVICE_STATE_UNPLUGGED = 8,
};

enum LOCAL_MEDIA_STREAM_STATE : int
{
    LOCAL_STREAM_STATE_STOPPED = 0,
    LOCAL_STREAM_STATE_CAPTURING = 1,
    LOCAL_STREAM_STATE_ENCODING = 2,
    LOCAL_STREAM_STATE_FAILED = 3,
};

enum LOCAL_MEDIA_STREAM_ERROR : int
{
    LOCAL_STREAM_ERROR_OK = 0,
    LOCAL_STREAM_ERROR_FAILURE = 1,
    LOCAL_STREAM_ERROR_DEVICE_NO_PERMISSION = 2,
    LOCAL_STREAM_ERROR_DEVICE_BUSY = 3,
};

// Statistics of the channel session; a plain record that is copied whole.
struct RtcStats
{
    // Whole seconds: the synthetic engine divides its millisecond difference by 1000.
    unsigned int duration = 0;
    unsigned int txBytes = 0;
    unsigned int rxBytes = 0;
    unsigned short txKBitRate = 0;
    unsigned short rxKBitRate = 0;
    unsigned int userCount = 0;
    double cpuAppUsage = 0;
    double cpuTotalUsage = 0;
    unsigned short txPacketLossRate = 0;
    unsigned short rxPacketLossRate = 0;
    int gatewayRtt = 0;
};

struct LocalVideoStats
{
    int sentBitrate = 0;
    int sentFrameRate = 0;
};

struct RemoteVideoStats
{
    uid_t uid = 0;
    // Milliseconds. The live bridge fills in half the measured round trip, the same for every
    // member.
    int delay = 0;
    int width = 0;
    int height = 0;
    // Kilobits per second, as the live bridge fills it.
    int receivedBitrate = 0;
    int receivedFrameRate = 0;
    int rxStreamType = 0;
};

struct AudioVolumeInfo
{
    uid_t uid = 0; // 0: the own user
    unsigned int volume = 0;
};

// Edges, not a position with a size, and in the order top, left, bottom, right. An initializer
// written as x, y, width, height would compile and mean another area.
struct Rect
{
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

// Events of the engine, called on the engine's event thread. Texts, records and arrays are valid
// only during the call. Every callback does nothing unless overridden.
class IRtcEngineEventHandler
{
public:
    // Public, unlike the destructors of the engine's own interfaces: the handler belongs to the
    // program, which frees it after the engine has been released.
    virtual ~IRtcEngineEventHandler() = default;

    virtual void onWarning(int warn, const char *msg) { (void)warn, (void)msg; }
    virtual void onError(int err, const char *msg) { (void)err, (void)msg; }
    // Carries the uid really in use, which differs from the one passed to joinChannel() when that
    // was 0.
    virtual void onJoinChannelSuccess(const char *channel, uid_t uid, int elapsed)
    {
        (void)channel, (void)uid, (void)elapsed;
    }
    virtual void onRejoinChannelSuccess(const char *channel, uid_t uid, int elapsed)
    {
        (void)channel, (void)uid, (void)elapsed;
    }
    // Follows leaveChannel() later on the event thread, and the synthetic engine sends it only if
    // a join was active.
    virtual void onLeaveChannel(const RtcStats &stats) { (void)stats; }
    virtual void onUserJoined(uid_t uid, int elapsed) { (void)uid, (void)elapsed; }
    virtual void onUserOffline(uid_t uid, USER_OFFLINE_REASON_TYPE reason) { (void)uid, (void)reason; }
    virtual void onLastmileQuality(int quality) { (void)quality; }
    virtual void onConnectionInterrupted() { }
    virtual void onConnectionLost() { }
    virtual void onApiCallExecuted(int err, const char *api, const char *result) { (void)err, (void)api, (void)result; }
    virtual void onRequestChannelKey() { }
    virtual void onAudioQuality(uid_t uid, int quality, unsigned short delay, unsigned short lost)
    {
        (void)uid, (void)quality, (void)delay, (void)lost;
    }
    virtual void onRtcStats(const RtcStats &stats) { (void)stats; }
    virtual void onNetworkQuality(uid_t uid, int txQuality, int rxQuality)
    {
        (void)uid, (void)txQuality, (void)rxQuality;
    }
    virtual void onLocalVideoStats(const LocalVideoStats &stats) { (void)stats; }
    virtual void onRemoteVideoStats(const RemoteVideoStats &stats) { (void)stats; }
    virtual void onLocalAudioStateChanged(LOCAL_MEDIA_STREAM_STATE state, LOCAL_MEDIA_STREAM_ERROR error)
    {
        (void)state, (void)error;
    }
    // speakers points to speakerNumber entries. The device tests use this callback too, with a
    // single entry of uid 0 whose volume equals totalVolume.
    virtual void onAudioVolumeIndication(const AudioVolumeInfo *speakers, unsigned int speakerNumber, int totalVolume)
    {
        (void)speakers, (void)speakerNumber, (void)totalVolume;
    }
    virtual void onFirstLocalVideoFrame(int width, int height, int elapsed)
    {
        (void)width, (void)height, (void)elapsed;
    }
    virtual void onFirstRemoteVideoDecoded(uid_t uid, int width, int height, int elapsed)
    {
        (void)uid, (void)width, (void)height, (void)elapsed;
    }
    virtual void onUserMuteAudio(uid_t uid, bool muted) { (void)uid, (void)muted; }
    virtual void onUserMuteVideo(uid_t uid, bool muted) { (void)uid, (void)muted; }
    virtual void onAudioDeviceStateChanged(const char *deviceId, int deviceType, int deviceState)
    {
        (void)deviceId, (void)deviceType, (void)deviceState;
    }
    virtual void onCameraReady() { }
    virtual void onAudioMixingFinished() { }
    virtual void onVideoDeviceStateChanged(const char *deviceId, int deviceType, int deviceState)
    {
        (void)deviceId, (void)deviceType, (void)deviceState;
    }
    virtual void onLocalVideoStateChanged(LOCAL_MEDIA_STREAM_STATE state, LOCAL_MEDIA_STREAM_ERROR error)
    {
        (void)state, (void)error;
    }
};

// Input of initialize(). The synthetic engine keeps the eventHandler pointer, so the handler must
// live until release() has returned. A null or empty appId is answered with -101 and a null
// handler with -2.
struct RtcEngineContext
{
    IRtcEngineEventHandler *eventHandler = nullptr;
    const char *appId = nullptr;
};

// Parameter interface (interface id 3): JSON parameter texts and typed values under a key.
class IRtcEngineParameter
{
public:
    // The way to free the object: the protected destructor keeps callers from using delete, here
    // and in the other interfaces with a release().
    virtual void release() = 0;
    virtual int setParameters(const char *parameters) = 0;
    virtual int setObject(const char *key, const char *value) = 0;
    virtual int setBool(const char *key, bool value) = 0;
    virtual int setInt(const char *key, int value) = 0;
    virtual int setString(const char *key, const char *value) = 0;
    // The synthetic engine writes value only when it answers 0, so check the answer before using
    // it.
    virtual int getInt(const char *key, int &value) = 0;
    // Writes the engine's form of filePath into convertedPath (size bytes); answers 0 on success.
    virtual int convertPath(const char *filePath, char *convertedPath, size_t size) = 0;

protected:
    virtual ~IRtcEngineParameter() = default;
};

// A device list; name and id buffers hold MAX_DEVICE_ID_LENGTH bytes.
enum
{
    // An enumerator is a compile-time constant and can size the callers' arrays without needing
    // storage of its own.
    MAX_DEVICE_ID_LENGTH = 512
};

class IAudioDeviceCollection
{
public:
    virtual int getCount() = 0;
    // The bounds in these parameters only inform the reader: an array parameter is a plain pointer
    // to the compiler, so a shorter buffer is accepted and could be overrun.
    virtual int getDevice(int index, char deviceName[MAX_DEVICE_ID_LENGTH], char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
    virtual void release() = 0;

protected:
    virtual ~IAudioDeviceCollection() = default;
};

// Has the same shape as the audio collection but is an unrelated type, so the two cannot be mixed
// up or share code through a common base.
class IVideoDeviceCollection
{
public:
    virtual int getCount() = 0;
    virtual int getDevice(int index, char deviceName[MAX_DEVICE_ID_LENGTH], char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
    virtual void release() = 0;

protected:
    virtual ~IVideoDeviceCollection() = default;
};

// Audio device manager (interface id 1).
class IAudioDeviceManager
{
public:
    virtual IAudioDeviceCollection *enumeratePlaybackDevices() = 0;
    virtual IAudioDeviceCollection *enumerateRecordingDevices() = 0;
    // In the synthetic engine an id has to be that of a known device of the right kind; null or an
    // unknown id answers -2.
    virtual int setPlaybackDevice(const char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
    virtual int setRecordingDevice(const char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
    virtual int startPlaybackDeviceTest(const char *testAudioFilePath) = 0;
    virtual int stopPlaybackDeviceTest() = 0;
    // Levels arrive as volume indications of uid 0 every indicationInterval ms.
    virtual int startRecordingDeviceTest(int indicationInterval) = 0;
    virtual int stopRecordingDeviceTest() = 0;
    virtual void release() = 0;

protected:
    virtual ~IAudioDeviceManager() = default;
};

// Video device manager (interface id 2).
class IVideoDeviceManager
{
public:
    virtual IVideoDeviceCollection *enumerateVideoDevices() = 0;
    virtual int setDevice(const char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
    // Captures from the current camera; frames reach the frame observer as captured frames.
    virtual int startDeviceTest(view_t hwnd) = 0;
    virtual int stopDeviceTest() = 0;
    virtual void release() = 0;

protected:
    virtual ~IVideoDeviceManager() = default;
};

// Call initialize() first and release() last. In between, an answer of 0 often means only that the
// request was accepted, and the outcome follows through the event handler. After release() the
// pointer is dead.
class IRtcEngine
{
public:
    virtual int initialize(const RtcEngineContext &context) = 0;
    // Stops the engine's threads and frees it; no callback follows once it has returned.
    virtual void release(bool sync = false) = 0;
    // build may be null in the synthetic engine when only the text is wanted.
    virtual const char *getVersion(int *build) = 0;
    virtual int setChannelProfile(CHANNEL_PROFILE_TYPE profile) = 0;
    virtual int setClientRole(CLIENT_ROLE_TYPE role) = 0;
    // An answer of 0 does not mean joined: wait for onJoinChannelSuccess(). A uid of 0 lets the
    // engine pick one.
    virtual int joinChannel(const char *token, const char *channelId, const char *info, uid_t uid) = 0;
    virtual int leaveChannel() = 0;
    virtual int startPreview() = 0;
    virtual int stopPreview() = 0;
    virtual int enableVideo() = 0;
    // Swapping turns a landscape profile upright: 640 by 360 becomes 360 by 640.
    virtual int setVideoProfile(int profile, bool swapWidthAndHeight) = 0;
    // Shares windowId, or with 0 the area rect of the screen (null: the whole screen).
    virtual int startScreenCapture(WindowIdType windowId, int captureFreq, const Rect *rect, int bitrate) = 0;
    virtual int stopScreenCapture() = 0;
    // Results arrive through onLastmileQuality() until the test ends or is disabled.
    virtual int enableLastmileTest() = 0;
    virtual int disableLastmileTest() = 0;
    // Fills *inter with the interface of that id (released by its release()); answers 0 on success.
    virtual int queryInterface(INTERFACE_ID_TYPE iid, void **inter) = 0;

protected:
    virtual ~IRtcEngine() = default;
};

} // namespace rtc
} // namespace agora

// The engine factory the library exports.
extern "C" agora::rtc::IRtcEngine *createAgoraRtcEngine();
