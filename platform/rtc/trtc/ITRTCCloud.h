// The Tencent-kind RTC interface the engine code calls: the shared cloud object, its callbacks and frames.
#pragma once

#include <cstdint>

// Zero means no error and every failure is negative, which lets onEnterRoom() carry either a
// duration or an error in one int. Device failures lie between -1301 and -1323, room failures
// between -3301 and -3320.
enum TXLiteAVError : int
{
    ERR_NULL = 0,
    ERR_ROOM_ENTER_FAIL = -3301,
    ERR_CAMERA_START_FAIL = -1301,
    ERR_MIC_START_FAIL = -1302,
    ERR_CAMERA_NOT_AUTHORIZED = -1314,
    ERR_CAMERA_SET_PARAM_FAIL = -1315,
    ERR_CAMERA_OCCUPY = -1316,
    ERR_MIC_NOT_AUTHORIZED = -1317,
    ERR_MIC_SET_PARAM_FAIL = -1318,
    ERR_MIC_OCCUPY = -1319,
    ERR_MIC_STOP_FAIL = -1320,
    ERR_SPEAKER_START_FAIL = -1321,
    ERR_SPEAKER_SET_PARAM_FAIL = -1322,
    ERR_SPEAKER_STOP_FAIL = -1323,
    ERR_INVALID_SDK_APPID = -3317,
    ERR_USER_SIG_INVALID = -3320, // the room refused the user signature
};

// The fixed underlying type lets the enum hold any int, so a code without a name here can still
// pass through onWarning().
enum TXLiteAVWarning : int
{
    WARNING_NONE = 0,
};

enum TRTCAppScene : int
{
    TRTCAppSceneVideoCall = 0,
    TRTCAppSceneLIVE = 1,
};

// Numbering starts at 20, so a zeroed value is neither role; TRTCParams therefore sets one
// explicitly.
enum TRTCRoleType : int
{
    TRTCRoleAnchor = 20,
    TRTCRoleAudience = 21,
};

// The size is in the name only; the value is an identifier and cannot be used to compute width or
// height.
enum TRTCVideoResolution : int
{
    TRTCVideoResolution_320_240 = 56,
    TRTCVideoResolution_640_480 = 62,
    TRTCVideoResolution_1280_720 = 112,
};

// Applied on top of the resolution: 640 x 480 in portrait mode is encoded as 480 x 640.
enum TRTCVideoResolutionMode : int
{
    TRTCVideoResolutionModeLandscape = 0,
    TRTCVideoResolutionModePortrait = 1,
};

enum TRTCVideoStreamType : int
{
    TRTCVideoStreamTypeBig = 0,
    TRTCVideoStreamTypeSmall = 1,
    TRTCVideoStreamTypeSub = 2,
};

// Unknown is the default of a new TRTCVideoFrame, so a receiver should check for I420 before it
// reads data as planes.
enum TRTCVideoPixelFormat : int
{
    TRTCVideoPixelFormat_Unknown = 0,
    TRTCVideoPixelFormat_I420 = 1,
};

enum TRTCVideoBufferType : int
{
    TRTCVideoBufferType_Unknown = 0,
    TRTCVideoBufferType_Buffer = 1,
};

// Values count quarter turns, not degrees: multiply by 90, so that 3 becomes 270.
enum TRTCVideoRotation : int
{
    TRTCVideoRotation0 = 0,
    TRTCVideoRotation90 = 1,
    TRTCVideoRotation180 = 2,
    TRTCVideoRotation270 = 3,
};

// Apart from Unknown, a higher number is a worse connection. Code that looks for the worst or best
// value has to set 0 aside first, or it would rank as better than Excellent.
enum TRTCQuality : int
{
    TRTCQuality_Unknown = 0,
    TRTCQuality_Excellent = 1,
    TRTCQuality_Good = 2,
    TRTCQuality_Poor = 3,
    TRTCQuality_Bad = 4,
    TRTCQuality_Vbad = 5,
    TRTCQuality_Down = 6,
};

// Numbered differently from synthrtc::DeviceKind, so a value must be mapped and not cast:
// Microphone is 2 there, which is the camera here.
enum TRTCDeviceType : int
{
    TRTCDeviceTypeUnknow = -1,
    TRTCDeviceTypeMic = 0,
    TRTCDeviceTypeSpeaker = 1,
    TRTCDeviceTypeCamera = 2,
};

