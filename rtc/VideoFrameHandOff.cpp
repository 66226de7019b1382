#include "rtc/VideoFrameHandOff.h"

#include "core/Clock.h"

#include <QList>
#include <QMetaMethod>
#include <QMetaObject>
#include <QMutexLocker>
#include <QObject>
#include <QSet>
#include <QSizeF>
#include <QThread>
#include <QWidget>

#include <libyuv.h>

#include <algorithm>

namespace {

QMutex s_holdersMutex;
QSet<IVideoViewHolder *> s_holders;

// Frame buffers come back here when the last image on them goes, so that a stream at a steady size
// reuses a few buffers instead of taking fresh pages from the system for every frame (faulting in
// a 1280x720 frame's pages cost many times its conversion). A free buffer that no stream took again
// within the next kMaxIdleTakes takes belongs to a stream that changed its size or stopped, and is
// freed. Never destroyed: an image may go after static destruction has begun.
class BufferPool
{
public:
    // Free buffers kept at most; beyond it a returned buffer is freed.
    static constexpr size_t kMaxKeptBytes = size_t(24) * 1024 * 1024;
    // A stream's buffer comes back for its next frame after about two takes (scratch and frame) per
    // other stream: room for many more streams than a class shows.
    static constexpr quint64 kMaxIdleTakes = 256;

    struct Buffer
    {
        size_t bytes;
        std::unique_ptr<uint8_t[]> data;
        quint64 freedAtTake = 0;
    };

    static BufferPool &instance()
    {
        static auto *pool = new BufferPool;
        return *pool;
    }

    Buffer *take(size_t bytes)
    {
        {
            QMutexLocker lock(&m_mutex);
            ++m_takes;
            // Oldest first: the list is in the order buffers came back.
            while (!m_free.isEmpty() && m_takes - m_free.first()->freedAtTake > kMaxIdleTakes) {
                m_keptBytes -= m_free.first()->bytes;
                delete m_free.takeFirst();
            }
            for (int i = m_free.size() - 1; i >= 0; --i) {
                if (m_free.at(i)->bytes == bytes) {
                    Buffer *buffer = m_free.takeAt(i);
                    m_keptBytes -= bytes;
                    return buffer;
                }
            }
        }
        return new Buffer {bytes, std::unique_ptr<uint8_t[]>(new uint8_t[bytes])};
    }

    void give(Buffer *buffer)
    {
        QMutexLocker lock(&m_mutex);
        // The oldest free buffers go first, so a stream that changed its size does not keep the old ones.
        while (!m_free.isEmpty() && m_keptBytes + buffer->bytes > kMaxKeptBytes) {
            m_keptBytes -= m_free.first()->bytes;
            delete m_free.takeFirst();
        }
        if (buffer->bytes > kMaxKeptBytes) {
            delete buffer;
            return;
        }
        buffer->freedAtTake = m_takes;
        m_free.append(buffer);
        m_keptBytes += buffer->bytes;
    }

    size_t keptBytes()
    {
        QMutexLocker lock(&m_mutex);
        return m_keptBytes;
    }

private:
    QMutex m_mutex;
    QList<BufferPool::Buffer *> m_free;
    size_t m_keptBytes = 0;
    quint64 m_takes = 0;
};

void releaseBuffer(void *buffer)
{
    BufferPool::instance().give(static_cast<BufferPool::Buffer *>(buffer));
}

// A widget's size in device pixels, read on its thread; invalid for other views.
QSize shownSizeOf(const QObject *view)
{
    if (!view->isWidgetType())
        return QSize();
    const auto *widget = static_cast<const QWidget *>(view);
    return (QSizeF(widget->size()) * widget->devicePixelRatioF()).toSize();
}

QSize convertedSize(const QSize &frame, const QSize &shownSize)
{
    if (shownSize.width() <= 0 || shownSize.height() <= 0)
        return frame;
    // The view stretches the image over its whole area, so each side only needs as many pixels as it shows.
    return frame.boundedTo(shownSize);
}

} // namespace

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

size_t VideoFrameHandOff::pooledBytes()
{
    return BufferPool::instance().keptBytes();
}

