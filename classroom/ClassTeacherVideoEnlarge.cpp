/*
 * Moves the teacher's video between its tile and a panel over the board, and shows a guide
 * pointing at that tile. createView must run first, since enlarge, placeEnlarged and zoomOut give
 * up without a panel. enlarge and zoomOut mirror each other: one side lets go of the video before
 * the other takes it, and the session's teacherVideoEnlarged flag decides which of the two may
 * run. userVideoViewChanged reports the view that now holds the video. The guide runs apart from
 * this, through showGuideOnce, revealGuide and moveGuide, with its marker kept in ConfigFile.
 */
#include "classroom/ClassTeacherVideoEnlarge.h"

#include "classroom/ClassOverlayTurns.h"
#include "classroom/ClassSession.h"
#include "classroom/TeacherEnlargeVideo.h"
#include "classroom/WidgetLargeVideoGuide.h"
#include "classroom/WidgetVideo.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "core/ConfigFile.h"
#include "core/EventRecord.h"
#include "core/Translatelanguage.h"
#include "session/UserListRoster.h"

ClassTeacherVideoEnlarge::ClassTeacherVideoEnlarge(ClassSession &session, const Widgets &widgets)
    : m_session(session)
    , m_widgets(widgets)
{ }

// Creates the guide hidden and either reveals it at once or queues revealGuide with the overlay
// turns. The marker is not written here, so a guide still waiting for its turn does not count as
// shown.
void ClassTeacherVideoEnlarge::showGuideOnce()
{
    // Shown once per user settings store: the marker is written as the guide first shows.
    using namespace ConfigKeys;
    if (!ConfigFile::getValue(kTeacherFirstEnlargeVideo, QVariant(), kGroupTeacherEnlargeVideo).toString().isEmpty())
        return;
    // Asked again (a second join) while it waits or shows: the one guide.
    if (m_guide && (m_guide->isVisible() || (m_widgets.turns != nullptr && m_widgets.turns->isWaiting(m_guide))))
        return;
    if (!m_guide) {
        m_guide = new WidgetLargeVideoGuide(m_widgets.window);
        m_guide->hide();
    }
    if (m_widgets.turns == nullptr) {
        revealGuide();
        return;
    }
    m_widgets.turns->request(m_guide, [this] { revealGuide(); });
}

// Runs at once or when the turn comes, which may be much later, so the guide pointer and the
// marker are checked again here.
void ClassTeacherVideoEnlarge::revealGuide()
{
    using namespace ConfigKeys;
    // Another class window of this store showed it meanwhile.
    if (m_guide == nullptr
        || !ConfigFile::getValue(kTeacherFirstEnlargeVideo, QVariant(), kGroupTeacherEnlargeVideo).toString().isEmpty())
        return;
    m_guide->setFixedSize(m_widgets.window->size());
    m_guide->resizeGuide(m_widgets.window->width(), m_widgets.window->height());
    m_guide->move(0, 0);
    m_guide->show();
    m_guide->raise();
    // Only after the guide has its size and place in the window can its pointer area be mapped and
    // compared with the tool bar.
    moveGuide(m_guide);
    // The stored 0 reads back as the text "0", which is not empty, and the checks on this key test
    // only for emptiness.
    ConfigFile::setValue(kTeacherFirstEnlargeVideo, 0, kGroupTeacherEnlargeVideo);
}

