// The live test member on the Tencent-kind cloud object, called the way the Tencent-kind engine calls it.
#pragma once

#include "platform/rtc/trtc/ITRTCCloud.h"
#include "tests/rtc/livepeer/LivePeer.h"

// start() registers the object as cloud callback and onUserVideoAvailable() as frame receiver, so
// it must stay alive while the cloud object can call it; the destructor removes the cloud
// callback.
class TrtcLivePeer final : public LivePeer, public ITRTCCloudCallback, public ITRTCVideoRenderCallback
{
public:
    TrtcLivePeer() = default;
    ~TrtcLivePeer() override;

    bool start(const std::string &channel, const std::string &key, uint32_t uid, bool receiveOnly) override;

    // ITRTCCloudCallback
    void onError(TXLiteAVError errCode, const char *errMsg, void *arg) override;
    void onEnterRoom(int result) override;
    void onRemoteUserEnterRoom(const char *userId) override;
    void onRemoteUserLeaveRoom(const char *userId, int reason) override;
    void onUserVideoAvailable(const char *userId, bool available) override;
    void onConnectionLost() override;
    void onConnectionRecovery() override;
    void onStatistics(const TRTCStatistics &statistics) override;
    void onUserVoiceVolume(TRTCVolumeInfo *userVolumes, uint32_t userVolumesCount, uint32_t totalVolume) override;

    // ITRTCVideoRenderCallback
    void onRenderVideoFrame(const char *userId, TRTCVideoStreamType streamType, TRTCVideoFrame *frame) override;

protected:
    void setVideo(bool on) override;
    void setAudio(bool on) override;
    void leave() override;

private:
    // The process-wide shared instance, set by start() once the room number is accepted.
    // setVideo(), setAudio() and leave() need it set.
    ITRTCCloud *m_cloud = nullptr;
    // Remembered from start() because camera and microphone are started later, in onEnterRoom().
    bool m_receiveOnly = false;
};
