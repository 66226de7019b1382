// The teacher's video enlarged to a 650 x 488 panel over the class window's content. It binds its render
// surface to one member's video, can be dragged about, and, for a teacher, offers a zoom-out button that
// asks the class window to return to the normal layout.
#pragma once

#include <QPoint>
#include <QWidget>

#include <memory>

class WidgetVideo;

namespace Ui {
class TeacherEnlargeVideo;
}

class TeacherEnlargeVideo : public QWidget
{
    Q_OBJECT
public:
    // The zoom-out button is the teacher's; a student's panel follows the teacher.
    explicit TeacherEnlargeVideo(bool zoomOutButton, QWidget *parent = nullptr);
    ~TeacherEnlargeVideo() override;

    // Binds the render surface to the member's video (own id: the local camera). True when the engine
    // took the binding; the uid is kept either way so that releaseVideo can undo it.
    bool setVideoUid(const QString &uid);
    // Unbinds the kept member's video and forgets the uid; nothing when none is kept.
    void releaseVideo();
    // Shows the panel with a live surface, or hides it with the surface painting its muted fill.
    void setVideoVisible(bool visible);
    WidgetVideo *videoView() const;
    QString videoUid() const { return m_videoUid; }

signals:
    void signal_OriginTchWidget();

private slots:
    void on_btnVideoZoomOut_clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int bindView(const QString &uid, QWidget *view) const;

    std::unique_ptr<Ui::TeacherEnlargeVideo> ui;
    bool m_dragging = false;
    QPoint m_pressOffset;
    QString m_videoUid;
};
