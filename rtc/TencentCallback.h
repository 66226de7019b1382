// Receives the Tencent-kind SDK's callbacks on its threads and queues them to the engine's slots.
#pragma once

#include "platform/rtc/trtc/ITRTCCloud.h"

#include <QObject>

class TencentSDK;

// Created by the engine's init and registered with the SDK; the engine deletes it after the SDK let it go.
// Everything except three steps (the start after a room entry, the remote render registration and
// the low frame-rate report) runs on the GUI thread through a queued slot of the engine.
class TencentCallback : public QObject, public ITRTCCloudCallback
{
    Q_OBJECT
public:
    static constexpr qint64 kReportGateMs = 60000;
    static constexpr uint32_t kLowFrameRate = 10;
    static constexpr int kVolumeIntervalMs = 200;

    // The report gates read the program's clock.
    TencentCallback(TencentSDK *sdk, ITRTCCloud *engine);

    void onError(TXLiteAVError errCode, const char *errMsg, void *arg) override;
    void onWarning(TXLiteAVWarning warningCode, const char *warningMsg, void *arg) override;
    void onEnterRoom(int result) override;
    void onExitRoom(int reason) override;
    void onRemoteUserEnterRoom(const char *userId) override;
    void onRemoteUserLeaveRoom(const char *userId, int reason) override;
    void onUserVideoAvailable(const char *userId, bool available) override;
    void onUserAudioAvailable(const char *userId, bool available) override;
    void onFirstVideoFrame(
        const char *userId, const TRTCVideoStreamType streamType, const int width, const int height) override;
    void onFirstAudioFrame(const char *userId) override;
    void onSendFirstLocalAudioFrame() override;
    void onNetworkQuality(
        TRTCQualityInfo localQuality, TRTCQualityInfo *remoteQuality, uint32_t remoteQualityCount) override;
    void onStatistics(const TRTCStatistics &statistics) override;
    void onConnectionLost() override;
    void onTryToReconnect() override;
    void onConnectionRecovery() override;
    void onSpeedTest(const TRTCSpeedTestResult &currentResult, uint32_t finishedCount, uint32_t totalCount) override;
    void onUserVoiceVolume(TRTCVolumeInfo *userVolumes, uint32_t userVolumesCount, uint32_t totalVolume) override;
    void onDeviceChange(const char *deviceId, TRTCDeviceType type, TRTCDeviceState state) override;
    void onTestMicVolume(uint32_t volume) override;
    void onTestSpeakerVolume(uint32_t volume) override;
    void onPlayBGMComplete(TXLiteAVError errCode) override;

    // SDK device kinds as the program's device types (unknown kinds as 0).
    static int deviceTypeOf(int sdkDeviceType);
    // A user id text of the SDK as a number; empty, missing or not a number: 0.
    static int uidOf(const char *userId);

private:
    TencentSDK *sdk; // not owned; the target of every queued slot
    ITRTCCloud *m_engine; // not owned; valid while this receiver is registered
    // Touched only on the SDK's statistics thread.
    qint64 lastCpuReportMs = 0;
    qint64 lastGoodFrameRateMs = 0;
};