bool VideoFrameHandOff::toArgb(const I420Planes &frame, bool turn, QImage *out, const QSize &shownSize)
{
    const QSize size = convertedSize(QSize(frame.width, frame.height), shownSize);
    I420Planes p = frame;
    BufferPool::Buffer *scaled = nullptr;
    if (size.width() != frame.width || size.height() != frame.height) {
        // Scaled while still in I420, a third of the bytes of the converted picture; the scratch buffer
        // comes from the pool, so a steady stream reuses one.
        scaled = BufferPool::instance().take(size_t(contiguousLength(size.width(), size.height())));
        p = contiguousPlanes(scaled->data.get(), size.width(), size.height());
        uint8_t *y = scaled->data.get();
        uint8_t *u = y + (p.u - p.y);
        uint8_t *v = y + (p.v - p.y);
        if (libyuv::I420Scale(frame.y, frame.strideY, frame.u, frame.strideU, frame.v, frame.strideV, frame.width,
                frame.height, y, p.strideY, u, p.strideU, v, p.strideV, p.width, p.height, libyuv::kFilterBox)
            != 0) {
            releaseBuffer(scaled);
            return false;
        }
    }
    BufferPool::Buffer *buffer = BufferPool::instance().take(size_t(p.width) * size_t(p.height) * 4);
    uint8_t *pixels = buffer->data.get();
    const int result
        = libyuv::I420ToARGB(p.y, p.strideY, p.u, p.strideU, p.v, p.strideV, pixels, p.width * 4, p.width, p.height);
    if (scaled != nullptr)
        releaseBuffer(scaled);
    if (result != 0) {
        releaseBuffer(buffer);
        return false;
    }
    if (turn)
        turn180(reinterpret_cast<uint32_t *>(pixels), p.width, p.height);
    *out = QImage(pixels, p.width, p.height, p.width * 4, QImage::Format_ARGB32, &releaseBuffer, buffer);
    return true;
}

void VideoFrameHandOff::turn180(uint32_t *pixels, int width, int height)
{
    // The image read backwards is the image turned: swapping from both ends moves each pixel once.
    std::reverse(pixels, pixels + qint64(width) * height);
}

std::shared_ptr<VideoFrameHandOff::Mailbox> VideoFrameHandOff::mailboxFor(QObject *view)
{
    QMutexLocker lock(&m_boxesMutex);
    auto &slot = m_boxes[view];
    if (!slot) {
        slot = std::make_shared<Mailbox>();
        // Looked up once per view: a call by name would parse the signature every frame.
        const QMetaObject *type = view->metaObject();
        slot->slot = type->method(type->indexOfMethod("setVideoImage(QImage)"));
    }
    return slot;
}

void VideoFrameHandOff::noteShownSize(QObject *view)
{
    if (view == nullptr || !view->isWidgetType() || view->thread() != QThread::currentThread())
        return;
    const QSize shown = shownSizeOf(view);
    const std::shared_ptr<Mailbox> box = mailboxFor(view);
    QMutexLocker lock(&box->mutex);
    box->shownSize = shown;
}

void VideoFrameHandOff::post(QObject *view, const QImage &image)
{
    const std::shared_ptr<Mailbox> box = mailboxFor(view);
    QMutexLocker lock(&box->mutex);
    box->image = image;
    if (box->inFlight)
        return;
    box->inFlight = true;
    // Queued with the view as context: Qt discards it if the view is destroyed first.
    QMetaObject::invokeMethod(
        view,
        [view, box] {
            // Read on the view's thread; the frames after this one are converted at this size.
            const QSize shown = shownSizeOf(view);
            QImage next;
            {
                QMutexLocker boxLock(&box->mutex);
                if (box->dropped)
                    return;
                next = box->image;
                box->image = QImage();
                box->inFlight = false;
                box->shownSize = shown;
            }
            if (box->slot.isValid())
                box->slot.invoke(view, Qt::DirectConnection, Q_ARG(QImage, next));
            else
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

QSize VideoFrameHandOff::shownSize(QObject *view)
{
    std::shared_ptr<Mailbox> box;
    {
        QMutexLocker lock(&m_boxesMutex);
        box = m_boxes.value(view);
    }
    if (!box)
        return QSize();
    QMutexLocker lock(&box->mutex);
    return box->shownSize;
}

bool VideoFrameHandOff::mayWarn(qint64 key)
{
    QMutexLocker lock(&m_warnMutex);
    const qint64 now = Clock::program().monotonicMs();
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
