// Receives the Agora-kind engine's camera and decoded frames and shows them in the registered views.
#pragma once

#include "platform/rtc/agora/IAgoraMediaEngine.h"
#include "rtc/VideoFrameHandOff.h"

#include <QMap>
#include <QMutex>
#include <QObject>

class AgoraFrameObserver : public agora::media::IVideoFrameObserver, public QObject, public IVideoViewHolder
{
public:
    AgoraFrameObserver();
    ~AgoraFrameObserver() override;

    // A null view removes the entry for uid.
    void setView(unsigned int uid, QObject *view);

    bool onCaptureVideoFrame(VideoFrame &videoFrame) override;
    bool onRenderVideoFrame(unsigned int uid, VideoFrame &videoFrame) override;

    void forgetView(QObject *view) override;
    // Tests drive the warning interval with their own clock.
    void setClock(std::function<qint64()> clockMs) { m_handOff.setClock(std::move(clockMs)); }

private:
    bool showFrame(unsigned int uid, QObject *view, const VideoFrame &frame, bool turnUpsideDown);
    void dropViewLocked(QObject *view);

    QMutex mutex;
    QMap<unsigned int, QObject *> views;
    VideoFrameHandOff m_handOff;
};
