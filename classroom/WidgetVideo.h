// The picture area of one member's video: paints the last image an engine observer posted, or a
// raw frame it converts itself, or a flat colour while muted.
#pragma once

#include <QImage>
#include <QWidget>

namespace agora {
namespace media {
class IVideoFrame;
}
} // namespace agora

// An outside renderer a view may forward its size to; nothing in the program installs one.
class IVideoRendererHook
{
public:
    virtual ~IVideoRendererHook() = default;
    virtual void sizeChanged(int width, int height) = 0;
    virtual void viewDestroyed() = 0;
};

class WidgetVideo : public QWidget
{
    Q_OBJECT
public:
    // How a raw frame is flipped before it is drawn.
    struct Orientation
    {
        bool flipLeftRight = false;
        bool flipTopBottom = false;
    };

    explicit WidgetVideo(QWidget *parent = nullptr);
    ~WidgetVideo() override;

    void setVideoMuted(bool muted);
    void setCropToFit(bool crop) { m_cropToFit = crop; }
    bool isCropToFit() const { return m_cropToFit; }
    void setUid(const QString &text) { m_uid = text; }
    void setRendererHook(IVideoRendererHook *hook) { m_hook = hook; }

    bool isVideoMuted() const { return m_muted; }
    QImage image() const { return m_image; }
    const agora::media::IVideoFrame *heldFrame() const { return m_frame; }

    // The part of a w x h raw frame that is drawn into a view of the given size.
    static QRect rawSourceRect(const QSize &frame, const QSize &view, bool cropToFit);
    static Orientation rawOrientation(int rotation, bool mirrored);

public slots:
    void setVideoImage(QImage image);
    void slot_deliverFrame(agora::media::IVideoFrame *videoFrame, int rotation, bool mirrored);
    void slot_video_render_delete();
    void ViewSizeChanged(int width, int height);
    void WidgetDestroyed();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void paintRawFrame(QPainter &painter);

    agora::media::IVideoFrame *m_frame = nullptr;
    QImage m_image;
    bool m_firstFrame = true;
    int m_rotation = 0;
    bool m_mirrored = true;
    bool m_cropToFit = true;
    bool m_muted = false;
    QString m_uid;
    IVideoRendererHook *m_hook = nullptr;
};
