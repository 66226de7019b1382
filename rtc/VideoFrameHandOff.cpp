#include "rtc/VideoFrameHandOff.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QMutexLocker>
#include <QObject>
#include <QSet>

#include <libyuv.h>

#include <algorithm>

namespace {

QMutex s_holdersMutex;
QSet<IVideoViewHolder *> s_holders;

qint64 monotonicMs()
{
    static QElapsedTimer timer;
    static const bool started = (timer.start(), true);
    (void)started;
    return timer.elapsed();
}

void releaseBuffer(void *buffer)
{
    delete[] static_cast<uint8_t *>(buffer);
}

} // namespace

VideoFrameHandOff::VideoFrameHandOff()
    : m_clockMs(&monotonicMs)
{ }

const char *VideoFrameHandOff::rejectReason(const I420Planes &p)
{
    if (p.width <= 0 || p.height <= 0 || p.width > kMaxSide || p.height > kMaxSide)
        return "size out of range";
    if (p.y == nullptr || p.u == nullptr || p.v == nullptr)
        return "missing plane";
    const int chromaWidth = (p.width + 1) / 2;
    if (p.strideY < p.width || p.strideU < chromaWidth || p.strideV < chromaWidth)
        return "stride below plane width";
    return nullptr;
}

qint64 VideoFrameHandOff::contiguousLength(int width, int height)
{
    const qint64 chroma = qint64((width + 1) / 2) * ((height + 1) / 2);
    return qint64(width) * height + 2 * chroma;
}

VideoFrameHandOff::I420Planes VideoFrameHandOff::contiguousPlanes(const uint8_t *data, int width, int height)
{
    I420Planes p;
    const int chromaWidth = (width + 1) / 2;
    const qint64 chroma = qint64(chromaWidth) * ((height + 1) / 2);
    p.y = data;
    p.u = data + qint64(width) * height;
    p.v = p.u + chroma;
    p.strideY = width;
    p.strideU = chromaWidth;
    p.strideV = chromaWidth;
    p.width = width;
    p.height = height;
    return p;
}

bool VideoFrameHandOff::toArgb(const I420Planes &p, bool turn, QImage *out)
{
    auto *buffer = new uint8_t[size_t(p.width) * size_t(p.height) * 4];
    const int result
        = libyuv::I420ToARGB(p.y, p.strideY, p.u, p.strideU, p.v, p.strideV, buffer, p.width * 4, p.width, p.height);
    if (result != 0) {
        delete[] buffer;
        return false;
    }
    if (turn)
        turn180(reinterpret_cast<uint32_t *>(buffer), p.width, p.height);
    *out = QImage(buffer, p.width, p.height, p.width * 4, QImage::Format_ARGB32, &releaseBuffer, buffer);
    return true;
}

void VideoFrameHandOff::turn180(uint32_t *pixels, int width, int height)
{
    // The image read backwards is the image turned: swapping from both ends moves each pixel once.
    std::reverse(pixels, pixels + qint64(width) * height);
}

void VideoFrameHandOff::post(QObject *view, const QImage &image)
{
    std::shared_ptr<Mailbox> box;
    {
        QMutexLocker lock(&m_boxesMutex);
        auto &slot = m_boxes[view];
        if (!slot)
            slot = std::make_shared<Mailbox>();
        box = slot;
    }
    QMutexLocker lock(&box->mutex);
    box->image = image;
    if (box->inFlight)
        return;
    box->inFlight = true;
    // Queued with the view as context: Qt discards it if the view is destroyed first.
    QMetaObject::invokeMethod(
        view,
        [view, box] {
            QImage next;
            {
                QMutexLocker boxLock(&box->mutex);
                if (box->dropped)
                    return;
                next = box->image;
                box->image = QImage();
                box->inFlight = false;
            }
            QMetaObject::invokeMethod(view, "setVideoImage", Qt::DirectConnection, Q_ARG(QImage, next));
        },
        Qt::QueuedConnection);
}

void VideoFrameHandOff::drop(QObject *view)
{
    std::shared_ptr<Mailbox> box;
    {
        QMutexLocker lock(&m_boxesMutex);
        box = m_boxes.take(view);
    }
    if (!box)
        return;
    QMutexLocker lock(&box->mutex);
    box->dropped = true;
    box->image = QImage();
}

bool VideoFrameHandOff::mayWarn(qint64 key)
{
    QMutexLocker lock(&m_warnMutex);
    const qint64 now = m_clockMs();
    auto it = m_lastWarnMs.find(key);
    if (it != m_lastWarnMs.end() && now - it.value() < kWarnIntervalMs)
        return false;
    m_lastWarnMs.insert(key, now);
    return true;
}

void VideoFrameHandOff::addHolder(IVideoViewHolder *holder)
{
    QMutexLocker lock(&s_holdersMutex);
    s_holders.insert(holder);
}

void VideoFrameHandOff::removeHolder(IVideoViewHolder *holder)
{
    QMutexLocker lock(&s_holdersMutex);
    s_holders.remove(holder);
}

void VideoFrameHandOff::forgetViewEverywhere(QObject *view)
{
    QMutexLocker lock(&s_holdersMutex);
    for (IVideoViewHolder *holder : qAsConst(s_holders))
        holder->forgetView(view);
}