enum TRTCDeviceState : int
{
    TRTCDeviceStateAdd = 0,
    TRTCDeviceStateRemove = 1,
    TRTCDeviceStateActive = 2,
};

typedef void *TXView;

// The texts are borrowed pointers, and copying the struct copies only the pointers. The caller
// keeps the strings alive during enterRoom(). Unset texts are empty rather than null, so they can
// be read as strings without a check.
struct TRTCParams
{
    uint32_t sdkAppId = 0;
    const char *userId = "";
    const char *userSig = "";
    uint32_t roomId = 0;
    const char *strRoomId = "";
    TRTCRoleType role = TRTCRoleAnchor;
    const char *streamId = "";
    const char *userDefineRecordId = "";
    const char *privateMapKey = "";
    const char *businessInfo = "";
};

struct TRTCVideoEncParam
{
    TRTCVideoResolution videoResolution = TRTCVideoResolution_640_480;
    TRTCVideoResolutionMode resMode = TRTCVideoResolutionModeLandscape;
    uint32_t videoFps = 15;
    // In kbit/s: 550 at 15 frames a second leaves about 37 kbit for each frame.
    uint32_t videoBitrate = 550;
    uint32_t minVideoBitrate = 0;
    bool enableAdjustRes = false;
};

// One frame; with the I420 format and the memory-buffer type, data holds the Y plane (stride
// width), then the U and the V planes (stride width / 2), length bytes in all. Valid only during the call.
struct TRTCVideoFrame
{
    TRTCVideoPixelFormat videoFormat = TRTCVideoPixelFormat_Unknown;
    TRTCVideoBufferType bufferType = TRTCVideoBufferType_Unknown;
    // For 320 x 240 in I420, Y takes the first 76800 bytes, U starts at offset 76800 and V at
    // 96000.
    char *data = nullptr;
    int textureId = 0;
    // The same 320 x 240 frame needs 115200 bytes. Compare this with width and height before
    // reading the planes, since the struct carries no strides or plane sizes.
    uint32_t length = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t timestamp = 0;
    TRTCVideoRotation rotation = TRTCVideoRotation0;
};

struct TRTCQualityInfo
{
    const char *userId = ""; // empty: the own user
    TRTCQuality quality = TRTCQuality_Unknown;
};

// The scale differs from the 0-255 levels of SyntheticRtcController, so the two cannot be compared
// directly: 120 there corresponds to about 47 here.
struct TRTCVolumeInfo
{
    const char *userId = ""; // empty: the own user
    uint32_t volume = 0; // 0-100
};

struct TRTCSpeedTestResult
{
    const char *ip = "";
    TRTCQuality quality = TRTCQuality_Unknown;
    float upLostRate = 0;
    float downLostRate = 0;
    int rtt = 0;
};

struct TRTCLocalStatistics
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frameRate = 0;
    uint32_t videoBitrate = 0;
    uint32_t audioSampleRate = 0;
    uint32_t audioBitrate = 0;
    TRTCVideoStreamType streamType = TRTCVideoStreamTypeBig;
};

struct TRTCRemoteStatistics
{
    const char *userId = "";
    uint32_t finalLoss = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frameRate = 0;
    uint32_t videoBitrate = 0;
    uint32_t audioSampleRate = 0;
    uint32_t audioBitrate = 0;
    TRTCVideoStreamType streamType = TRTCVideoStreamTypeBig;
};

// Both arrays go with their own size field and may be empty. Check localStatisticsArraySize before
// reading the first local entry, as a report can come without any local stream.
struct TRTCStatistics
{
    uint32_t upLoss = 0;
    uint32_t downLoss = 0;
    uint32_t appCpu = 0;
    uint32_t systemCpu = 0;
    uint32_t rtt = 0;
    uint32_t receivedBytes = 0;
    uint32_t sentBytes = 0;
    TRTCLocalStatistics *localStatisticsArray = nullptr;
    uint32_t localStatisticsArraySize = 0;
    TRTCRemoteStatistics *remoteStatisticsArray = nullptr;
    uint32_t remoteStatisticsArraySize = 0;
};

