#include "classroom/ClassTeacherVideoEnlarge.h"

#include "classroom/ClassWidget.h"
#include "classroom/TeacherEnlargeVideo.h"
#include "classroom/WidgetClassRoom.h"
#include "classroom/WidgetLargeVideoGuide.h"
#include "classroom/WidgetVideo.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "core/ConfigFile.h"
#include "core/EventRecord.h"
#include "core/Translatelanguage.h"
#include "session/UserListRoster.h"

ClassTeacherVideoEnlarge::ClassTeacherVideoEnlarge(ClassWidget &window)
    : m_w(window)
{ }

void ClassTeacherVideoEnlarge::showGuideOnce()
{
    // Shown once per user settings store: the marker is written as the guide first shows.
    using namespace ConfigKeys;
    if (!ConfigFile::getValue(kTeacherFirstEnlargeVideo, QVariant(), kGroupTeacherEnlargeVideo).toString().isEmpty())
        return;
    if (!m_guide)
        m_guide = new WidgetLargeVideoGuide(&m_w);
    m_guide->setFixedSize(m_w.size());
    m_guide->resizeGuide(m_w.width(), m_w.height());
    m_guide->move(0, 0);
    m_guide->show();
    m_guide->raise();
    moveGuide(m_guide);
    ConfigFile::setValue(kTeacherFirstEnlargeVideo, 0, kGroupTeacherEnlargeVideo);
}

void ClassTeacherVideoEnlarge::moveGuide(WidgetLargeVideoGuide *guide)
{
    if (guide == nullptr) {
        qInfo() << "enlargeVideo: widget is null.";
        return;
    }
    WidgetVideoItem *teacher = m_w.getVideoItemList() != nullptr ? m_w.getVideoItemList()->getTeacherItem() : nullptr;
    if (teacher == nullptr)
        return;
    const QPoint tile = teacher->mapToGlobal(QPoint(0, 0));
    const QPoint window = m_w.mapToGlobal(QPoint(0, 0));
    guide->moveGuide(tile.x(), tile.y(), window.x(), window.y());
}

void ClassTeacherVideoEnlarge::enlarge(WidgetVideoItem *item)
{
    if (item == nullptr || !item->isJoined() || m_w.enlargedTeacherVideo() == nullptr || m_w.userList() == nullptr) {
        qCritical() << "enlargevideo: widget is NULL, or is not joined channel, or userList is null.";
        return;
    }
    if (m_w.state().teacherVideoEnlarged) {
        qCritical() << "enlargevideo: bIsEnlargedVideo is true.";
        return;
    }
    const QString teacherUid = m_w.userList()->getTeacher().uid;
    EventRecord(341, QStringLiteral("zoom_in_teacher"))
        .text(QStringLiteral("room"), m_w.state().classId)
        .number(QStringLiteral("teacher_id"), teacherUid.toLongLong())
        .number(QStringLiteral("zoom"), 1)
        .write();
    qInfo() << "enlargevideo:inSharingDesktop:" << m_w.state().sharingDesktop;
    item->detachVideoView();
    const bool bound = m_w.enlargedTeacherVideo()->setVideoUid(teacherUid);
    if (m_w.host() != nullptr)
        m_w.host()->setUserVideoWidget(teacherUid, m_w.enlargedTeacherVideo()->videoView());
    if (!bound) {
        qCritical() << "switch video widget failured.";
        // The video goes back to its tile rather than showing nowhere.
        item->attachVideoView();
        if (m_w.host() != nullptr)
            m_w.host()->setUserVideoWidget(teacherUid, item->getVideoWidget());
        return;
    }
    item->setAlertMsg(Translatelanguage::instance()->translate(QStringLiteral("teacherVideoEnlarge"), 0));
    item->muteVideo(true);
    item->modifyTchVideoBtnStyle();
    item->setToolVisible(false);
    item->setShowEnlargeBtn(false);
    m_w.enlargedTeacherVideo()->setVideoVisible(true);
    m_w.state().teacherVideoEnlarged = true;
    placeEnlarged();
}

void ClassTeacherVideoEnlarge::placeEnlarged()
{
    if (m_w.enlargedTeacherVideo() == nullptr) {
        qInfo() << "enlargeVideo: enlargedVideo is null.";
        return;
    }
    // Centred over the window's content, left of the tile column.
    const QPoint origin = m_w.mapToGlobal(QPoint(0, 0));
    const QPoint centre(
        origin.x() + (m_w.width() - m_w.form().widgetVideo->width()) / 2, origin.y() + m_w.height() / 2);
    const QPoint topLeft
        = centre - QPoint(m_w.enlargedTeacherVideo()->width() / 2, m_w.enlargedTeacherVideo()->height() / 2);
    m_w.enlargedTeacherVideo()->move(m_w.form().widget_wb->mapFromGlobal(topLeft));
    m_w.enlargedTeacherVideo()->raise();
}

void ClassTeacherVideoEnlarge::zoomOut()
{
    if (m_w.getVideoItemList() == nullptr || m_w.enlargedTeacherVideo() == nullptr) {
        qCritical() << "enlargeVideo: videoWidgets is null, or enlargedVideo is null.";
        return;
    }
    if (!m_w.state().teacherVideoEnlarged) {
        qCritical() << "enlargevideo: bIsEnlargedVideo is false.";
        return;
    }
    WidgetVideoItem *teacher = m_w.getVideoItemList()->getTeacherItem();
    if (teacher == nullptr) {
        qCritical() << "enlargevideo: widget is NULL, or is not joined channel.";
        return;
    }
    if (m_w.userList() != nullptr)
        EventRecord(341, QStringLiteral("zoom_in_teacher"))
            .text(QStringLiteral("room"), m_w.state().classId)
            .number(QStringLiteral("teacher_id"), m_w.userList()->getTeacher().uid.toLongLong())
            .number(QStringLiteral("zoom"), 0)
            .write();
    m_w.enlargedTeacherVideo()->releaseVideo();
    qInfo() << "enlargeVideo: zoomout to original window";
    teacher->setAlertMsg(QString());
    teacher->attachVideoView();
    teacher->muteVideo(false);
    teacher->setToolVisible(true);
    teacher->setShowEnlargeBtn(true);
    m_w.enlargedTeacherVideo()->setVideoVisible(false);
    m_w.state().teacherVideoEnlarged = false;
    if (m_w.userList() == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    if (m_w.host() != nullptr)
        m_w.host()->setUserVideoWidget(m_w.userList()->getTeacher().uid, teacher->getVideoWidget());
}

WidgetLargeVideoGuide *ClassTeacherVideoEnlarge::guide() const
{
    return m_guide;
}

void ClassTeacherVideoEnlarge::followWindow()
{
    if (m_guide == nullptr || m_guide->isHidden())
        return;
    m_guide->setFixedSize(m_w.size());
    m_guide->resizeGuide(m_w.width(), m_w.height());
    moveGuide(m_guide);
}

TeacherEnlargeVideo *ClassTeacherVideoEnlarge::createView()
{
    auto *view = new TeacherEnlargeVideo(m_w.form().widget_wb);
    QObject::connect(view, &TeacherEnlargeVideo::signal_OriginTchWidget, &m_w, &ClassWidget::slot_ZoomOutTchVideo);
    view->setVideoVisible(false);
    return view;
}
