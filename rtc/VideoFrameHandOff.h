// Shared by the frame observers: checks and converts I420 frames, turns them, and hands at most one
// image per view to the GUI thread; also lets a view that goes away leave every observer's map.
#pragma once

#include "platform/rtc/I420Frame.h"

#include <QHash>
#include <QImage>
#include <QMetaMethod>
#include <QMutex>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <memory>

class QObject;

// Implemented by every frame observer so that a view can leave all of them when it is deleted.
class IVideoViewHolder
{
public:
    virtual ~IVideoViewHolder() = default;
    virtual void forgetView(QObject *view) = 0;
};

class VideoFrameHandOff
{
public:
    static constexpr int kMaxSide = 4096;
    static constexpr qint64 kWarnIntervalMs = 10000;

    using I420Planes = I420FrameView;

    VideoFrameHandOff() = default;

    // Why the frame cannot be read safely, or null when it can.
    static const char *rejectReason(const I420Planes &planes);
    // Bytes a contiguous I420 buffer of this size needs (chroma sizes rounded up).
    static qint64 contiguousLength(int width, int height);
    static I420Planes contiguousPlanes(const uint8_t *data, int width, int height);
    // Converts into a buffer of its own; it goes back to a pool of frame buffers when the last copy of the
    // image goes, and no other image gets it before. With a valid shown size (device pixels) a side longer
    // than the view's is scaled down to it first; a frame is never scaled up. False when libyuv refuses.
    static bool toArgb(const I420Planes &planes, bool turn180, QImage *out, const QSize &shownSize = QSize());
    // Bytes of free frame buffers kept for reuse.
    static size_t pooledBytes();
    // Turns a packed 32-bit image by 180 degrees in place; every pixel moves once.
    static void turn180(uint32_t *pixels, int width, int height);

    // Posts the image towards the view's "setVideoImage"; a newer image replaces one not yet taken.
    void post(QObject *view, const QImage &image);
    // Drops the pending image of a view that leaves; nothing more reaches it from here.
    void drop(QObject *view);
    // The view's size in device pixels when it was registered or took its last image; invalid before
    // either and for views that are not widgets.
    QSize shownSize(QObject *view);
    // Reads a widget view's size now when called on its thread (a registration from the GUI thread), so
    // that its first frame is converted at that size too; does nothing elsewhere.
    void noteShownSize(QObject *view);

    // At most one true per key in every warning interval.
    bool mayWarn(qint64 key);

    static void addHolder(IVideoViewHolder *holder);
    static void removeHolder(IVideoViewHolder *holder);
    // Called by a view's destructor: it leaves every observer's map under that observer's mutex.
    static void forgetViewEverywhere(QObject *view);

private:
    struct Mailbox
    {
        QMutex mutex;
        QImage image;
        bool inFlight = false;
        bool dropped = false;
        QSize shownSize;
        // The view's "setVideoImage(QImage)", found when the mailbox is made; invalid without one.
        QMetaMethod slot;
    };

    std::shared_ptr<Mailbox> mailboxFor(QObject *view);

    QMutex m_boxesMutex;
    QHash<QObject *, std::shared_ptr<Mailbox>> m_boxes;
    QMutex m_warnMutex;
    QHash<qint64, qint64> m_lastWarnMs;
};
