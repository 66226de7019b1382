#include "rtc/AgoraFrameObserver.h"

#include "session/GlobalCurrentUser.h"

#include <QMutexLocker>
#include <QtDebug>

namespace {

// Warning keys: the uid, with a separate range for missing views so both kinds are throttled apart.
constexpr qint64 kNoViewKeyBase = qint64(1) << 33;

VideoFrameHandOff::I420Planes planesOf(const agora::media::IVideoFrameObserver::VideoFrame &frame)
{
    VideoFrameHandOff::I420Planes p;
    p.y = static_cast<const uint8_t *>(frame.yBuffer);
    p.u = static_cast<const uint8_t *>(frame.uBuffer);
    p.v = static_cast<const uint8_t *>(frame.vBuffer);
    p.strideY = frame.yStride;
    p.strideU = frame.uStride;
    p.strideV = frame.vStride;
    p.width = frame.width;
    p.height = frame.height;
    return p;
}

} // namespace

AgoraFrameObserver::AgoraFrameObserver()
{
    VideoFrameHandOff::addHolder(this);
}

AgoraFrameObserver::~AgoraFrameObserver()
{
    VideoFrameHandOff::removeHolder(this);
}

void AgoraFrameObserver::setView(unsigned int uid, QObject *view)
{
    QMutexLocker lock(&mutex);
    QObject *old = views.value(uid, nullptr);
    if (view != nullptr)
        views.insert(uid, view);
    else
        views.remove(uid);
    if (old != nullptr && old != view && !views.values().contains(old))
        m_handOff.drop(old);
}

void AgoraFrameObserver::forgetView(QObject *view)
{
    QMutexLocker lock(&mutex);
    dropViewLocked(view);
}

void AgoraFrameObserver::dropViewLocked(QObject *view)
{
    for (auto it = views.begin(); it != views.end();) {
        if (it.value() == view)
            it = views.erase(it);
        else
            ++it;
    }
    m_handOff.drop(view);
}

bool AgoraFrameObserver::onCaptureVideoFrame(VideoFrame &videoFrame)
{
    QMutexLocker lock(&mutex);
    const unsigned int localId = GlobalCurrentUser::uid().toUInt();
    QObject *view = views.value(localId, nullptr);
    if (view == nullptr)
        view = views.value(0, nullptr);
    if (view == nullptr) {
        if (m_handOff.mayWarn(kNoViewKeyBase + localId))
            qCritical() << "AgoraFrameObserver::onCaptureVideoFrame: local view is null.";
        return false;
    }
    return showFrame(localId, view, videoFrame, false);
}

bool AgoraFrameObserver::onRenderVideoFrame(unsigned int uid, VideoFrame &videoFrame)
{
    QMutexLocker lock(&mutex);
    QObject *view = views.value(uid, nullptr);
    if (view == nullptr) {
        if (m_handOff.mayWarn(kNoViewKeyBase + uid))
            qCritical() << "AgoraFrameObserver::onCaptureVideoFrame: local view is null.";
        return false;
    }
    return showFrame(uid, view, videoFrame, videoFrame.rotation == 180);
}

bool AgoraFrameObserver::showFrame(unsigned int uid, QObject *view, const VideoFrame &frame, bool turnUpsideDown)
{
    const VideoFrameHandOff::I420Planes planes = planesOf(frame);
    if (const char *reason = VideoFrameHandOff::rejectReason(planes)) {
        if (m_handOff.mayWarn(uid))
            qWarning().noquote() << QStringLiteral("AgoraFrameObserver: frame of uid %1 dropped (%2, %3x%4).")
                                        .arg(uid)
                                        .arg(QLatin1String(reason))
                                        .arg(frame.width)
                                        .arg(frame.height);
        return true;
    }
    QImage image;
    if (!VideoFrameHandOff::toArgb(planes, turnUpsideDown, &image)) {
        qCritical() << "convYuvToARGB data failed.";
        return true;
    }
    m_handOff.post(view, image);
    return true;
}