// A device list of the cloud object; the texts live as long as the collection.
class ITRTCDeviceCollection
{
public:
    virtual uint32_t getCount() = 0;
    virtual const char *getDeviceName(uint32_t index) = 0;
    virtual const char *getDevicePID(uint32_t index) = 0;
    // Ends the collection and with it the texts it handed out, so names and ids must be copied
    // before this call.
    virtual void release() = 0;

protected:
    // Protected, so a holder cannot delete the collection through this interface and has to use
    // release().
    virtual ~ITRTCDeviceCollection() = default;
};

// Events of the cloud object, called on its event thread; texts, records and arrays are valid only
// during the call. Every callback does nothing unless overridden.
class ITRTCCloudCallback
{
public:
    virtual ~ITRTCCloudCallback() = default;

    // The casts to void keep the parameter names visible without unused-parameter warnings; the
    // other default bodies do the same.
    virtual void onError(TXLiteAVError errCode, const char *errMsg, void *arg)
    {
        (void)errCode, (void)errMsg, (void)arg;
    }
    virtual void onWarning(TXLiteAVWarning warningCode, const char *warningMsg, void *arg)
    {
        (void)warningCode, (void)warningMsg, (void)arg;
    }
    // result: the time the entry took in ms, or a negative error code.
    virtual void onEnterRoom(int result) { (void)result; }
    virtual void onExitRoom(int reason) { (void)reason; }
    virtual void onRemoteUserEnterRoom(const char *userId) { (void)userId; }
    virtual void onRemoteUserLeaveRoom(const char *userId, int reason) { (void)userId, (void)reason; }
    virtual void onUserVideoAvailable(const char *userId, bool available) { (void)userId, (void)available; }
    virtual void onUserAudioAvailable(const char *userId, bool available) { (void)userId, (void)available; }
    // The const on these by-value parameters is not part of the signature, so an override matches
    // with or without it.
    virtual void onFirstVideoFrame(
        const char *userId, const TRTCVideoStreamType streamType, const int width, const int height)
    {
        (void)userId, (void)streamType, (void)width, (void)height;
    }
    virtual void onFirstAudioFrame(const char *userId) { (void)userId; }
    virtual void onSendFirstLocalAudioFrame() { }
    // localQuality is passed by value, but its userId still points to text that ends with the
    // call. Read remoteQuality only up to remoteQualityCount.
    virtual void onNetworkQuality(
        TRTCQualityInfo localQuality, TRTCQualityInfo *remoteQuality, uint32_t remoteQualityCount)
    {
        (void)localQuality, (void)remoteQuality, (void)remoteQualityCount;
    }
    // Copying the struct is not enough to keep a report: the array pointers and the userId texts
    // inside the entries must be copied in depth.
    virtual void onStatistics(const TRTCStatistics &statistics) { (void)statistics; }
    virtual void onConnectionLost() { }
    virtual void onTryToReconnect() { }
    virtual void onConnectionRecovery() { }
    // The test is complete when finishedCount reaches totalCount; until then each call brings one
    // more intermediate result.
    virtual void onSpeedTest(const TRTCSpeedTestResult &currentResult, uint32_t finishedCount, uint32_t totalCount)
    {
        (void)currentResult, (void)finishedCount, (void)totalCount;
    }
    virtual void onUserVoiceVolume(TRTCVolumeInfo *userVolumes, uint32_t userVolumesCount, uint32_t totalVolume)
    {
        (void)userVolumes, (void)userVolumesCount, (void)totalVolume;
    }
    virtual void onDeviceChange(const char *deviceId, TRTCDeviceType type, TRTCDeviceState state)
    {
        (void)deviceId, (void)type, (void)state;
    }
    virtual void onTestMicVolume(uint32_t volume) { (void)volume; }
    virtual void onTestSpeakerVolume(uint32_t volume) { (void)volume; }
    virtual void onPlayBGMComplete(TXLiteAVError errCode) { (void)errCode; }
};

// Receives frames on the stream's own thread; userId is empty for the local camera.
class ITRTCVideoRenderCallback
{
public:
    virtual ~ITRTCVideoRenderCallback() = default;
    // Frames and ITRTCCloudCallback events come on different threads and can overlap, so state
    // used by both needs a lock. Copy the pixels before returning if they are needed later.
    virtual void onRenderVideoFrame(const char *userId, TRTCVideoStreamType streamType, TRTCVideoFrame *frame) = 0;
};

