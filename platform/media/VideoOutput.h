// Where a player's pictures go. The "Widget" renderer paints the latest frame in a widget of its own;
// other renderer ids keep frames without a widget (headless use).
#pragma once

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <atomic>

namespace QtAV {

using VideoRendererId = int;
constexpr VideoRendererId VideoRendererId_Widget = 1;

class VideoOutput;

// Paints the output's latest frame, scaled into its rectangle with its aspect kept.
class VideoOutputWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VideoOutputWidget(VideoOutput *output, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    VideoOutput *m_output;
};

class VideoOutput : public QObject
{
    Q_OBJECT
public:
    explicit VideoOutput(VideoRendererId id = VideoRendererId_Widget, QObject *parent = nullptr);
    ~VideoOutput() override;

    VideoRendererId id() const { return m_id; }
    // Null for a renderer without a widget, and after the widget was destroyed by its new parent.
    QWidget *widget() const { return m_widget; }

    // Any thread: keeps only the newest frame and posts at most one repaint until it is painted.
    void receive(const QImage &frame);
    QImage currentFrame() const;
    int framesReceived() const { return m_received.load(); }

signals:
    // GUI thread, once per posted repaint.
    void frameShown();

private:
    void repaint();

    VideoRendererId m_id;
    QPointer<QWidget> m_widget;
    mutable QMutex m_mutex;
    QImage m_frame;
    std::atomic<bool> m_repaintPosted {false};
    std::atomic<int> m_received {0};
};

} // namespace QtAV
