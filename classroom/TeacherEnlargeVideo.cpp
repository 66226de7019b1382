#include "classroom/TeacherEnlargeVideo.h"

#include "classroom/WidgetVideo.h"
#include "rtc/SDKProxy.h"
#include "session/GlobalCurrentUser.h"
#include "ui_TeacherEnlargeVideo.h"

#include <QApplication>
#include <QMouseEvent>

TeacherEnlargeVideo::TeacherEnlargeVideo(bool zoomOutButton, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TeacherEnlargeVideo>())
{
    ui->setupUi(this);
    // With a parent this stays a child panel; the hint only drops a frame should it ever be shown alone.
    setWindowFlags(Qt::FramelessWindowHint);
    if (!zoomOutButton)
        ui->btnVideoZoomOut->hide();
}

TeacherEnlargeVideo::~TeacherEnlargeVideo() = default;

WidgetVideo *TeacherEnlargeVideo::videoView() const
{
    return ui->widgetTchVideo;
}

int TeacherEnlargeVideo::bindView(const QString &uid, QWidget *view) const
{
    // Only the own id, exactly as spelled, is the local camera; "007" or another case is someone else.
    const int number = int(uid.toUInt());
    return uid == GlobalCurrentUser::uid() ? SDKProxy::instance()->setupLocalVideo(number, view)
                                           : SDKProxy::instance()->setupRemoteVideo(number, view);
}

bool TeacherEnlargeVideo::setVideoUid(const QString &uid)
{
    m_videoUid = uid;
    return bindView(uid, ui->widgetTchVideo) == 0;
}

void TeacherEnlargeVideo::releaseVideo()
{
    if (m_videoUid.isEmpty())
        return;
    bindView(m_videoUid, nullptr);
    m_videoUid.clear();
}

void TeacherEnlargeVideo::setVideoVisible(bool visible)
{
    ui->widgetTchVideo->setVideoMuted(!visible);
    setVisible(visible);
}

void TeacherEnlargeVideo::on_btnVideoZoomOut_clicked()
{
    emit signal_OriginTchWidget();
}

void TeacherEnlargeVideo::mousePressEvent(QMouseEvent *event)
{
    m_dragging = true;
    m_pressOffset = event->globalPos() - pos();
    QWidget::mousePressEvent(event);
}

void TeacherEnlargeVideo::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && event->buttons() != Qt::NoButton) {
        const QPoint target = event->globalPos() - m_pressOffset;
        // The threshold looks at the target position itself, not at the distance moved.
        if (target.manhattanLength() > QApplication::startDragDistance()) {
            move(target);
            m_pressOffset = event->globalPos() - pos();
        }
    }
    QWidget::mouseMoveEvent(event);
}

void TeacherEnlargeVideo::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}
