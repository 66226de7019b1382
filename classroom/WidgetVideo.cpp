/*
 * Shows one video picture, either a ready QImage or a raw engine frame converted at paint time.
 * setVideoImage and slot_deliverFrame each drop the other's source, so the latest delivery wins,
 * and paintEvent draws the muted fill ahead of both. A raw frame is cropped, flipped and stretched
 * to the widget on each paint. Size changes and the end of the view are reported to m_hook while
 * one is set.
 */
#include "classroom/WidgetVideo.h"

#include "platform/rtc/agora/IAgoraMediaEngine.h"
#include "rtc/VideoFrameHandOff.h"

#include <QPainter>
#include <QResizeEvent>
#include <QtDebug>

#include <memory>

namespace {

QString address(const void *p)
{
    return QString::number(quintptr(p), 16);
}

} // namespace

WidgetVideo::WidgetVideo(QWidget *parent)
    : QWidget(parent)
{
    qInfo().noquote() << QStringLiteral("myvideo:WidgetVideo ctr:%1").arg(address(this));
    setStyleSheet(QStringLiteral("background-color: rgb(0, 255, 0);"));
}

WidgetVideo::~WidgetVideo()
{
    // Owners unregister first; this only makes sure a forgotten registration cannot reach a freed view.
    VideoFrameHandOff::forgetViewEverywhere(this);
    qInfo().noquote() << QStringLiteral("myvideo:WidgetVideo dectr:%1").arg(address(this));
    qInfo().noquote() << QStringLiteral("myvideo:cleanup:%1").arg(address(this));
    qInfo().noquote() << QStringLiteral("myvideo:cleanup:%1 emit widgetInvalidated").arg(address(this));
}

void WidgetVideo::setVideoMuted(bool muted)
{
    m_muted = muted;
    // repaint() draws at once rather than queueing like update(), so a visible view changes before
    // this call returns.
    repaint();
}

void WidgetVideo::setVideoImage(QImage image)
{
    m_image = image;
    m_frame = nullptr;
    update();
}

void WidgetVideo::slot_deliverFrame(agora::media::IVideoFrame *videoFrame, int rotation, bool mirrored)
{
    // Only the pointer is kept and it is read later, in paintEvent. The frame must therefore stay
    // alive until another delivery replaces it or slot_video_render_delete clears it.
    m_frame = videoFrame;
    m_rotation = rotation;
    m_mirrored = mirrored;
    m_image = QImage();
    update();
}

void WidgetVideo::slot_video_render_delete()
{
    // Both pointers refer to objects owned elsewhere; clearing them stops later paints and resizes
    // from using them.
    m_frame = nullptr;
    m_hook = nullptr;
}

void WidgetVideo::ViewSizeChanged(int width, int height)
{
    if (m_hook != nullptr)
        m_hook->sizeChanged(width, height);
}

void WidgetVideo::WidgetDestroyed()
{
    qInfo().noquote() << QStringLiteral("myvideo:handleWidgetInvalidated this:%1").arg(address(this));
    if (m_hook != nullptr)
        m_hook->viewDestroyed();
}

void WidgetVideo::resizeEvent(QResizeEvent *event)
{
    if (m_hook != nullptr)
        m_hook->sizeChanged(width(), height());
    QWidget::resizeEvent(event);
}

QRect WidgetVideo::rawSourceRect(const QSize &frame, const QSize &view, bool cropToFit)
{
    const int w = frame.width();
    const int h = frame.height();
    // Cuts the longer side evenly so the frame gets the view's proportions. A 1280x720 frame in a
    // 400x400 view keeps 720 columns from x 280; a 640x480 frame in a 400x200 view keeps 320 rows
    // from y 80. A side is cut only when the frame exceeds the view on it, and a zero height skips
    // the division.
    if (cropToFit && view.height() > 0 && h > 0) {
        const float viewAspect = float(view.width()) / float(view.height());
        const float frameAspect = float(w) / float(h);
        if (frameAspect > viewAspect && w > view.width()) {
            const int croppedWidth = int(float(h) * viewAspect);
            return QRect((w - croppedWidth) / 2, 0, croppedWidth, h);
        }
        if (frameAspect < viewAspect && h > view.height() && viewAspect > 0.0f) {
            const int croppedHeight = int(float(w) / viewAspect);
            return QRect(0, (h - croppedHeight) / 2, w, croppedHeight);
        }
    }
    return QRect(0, 0, w, h);
}

WidgetVideo::Orientation WidgetVideo::rawOrientation(int rotation, bool mirrored)
{
    // A half turn flips both ways; mirroring then undoes the left-right part.
    Orientation o;
    // A frame at 180 that is also mirrored ends with only the top-bottom flip.
    if (rotation == 180) {
        o.flipLeftRight = true;
        o.flipTopBottom = true;
    }
    if (mirrored)
        o.flipLeftRight = !o.flipLeftRight;
    return o;
}

void WidgetVideo::paintEvent(QPaintEvent *event)
{
    (void)event;
    QPainter painter(this);
    const QRect target(0, 0, width(), height());
    // Muting hides the picture without discarding it, so unmuting shows the last source again.
    if (m_muted) {
        painter.fillRect(target, QColor(70, 68, 68));
        return;
    }
    if (!m_image.isNull()) {
        painter.drawImage(target, m_image);
        return;
    }
    if (m_frame != nullptr)
        paintRawFrame(painter);
}

void WidgetVideo::paintRawFrame(QPainter &painter)
{
    const int w = m_frame->width();
    const int h = m_frame->height();
    // Logged once per view, and only for a frame with a real size, so an empty first frame does
    // not use up the message.
    if (m_firstFrame && w > 0 && h > 0) {
        m_firstFrame = false;
        qInfo().noquote() << QStringLiteral("myvideo:%1 The first frame image 's width:%2, height:%3 id:%4")
                                 .arg(address(this))
                                 .arg(w)
                                 .arg(h)
                                 .arg(m_uid);
        qInfo().noquote() << QStringLiteral("Widget window's width:%1, height:%2").arg(width()).arg(height());
        qInfo().noquote() << QStringLiteral("Frame data uid:%1 rotation:%2, bFlipHorizontal:%3 bFlipHorizontal:%4")
                                 .arg(m_uid)
                                 .arg(m_rotation)
                                 .arg(m_mirrored)
                                 .arg(m_mirrored);
    }
    if (w <= 0 || h <= 0 || w > VideoFrameHandOff::kMaxSide || h > VideoFrameHandOff::kMaxSide)
        return;
    // Four bytes per pixel, multiplied as size_t so the product is not computed in int. The side
    // limits above bound the allocation.
    std::unique_ptr<uchar[]> buffer(new uchar[size_t(w) * size_t(h) * 4]);
    if (m_frame->convertFrame(agora::media::IVideoFrame::VIDEO_TYPE_ARGB, 0, buffer.get()) != 0)
        return;
    // This QImage only wraps the buffer, which must outlive it; copy() then makes a separate image
    // of the cropped part. Cropping comes before flipping because the source rectangle is in the
    // frame's own coordinates.
    const QImage whole(buffer.get(), w, h, w * 4, QImage::Format_ARGB32);
    const QRect source = rawSourceRect(QSize(w, h), size(), m_cropToFit);
    const Orientation o = rawOrientation(m_rotation, m_mirrored);
    const QImage shown = whole.copy(source).mirrored(o.flipLeftRight, o.flipTopBottom);
    painter.drawImage(QRect(0, 0, width(), height()), shown);
}
