// Receives the Agora-kind engine's camera and decoded frames and shows them in the registered views.
#pragma once

#include "platform/rtc/agora/IAgoraMediaEngine.h"
#include "rtc/VideoViewMap.h"

#include <QObject>

class AgoraFrameObserver : public agora::media::IVideoFrameObserver, public QObject
{
public:
    // A null view removes the entry for uid.
    void setView(unsigned int uid, QObject *view) { m_views.setView(uid, view); }

    bool onCaptureVideoFrame(VideoFrame &videoFrame) override;
    bool onRenderVideoFrame(unsigned int uid, VideoFrame &videoFrame) override;

private:
    bool showFrame(unsigned int uid, QObject *view, const VideoFrame &frame, bool turnUpsideDown);

    VideoViewMap m_views;
};
