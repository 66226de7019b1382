/*
 * Takes camera and decoded frames from the vendor's callbacks, finds the view registered for the
 * uid, converts the checked planes to an image and posts it to that view. Both callbacks hold the
 * view map's mutex from the lookup until the image is posted.
 */
#include "rtc/AgoraFrameObserver.h"

#include "session/GlobalCurrentUser.h"

#include <QMutexLocker>
#include <QtDebug>

namespace {

// Warning keys: the uid, with a separate range for missing views so both kinds are throttled apart.
constexpr qint64 kNoViewKeyBase = qint64(1) << 33;

// Copies pointers and sizes but no pixels, so the planes are usable only as long as the frame's
// own buffers.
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

bool AgoraFrameObserver::onCaptureVideoFrame(VideoFrame &videoFrame)
{
    QMutexLocker lock(&m_views.mutex());
    const unsigned int localId = GlobalCurrentUser::uid().toUInt();
    QObject *view = m_views.localViewLocked(localId);
    if (view == nullptr) {
        // For uid 5 the key is 8589934597, above every 32-bit uid, so it cannot meet the key 5
        // that showFrame uses.
        if (m_views.handOff().mayWarn(kNoViewKeyBase + localId))
            qCritical() << "AgoraFrameObserver::onCaptureVideoFrame: local view is null.";
        return false;
    }
    return showFrame(localId, view, videoFrame, false);
}

bool AgoraFrameObserver::onRenderVideoFrame(unsigned int uid, VideoFrame &videoFrame)
{
    QMutexLocker lock(&m_views.mutex());
    QObject *view = m_views.viewLocked(uid);
    if (view == nullptr) {
        if (m_views.handOff().mayWarn(kNoViewKeyBase + uid))
            qCritical() << "AgoraFrameObserver::onCaptureVideoFrame: local view is null.";
        return false;
    }
    // Only a rotation of exactly 180 turns the picture.
    return showFrame(uid, view, videoFrame, videoFrame.rotation == 180);
}

// The caller must hold the view map's mutex. A dropped frame still returns true; false is left to
// the callbacks' missing-view case.
bool AgoraFrameObserver::showFrame(unsigned int uid, QObject *view, const VideoFrame &frame, bool turnUpsideDown)
{
    const VideoFrameHandOff::I420Planes planes = planesOf(frame);
    // Must come before toArgb, which reads through these pointers and strides.
    if (const char *reason = VideoFrameHandOff::rejectReason(planes)) {
        if (m_views.handOff().mayWarn(uid))
            qWarning().noquote() << QStringLiteral("AgoraFrameObserver: frame of uid %1 dropped (%2, %3x%4).")
                                        .arg(uid)
                                        .arg(QLatin1String(reason))
                                        .arg(frame.width)
                                        .arg(frame.height);
        return true;
    }
    QImage image;
    if (!VideoFrameHandOff::toArgb(planes, turnUpsideDown, &image, m_views.handOff().shownSize(view))) {
        qCritical() << "convYuvToARGB data failed.";
        return true;
    }
    m_views.handOff().post(view, image);
    return true;
}
