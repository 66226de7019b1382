/*
 * Hands video frames from any thread to the GUI thread. A frame is stored under the mutex and a
 * queued repaint then updates the widget, whose paint event fetches whatever frame is newest by
 * that time.
 */
#include "platform/media/VideoOutput.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QPainter>

namespace QtAV {

VideoOutputWidget::VideoOutputWidget(VideoOutput *output, QWidget *parent)
    : QWidget(parent)
    , m_output(output)
{
    setObjectName(QStringLiteral("videoOutputWidget"));
    // Qt then skips erasing the background, so paintEvent must fill the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoOutputWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QImage frame = m_output ? m_output->currentFrame() : QImage();
    if (frame.isNull())
        return;
    // A 1280x720 frame in an 800x600 widget becomes 800x450 and is drawn from (0, 75), leaving
    // black bars above and below.
    const QSize size = frame.size().scaled(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, frame);
}

VideoOutput::VideoOutput(VideoRendererId id, QObject *parent)
    : QObject(parent)
    , m_id(id)
{
    if (id == VideoRendererId_Widget)
        m_widget = new VideoOutputWidget(this);
}

VideoOutput::~VideoOutput()
{
    // A widget nobody adopted is ours; one placed in a layout belongs to its parent.
    if (m_widget && !m_widget->parent())
        delete m_widget.data();
}

void VideoOutput::receive(const QImage &frame)
{
    {
        QMutexLocker lock(&m_mutex);
        m_frame = frame;
    }
    ++m_received;
    // Frames faster than painting coalesce into the one repaint already on its way.
    if (!m_repaintPosted.exchange(true))
        QMetaObject::invokeMethod(this, &VideoOutput::repaint, Qt::QueuedConnection);
}

QImage VideoOutput::currentFrame() const
{
    QMutexLocker lock(&m_mutex);
    return m_frame;
}

void VideoOutput::repaint()
{
    // Cleared before the signal, so a frame arriving while listeners run posts a new repaint
    // instead of going unnoticed.
    m_repaintPosted = false;
    if (m_widget)
        m_widget->update();
    emit frameShown();
}

} // namespace QtAV
