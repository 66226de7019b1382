/*
 * Takes raw frames from the SDK, turns each into an ARGB image and posts it to the view registered
 * for its sender. A frame passes a view lookup, then size and buffer checks, then the conversion;
 * failing at any point drops that frame and leaves the view as it was. The map's mutex is held
 * from the lookup through to the post.
 */
#include "rtc/TencentFrameObserver.h"

#include "session/GlobalCurrentUser.h"

#include <QMutexLocker>
#include <QObject>
#include <QtDebug>

void TencentFrameObserver::onRenderVideoFrame(const char *userId, TRTCVideoStreamType streamType, TRTCVideoFrame *frame)
{
    (void)streamType;
    // Taken before the lookup because viewLocked and localViewLocked are called with the mutex
    // already held; it is released on every return.
    QMutexLocker lock(&m_views.mutex());
    const QString id = userId != nullptr ? QString::fromUtf8(userId) : QString();
    int uid = 0;
    QObject *view = nullptr;
    if (!id.isEmpty()) {
        uid = id.toInt();
        view = m_views.viewLocked(uid);
    } else {
        uid = GlobalCurrentUser::uid().toInt();
        view = m_views.localViewLocked(uid);
    }
    // Frames without a registered view are dropped silently and before any conversion work.
    if (view == nullptr || frame == nullptr || frame->length == 0)
        return;

    // Widened to signed 64 bits, so the range checks come before any narrowing to int.
    const qint64 width = frame->width;
    const qint64 height = frame->height;
    const bool sizeOk
        = width > 0 && height > 0 && width <= VideoFrameHandOff::kMaxSide && height <= VideoFrameHandOff::kMaxSide;
    const char *reason = nullptr;
    if (!sizeOk)
        reason = "size out of range";
    else if (frame->data == nullptr)
        reason = "missing plane";
    else if (qint64(frame->length) < VideoFrameHandOff::contiguousLength(int(width), int(height)))
        reason = "buffer shorter than the frame";
    if (reason != nullptr) {
        // The warning is limited per uid by mayWarn, but the frame is dropped whether or not it is
        // logged.
        if (m_views.handOff().mayWarn(uid))
            qWarning().noquote() << QStringLiteral(
                "TencentFrameObserver: frame of uid %1 dropped (%2, %3x%4, %5 bytes).")
                                        .arg(uid)
                                        .arg(QLatin1String(reason))
                                        .arg(width)
                                        .arg(height)
                                        .arg(frame->length);
        return;
    }
    const auto planes
        = VideoFrameHandOff::contiguousPlanes(reinterpret_cast<const uint8_t *>(frame->data), int(width), int(height));
    QImage image;
    if (!VideoFrameHandOff::toArgb(planes, false, &image, m_views.handOff().shownSize(view))) {
        qCritical() << "TencentFrameObserver::convYuvToARGB is failed!";
        return;
    }
    m_views.handOff().post(view, image);
}
