/*
 * Holds the newest camera frame and paints it centred over the whole widget. A new frame replaces
 * the old one and requests a repaint; after clear, the next frame counts as the first again.
 */
#include "device/DeviceTestVideoView.h"

#include "rtc/VideoFrameHandOff.h"

#include <QPainter>

DeviceTestVideoView::DeviceTestVideoView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

DeviceTestVideoView::~DeviceTestVideoView()
{
    // Frames still on their way must not reach a deleted view.
    VideoFrameHandOff::forgetViewEverywhere(this);
}

void DeviceTestVideoView::clear()
{
    m_image = QImage();
    update();
}

void DeviceTestVideoView::setVideoImage(QImage image)
{
    const bool first = m_image.isNull() && !image.isNull();
    m_image = std::move(image);
    update();
    if (first)
        emit signal_firstFrame();
}

void DeviceTestVideoView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Cropped to fill the view, keeping the picture's proportions.
    const QSize scaled = m_image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    // A 640x480 frame in a 400x400 view scales to 533x400 and starts at x = -66, so both sides are
    // cut off equally.
    const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    painter.drawImage(target, m_image);
}
