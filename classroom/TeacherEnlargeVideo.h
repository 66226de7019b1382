// The teacher's enlarged video over the board (a placeholder holding the view until enlargement is built).
#pragma once

#include <QWidget>

class WidgetVideo;

class TeacherEnlargeVideo : public QWidget
{
    Q_OBJECT
public:
    explicit TeacherEnlargeVideo(QWidget *parent = nullptr);

    void setVideoVisible(bool visible);
    // Registers the member's video with this view; true when the engine took it.
    bool setVideoUid(const QString &uid);
    // Takes the view out of the engine again.
    void releaseVideo();
    WidgetVideo *videoView() const { return m_view; }
    // The member registered with the view, empty when none is.
    QString videoUid() const { return m_uid; }

signals:
    void signal_OriginTchWidget();

private:
    WidgetVideo *m_view = nullptr;
    QString m_uid;
};