// Passes the tile's and the window's global corners to the guide, then corrects the result once if
// the pointer area covers the tool bar. Without a teacher tile the guide stays where it was.
void ClassTeacherVideoEnlarge::moveGuide(WidgetLargeVideoGuide *guide)
{
    if (guide == nullptr) {
        qInfo() << "enlargeVideo: widget is null.";
        return;
    }
    WidgetVideoItem *teacher = m_widgets.tiles != nullptr ? m_widgets.tiles->getTeacherItem() : nullptr;
    if (teacher == nullptr)
        return;
    const QPoint tile = teacher->mapToGlobal(QPoint(0, 0));
    const QPoint window = m_widgets.window->mapToGlobal(QPoint(0, 0));
    guide->moveGuide(tile.x(), tile.y(), window.x(), window.y());
    // Beside a tile high in its column the bubble would reach up over the page tool bar, and hide the page
    // counter and the page buttons while it is up: it goes down as far as leaves the bar clear.
    QWidget *bar = m_widgets.pageTools;
    if (bar == nullptr || !bar->isVisible())
        return;
    // Both rectangles are brought into the window's coordinates, as the bar and the guide have
    // different parents and could not be compared otherwise.
    const QRect barArea(bar->mapTo(m_widgets.window, QPoint(0, 0)), bar->size());
    const QRect pointer = guide->pointerArea().translated(guide->mapTo(m_widgets.window, QPoint(0, 0)));
    // QRect::bottom() is the last row inside the bar, so one more is the first free row. With the
    // bar's bottom at 39 and the pointer's top at 10, the tile position is passed 39 + 1 - 10 = 30
    // pixels lower.
    if (pointer.intersects(barArea))
        guide->moveGuide(tile.x(), tile.y() + barArea.bottom() + 1 - pointer.top(), window.x(), window.y());
}

// Takes the video from the tile into the panel. It needs a joined member, a panel and a roster,
// and refuses while the video is already enlarged, so the tile is not detached twice.
void ClassTeacherVideoEnlarge::enlarge(WidgetVideoItem *item)
{
    if (item == nullptr || !m_session.members().member(item->getUserInfo().uid).joined || m_view == nullptr
        || m_session.roster() == nullptr) {
        qCritical() << "enlargevideo: widget is NULL, or is not joined channel, or userList is null.";
        return;
    }
    if (m_session.teacherVideoEnlarged()) {
        qCritical() << "enlargevideo: bIsEnlargedVideo is true.";
        return;
    }
    const QString teacherUid = m_session.roster()->getTeacher().uid;
    EventRecord(341, QStringLiteral("zoom_in_teacher"))
        .text(QStringLiteral("room"), m_session.classId())
        .number(QStringLiteral("teacher_id"), teacherUid.toLongLong())
        .number(QStringLiteral("zoom"), 1)
        .write();
    qInfo() << "enlargevideo:inSharingDesktop:" << m_session.sharingDesktop();
    // The tile gives up its view before the panel binds the same uid. If binding fails, the tile
    // takes it back and the flag is still false, so a later enlarge can try again.
    item->detachVideoView();
    const bool bound = m_view->setVideoUid(teacherUid);
    emit userVideoViewChanged(teacherUid, m_view->videoView());
    if (!bound) {
        qCritical() << "switch video widget failured.";
        // The video goes back to its tile rather than showing nowhere.
        item->attachVideoView();
        emit userVideoViewChanged(teacherUid, item->getVideoWidget());
        return;
    }
    item->setAlertMsg(Translatelanguage::instance()->translate(QStringLiteral("teacherVideoEnlarge"), 0));
    item->muteVideo(true);
    item->modifyTchVideoBtnStyle();
    item->setToolVisible(false);
    item->setShowEnlargeBtn(false);
    m_view->setVideoVisible(true);
    // Set only once the panel holds the video; from here zoomOut is accepted and another enlarge
    // is refused.
    m_session.setTeacherVideoEnlarged(true);
    placeEnlarged();
}