// Requests such as enterRoom() and exitRoom() return nothing; their outcome arrives later through
// onEnterRoom() and onExitRoom(). A callback therefore has to be registered before the request
// whose answer it should receive.
class ITRTCCloud
{
public:
    virtual void addCallback(ITRTCCloudCallback *callback) = 0;
    // The cloud object is given a plain pointer, so a callback must be removed before its owner
    // destroys it.
    virtual void removeCallback(ITRTCCloudCallback *callback) = 0;

    virtual void enterRoom(const TRTCParams &params, TRTCAppScene scene) = 0;
    virtual void exitRoom() = 0;

    virtual void setVideoEncoderParam(const TRTCVideoEncParam &params) = 0;
    virtual void startLocalPreview(TXView rendView) = 0;
    virtual void stopLocalPreview() = 0;
    virtual void muteLocalVideo(bool mute) = 0;
    virtual void startRemoteView(const char *userId, TXView rendView) = 0;
    virtual void stopRemoteView(const char *userId) = 0;

    virtual void startLocalAudio() = 0;
    virtual void stopLocalAudio() = 0;
    virtual void muteRemoteAudio(const char *userId, bool mute) = 0;
    // Volume reports every interval ms; 0 stops them.
    virtual void enableAudioVolumeEvaluation(uint32_t interval) = 0;

    // Ask for I420 with the memory-buffer type to get the plane layout described at
    // TRTCVideoFrame.
    virtual int setLocalVideoRenderCallback(
        TRTCVideoPixelFormat pixelFormat, TRTCVideoBufferType bufferType, ITRTCVideoRenderCallback *callback)
        = 0;
    virtual int setRemoteVideoRenderCallback(const char *userId, TRTCVideoPixelFormat pixelFormat,
        TRTCVideoBufferType bufferType, ITRTCVideoRenderCallback *callback)
        = 0;

    virtual void startScreenCapture(TXView sourceWindow) = 0;
    virtual void stopScreenCapture() = 0;

    virtual void playBGM(const char *path) = 0;
    virtual void stopBGM() = 0;
    virtual void pauseBGM() = 0;
    virtual void resumeBGM() = 0;
    virtual uint32_t getBGMDuration(const char *path) = 0;
    // In milliseconds, the same unit as getBGMDuration(), so a position can be derived from the
    // duration: half of 60000 is 30000.
    virtual void setBGMPosition(uint32_t pos) = 0;

    virtual void startSpeedTest(uint32_t sdkAppId, const char *userId, const char *userSig) = 0;
    virtual void stopSpeedTest() = 0;

    // Each list obtained from these three getters is handed back with release() once its entries
    // have been copied.
    virtual ITRTCDeviceCollection *getMicDevicesList() = 0;
    virtual ITRTCDeviceCollection *getSpeakerDevicesList() = 0;
    virtual ITRTCDeviceCollection *getCameraDevicesList() = 0;
    virtual void setCurrentMicDevice(const char *micId) = 0;
    virtual void setCurrentSpeakerDevice(const char *speakerId) = 0;
    virtual void setCurrentCameraDevice(const char *cameraId) = 0;
    virtual uint32_t getCurrentSpeakerVolume() = 0;
    virtual void setCurrentSpeakerVolume(uint32_t volume) = 0;
    // Levels arrive through onTestMicVolume() every interval ms until stopMicDeviceTest().
    virtual void startMicDeviceTest(uint32_t interval) = 0;
    virtual void stopMicDeviceTest() = 0;
    virtual void startSpeakerDeviceTest(const char *testAudioFilePath) = 0;
    virtual void stopSpeakerDeviceTest() = 0;

    virtual void setLogDirPath(const char *path) = 0;
    virtual const char *getSDKVersion() = 0;

protected:
    // Protected because the object is shared: it ends only through destroyTRTCShareInstance(), not
    // by a delete in one of its users.
    virtual ~ITRTCCloud() = default;
};

// The one shared cloud object, created on first use; destroying it stops its threads and returns
// only when no callback or frame can follow.
extern "C" ITRTCCloud *getTRTCShareInstance();
// Pointers from getTRTCShareInstance() are dangling afterwards and must be fetched anew. Objects
// registered for callbacks or frames have to live until this returns. C linkage keeps both names
// unmangled, so they can be looked up by plain name in a loaded library.
extern "C" void destroyTRTCShareInstance();
