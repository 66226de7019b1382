// Receives the Tencent-kind engine's local or remote frames and shows them in the registered views.
#pragma once

#include "platform/rtc/trtc/ITRTCCloud.h"
#include "rtc/VideoViewMap.h"

class QObject;

class TencentFrameObserver : public ITRTCVideoRenderCallback
{
public:
    TencentFrameObserver() = default;
    TencentFrameObserver(const TencentFrameObserver &) = delete;
    TencentFrameObserver &operator=(const TencentFrameObserver &) = delete;

    // A null view removes the entry for uid.
    void setView(int uid, QObject *view) { m_views.setView(uid, view); }

    // userId is empty for the local camera; the stream type is not looked at.
    void onRenderVideoFrame(const char *userId, TRTCVideoStreamType streamType, TRTCVideoFrame *frame) override;

private:
    VideoViewMap m_views;
};