void ClassTeacherVideoEnlarge::placeEnlarged()
{
    if (m_view == nullptr) {
        qInfo() << "enlargeVideo: enlargedVideo is null.";
        return;
    }
    // Centred over the window's content, left of the tile column.
    const QPoint origin = m_widgets.window->mapToGlobal(QPoint(0, 0));
    // With a window 1200 wide and a column 200 wide, the centre lies 500 from the window's left
    // edge; the height is halved without any deduction.
    const QPoint centre(origin.x() + (m_widgets.window->width() - m_widgets.column->width()) / 2,
        origin.y() + m_widgets.window->height() / 2);
    const QPoint topLeft = centre - QPoint(m_view->width() / 2, m_view->height() / 2);
    // The panel is a child of the board, so the global corner is mapped into the board's
    // coordinates, the same ones the page rectangle uses.
    QRect place(m_widgets.board->mapFromGlobal(topLeft), m_view->size());
    QRect page = m_widgets.page ? m_widgets.page() : QRect();
    if (page.isEmpty())
        page = m_widgets.board->rect();
    // The bottom first, then the top: a page lower than the panel keeps the panel's top on it.
    if (place.bottom() > page.bottom())
        place.moveBottom(page.bottom());
    // A panel 300 high on a page from 0 to 199 is first moved up to top -100, then back to 0, so
    // its lower part hangs over the page's end.
    if (place.top() < page.top())
        place.moveTop(page.top());
    m_view->move(place.topLeft());
    m_view->raise();
}

// Undoes enlarge in the reverse direction and does nothing unless the flag says the video is
// enlarged. The teacher's tile is looked up afresh rather than remembered from enlarge.
void ClassTeacherVideoEnlarge::zoomOut()
{
    if (m_widgets.tiles == nullptr || m_view == nullptr) {
        qCritical() << "enlargeVideo: videoWidgets is null, or enlargedVideo is null.";
        return;
    }
    if (!m_session.teacherVideoEnlarged()) {
        qCritical() << "enlargevideo: bIsEnlargedVideo is false.";
        return;
    }
    WidgetVideoItem *teacher = m_widgets.tiles->getTeacherItem();
    if (teacher == nullptr) {
        qCritical() << "enlargevideo: widget is NULL, or is not joined channel.";
        return;
    }
    if (m_session.roster() != nullptr)
        EventRecord(341, QStringLiteral("zoom_in_teacher"))
            .text(QStringLiteral("room"), m_session.classId())
            .number(QStringLiteral("teacher_id"), m_session.roster()->getTeacher().uid.toLongLong())
            .number(QStringLiteral("zoom"), 0)
            .write();
    // The panel lets go first, so that the tile can attach the view again.
    m_view->releaseVideo();
    qInfo() << "enlargeVideo: zoomout to original window";
    teacher->setAlertMsg(QString());
    teacher->attachVideoView();
    teacher->muteVideo(false);
    teacher->setToolVisible(true);
    teacher->setShowEnlargeBtn(true);
    m_view->setVideoVisible(false);
    m_session.setTeacherVideoEnlarged(false);
    // The roster is needed only for the uid in the signal; the tile, the panel and the flag are
    // already back by now.
    if (m_session.roster() == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    emit userVideoViewChanged(m_session.roster()->getTeacher().uid, teacher->getVideoWidget());
}

// Hides the panel only: the bound video and the session's flag stay as they are, and zoomOut is
// what resets them.
void ClassTeacherVideoEnlarge::hideView()
{
    if (m_view == nullptr)
        return;
    m_view->setVideoVisible(false);
    qInfo() << "enlargeVideo: showView false.";
}

WidgetLargeVideoGuide *ClassTeacherVideoEnlarge::guide() const
{
    return m_guide;
}

// Repeats revealGuide's sizing for a guide on screen, but neither raises it nor touches the
// marker.
void ClassTeacherVideoEnlarge::followWindow()
{
    if (m_guide == nullptr || m_guide->isHidden())
        return;
    m_guide->setFixedSize(m_widgets.window->size());
    m_guide->resizeGuide(m_widgets.window->width(), m_widgets.window->height());
    moveGuide(m_guide);
}

TeacherEnlargeVideo *ClassTeacherVideoEnlarge::createView(bool zoomOutButton)
{
    auto *view = new TeacherEnlargeVideo(zoomOutButton, m_widgets.board);
    view->setVideoVisible(false);
    // A plain pointer that is not cleared when the panel goes, so the panel must outlive the later
    // calls that use it.
    m_view = view;
    return view;
}
