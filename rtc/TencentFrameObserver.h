// Receives the Tencent-kind engine's local or remote frames and shows them in the registered views.
#pragma once

#include "platform/rtc/trtc/ITRTCCloud.h"
#include "rtc/VideoFrameHandOff.h"

#include <QMap>
#include <QMutex>

class QObject;

class TencentFrameObserver : public ITRTCVideoRenderCallback, public IVideoViewHolder
{
public:
    TencentFrameObserver();
    ~TencentFrameObserver() override;
    TencentFrameObserver(const TencentFrameObserver &) = delete;
    TencentFrameObserver &operator=(const TencentFrameObserver &) = delete;

    // A null view removes the entry for uid.
    void setView(int uid, QObject *view);

    // userId is empty for the local camera; the stream type is not looked at.
    void onRenderVideoFrame(const char *userId, TRTCVideoStreamType streamType, TRTCVideoFrame *frame) override;

    void forgetView(QObject *view) override;
    void setClock(std::function<qint64()> clockMs) { m_handOff.setClock(std::move(clockMs)); }

private:
    QMutex mutex;
    QMap<int, QObject *> views;
    VideoFrameHandOff m_handOff;
};
