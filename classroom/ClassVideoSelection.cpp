/*
 * Moves a student's video between its tile in the column and the one big panel, and builds, sizes
 * and places the widgets around them. Button presses on the tiles are only passed on as signals;
 * the video moves when switchBigVideo, switchSmallVideo or cancelSelection is called. These share
 * m_selected, the tile whose member is in the panel, and m_selecting, both reset in
 * hideSelectVideo. Moves of the view are reported with userVideoViewChanged. createBigVideo has to
 * run before a student can be selected, and buildColumn before the column can be sized or
 * attached.
 */
#include "classroom/ClassVideoSelection.h"

#include "classroom/ClassSession.h"
#include "classroom/SwitchModeCombobox.h"
#include "classroom/WidgetBigVideo.h"
#include "classroom/WidgetClassMode.h"
#include "classroom/WidgetVideo.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "classroom/WidgetVideoItemS.h"
#include "classroom/WidgetVideoItemT.h"
#include "core/ActionLog.h"
#include "core/Translatelanguage.h"
#include "protocol/FunctionControl.h"
#include "session/GlobalCurrentUser.h"
#include "whiteboard/WidgetInteraction.h"
#include "whiteboard/WidgetWhiteBoard.h"
#include "widgets/TranslatedText.h"

#include <QLabel>
#include <QLayoutItem>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

// Hexadecimal without a prefix, for log lines only: a pointer value of 255 gives "ff", and a null
// pointer gives "0".
QString address(const void *p)
{
    return QString::number(quintptr(p), 16);
}

} // namespace

// The session is held by reference and must outlive this object. The widget pointers are copied
// here, so a change to the caller's struct afterwards has no effect.
ClassVideoSelection::ClassVideoSelection(ClassSession &session, const Widgets &widgets)
    : m_session(session)
    , m_widgets(widgets)
{ }

// Selects the tile's student: the earlier selection goes back to its tile, the panel takes the new
// video, and only then is the item recorded in m_selected. A null item, a member who has not
// joined and a teacher are turned away before anything has changed.
void ClassVideoSelection::switchBigVideo(WidgetVideoItem *item)
{
    if (item == nullptr || !m_session.members().member(item->getUserInfo().uid).joined) {
        qCritical() << "widget is NULL, or is not joined channel.";
        return;
    }
    const Utility::UserInfo member = item->getUserInfo();
    if (member.type == UserList::kTeacherType) {
        qWarning().noquote()
            << QStringLiteral("cannot select teacher, only can select student. teacherId:%1").arg(member.uid);
        return;
    }
    qInfo() << "inSharingDesktop:" << m_session.sharingDesktop();
    // There is only one panel, so the earlier student's video returns to its tile, and the
    // container hears of it, before the panel is given to the next one.
    if (WidgetVideoItem *last = m_selected) {
        last->switchSmallVideo();
        emit userVideoViewChanged(last->getUserInfo().uid, last->getVideoWidget());
    }
    WidgetBigVideo *big = m_big;
    if (big == nullptr)
        return;
    // Set before the panel binds the video, so isSelecting() is already true for slots that run on
    // the signal below; the failure branch takes it back.
    m_selecting = true;
    big->setUserInfo(member);
    const bool bound = big->attachVideoView();
    emit userVideoViewChanged(member.uid, big->getVideoWidget());
    // On failure the container hears of two views, first the panel and then the tile, so its last
    // record matches where the video was sent. With both selection fields reset, a later
    // cancelSelection returns without doing anything.
    if (!bound) {
        qCritical() << "switch video widget failured.";
        // The video goes back to its tile rather than showing nowhere.
        item->attachVideoView();
        emit userVideoViewChanged(member.uid, item->getVideoWidget());
        m_selecting = false;
        m_selected = nullptr;
        return;
    }
    // While the panel shows the student, the tile shows the name with a translated text, and its
    // own video is muted.
    item->setAlertMsg(
        member.name + QLatin1Char(' ') + Translatelanguage::instance()->translate(QStringLiteral("selecteSomeOne"), 0));
    item->muteVideo(true);
    big->setShowType(1);
    // Sent before m_selected changes: a directly connected slot that asks selectedTile() does not
    // get the new tile yet.
    emit memberSelected(member.uid, true);
    m_selected = item;
}

// Ends the selection if the item is the selected one, then reports the tile as the view. The
// report goes out for an item that was not selected too; a null item does nothing but log.
void ClassVideoSelection::switchSmallVideo(WidgetVideoItem *item)
{
    hideSelectVideo(item);
    if (item != nullptr)
        emit userVideoViewChanged(item->getUserInfo().uid, item->getVideoWidget());
}

// With a tile, the result is that of the attach or detach call, so false can also mean that the
// call itself failed.
bool ClassVideoSelection::switchUserVideo(const QString &uid, bool attach)
{
    WidgetVideoItemList *tiles = m_widgets.tiles;
    WidgetVideoItem *tile = tiles != nullptr ? tiles->getItemByUid(uid) : nullptr;
    if (tile == nullptr)
        return false;
    return attach ? tile->attachVideoView() : tile->detachVideoView();
}

// Locks or unlocks selecting and the audio buttons around a teaching video. The flag is set first,
// so slots run by the signals below already see the new isPlayingVideo(). Without tiles the count
// is 0 and both loops are skipped, but the signals still go out.
void ClassVideoSelection::playingVideo(bool playing)
{
    qInfo().noquote() << QStringLiteral("<selectSomeOne> start slot_playingVideo, bPlaying:%1").arg(int(playing));
    m_playingVideo = playing;
    WidgetVideoItemList *tiles = m_widgets.tiles;
    const int count = tiles != nullptr ? tiles->count() : 0;
    qInfo().noquote() << QStringLiteral(
        "<selectSomeOne> start enableAllSelectBtn, videoWidgets:%1, count:%2, enable:%3")
                             .arg(address(tiles))
                             .arg(count)
                             .arg(int(!playing));
    for (int i = 0; i < count; ++i) {
        WidgetVideoItem *item = tiles->at(i);
        // The cast gives nullptr for a teacher's tile as well as for an empty entry, so only
        // student tiles have a select button to switch.
        auto *student = qobject_cast<WidgetVideoItemS *>(item);
        qInfo().noquote() << QStringLiteral("<selectSomeOne> enableSelectBtn index:%1, pItem:%2, pStudentItem:%3")
                                 .arg(i)
                                 .arg(address(item), address(student));
        if (student != nullptr)
            student->setSelectEnabled(!playing);
    }
    qInfo().noquote() << QStringLiteral("<selectSomeOne> end enableAllSelectBtn, enable:%1").arg(int(!playing));
    qInfo().noquote() << QStringLiteral("after enableAllSelectBtn, this:%1").arg(address(m_widgets.window));
    // Asked for both when playing starts and when it ends; only the cancelling of the selection is
    // limited to the start.
    emit audioFlagsUnmuteRequested(true);
    // The selection is cancelled first: its return to the tile enables the audio buttons again.
    if (playing)
        emit selectionCancelRequested();
    for (int i = 0; i < count; ++i) {
        if (WidgetVideoItem *item = tiles->at(i))
            item->setAudioBtnEnabled(!playing);
    }
    qInfo() << "<selectSomeOne> end slot_playingVideo";
}

// Moves the popup itself and returns the position in window coordinates, whereas placePopup only
// computes one.
QPoint ClassVideoSelection::placePenPopup(QWidget *popup, WidgetInteraction *panel)
{
    if (popup == nullptr)
        return QPoint(0, 0);
    int x = 0;
    if (panel != nullptr) {
        const QRect pen = panel->penBtnGlobalRect();
        // Only x is taken from the mapping. With the pen's centre at 500 on the screen and a popup
        // 200 wide, the left edge is 400 on the screen, then converted to the window's
        // coordinates.
        x = m_widgets.window->mapFromGlobal(QPoint(pen.center().x() - popup->width() / 2, 0)).x();
    }
    // In a window 800 high with a tool bar of 60 and a popup of 100, y is 640.
    const int y = m_widgets.window->height() - m_widgets.toolBar->height() - popup->height();
    const QPoint at(x, y);
    popup->move(at);
    return at;
}

// Without a board the panel stays at the top, y 0. With one, a window 800 high, a panel of 200 and
// a tool bar of 60 give y 530.
void ClassVideoSelection::placeSelectedVideo()
{
    WidgetBigVideo *big = m_big;
    if (big == nullptr)
        return;
    int y = 0;
    if (m_board != nullptr) {
        y = m_widgets.window->height() - big->height() - m_widgets.toolBar->height() - 10;
        qInfo().noquote()
            << QStringLiteral("thisH:%1, selectedVideoH:%2").arg(m_widgets.window->height()).arg(big->height());
    }
    big->move(10, y);
    qInfo().noquote() << QStringLiteral("selectedvideoPos:(%1, %2)").arg(10).arg(y);
}

// The drag area is a copy of the window's size made at the call, so it has to be set again after
// each resize, as createBigVideo first did.
void ClassVideoSelection::layout()
{
    placeSelectedVideo();
    if (m_big != nullptr)
        m_big->setDragArea(m_widgets.window->width(), m_widgets.window->height(), 50, 50);
}

// ---- The tile column -----------------------------------------------------------------------------

int ClassVideoSelection::buildColumn(UserList *users)
{
    qInfo().noquote() << QStringLiteral("CreateVideo()  this:%1").arg(address(m_widgets.window));
    if (m_widgets.tiles != nullptr) {
        qInfo() << "teacher schedule: clearVideoLayoutWidgets begin.";
        m_widgets.tiles->clear();
        // takeAt hands the layout entry to the caller, hence the delete below. The widget is a
        // separate object: it leaves its parent at once but is deleted later by the event loop, so
        // a tile whose own signal led here is not destroyed while still running.
        while (QLayoutItem *entry = m_widgets.column->takeAt(0)) {
            if (QWidget *old = entry->widget()) {
                old->setParent(nullptr);
                // Nothing refers to a tile of the old column any more: it leaves the engine and goes.
                if (auto *tile = qobject_cast<WidgetVideoItem *>(old))
                    tile->detachVideoView();
                old->deleteLater();
            }
            delete entry;
        }
        qInfo() << "teacher schedule: clearVideoLayoutWidgets end.";
    }
    m_widgets.tiles->addWidgets(users, m_widgets.window);

    int matched = 0;
    for (int i = 0; i < m_widgets.tiles->count(); ++i) {
        WidgetVideoItem *item = m_widgets.tiles->at(i);
        if (item == nullptr)
            continue;
        // Qt drops these connections when the tile is deleted, so a rebuilt column needs no
        // disconnecting and each new tile is wired once.
        connect(item, &WidgetVideoItem::signal_setEnableVideo, this, &ClassVideoSelection::memberVideoSwitchRequested);
        connect(item, &WidgetVideoItem::signal_onSelfEnableVideo, this, &ClassVideoSelection::ownVideoSwitched);
        m_widgets.column->addWidget(item);

        const QString uid = item->getUserInfo().uid;
        // Looks for the tile's member among the class's students; k is the position in that list,
        // not in the column. A tile whose uid matches no sid gets no demand set.
        for (int k = 0; k < m_session.classInfo().students.size(); ++k) {
            const ClassUserInfo &student = m_session.classInfo().students.at(k);
            if (student.sid != uid)
                continue;
            if (matched % 2 == 0) {
                emit demandSetAssigned(student, k, 1);
                ++matched;
            } else if (matched % 2 == 1) {
                emit demandSetAssigned(student, k, 2);
            }
            break;
        }

        if (auto *teacher = qobject_cast<WidgetVideoItemT *>(item)) {
            connect(teacher, &WidgetVideoItemT::signal_enlargeBigVideo, this,
                &ClassVideoSelection::teacherEnlargeRequested);
        } else if (auto *student = qobject_cast<WidgetVideoItemS *>(item)) {
            // The lambdas turn the tile pointer into a uid, so receivers hold no pointer to a tile
            // that a rebuild may delete.
            connect(student, &WidgetVideoItemS::signal_switchBigVideo, this,
                [this](WidgetVideoItem *tile) { emit bigVideoRequested(tile->getUserInfo().uid); });
            connect(student, &WidgetVideoItemS::signal_switchSmallVideo, this,
                [this](WidgetVideoItem *tile) { emit smallVideoRequested(tile->getUserInfo().uid); });
            connect(
                student, &WidgetVideoItemS::signal_setEnableAudio, this, &ClassVideoSelection::memberAudioRequested);
            connect(student, &WidgetVideoItemS::signal_setEnableDraw, this, &ClassVideoSelection::memberDrawRequested);
            connect(student, &WidgetVideoItemS::signal_setEnableTrigger, this,
                &ClassVideoSelection::memberTriggerRequested);
            connect(student, &WidgetVideoItemS::signal_clickePraise, this, &ClassVideoSelection::praiseRequested);
        }
    }
    return m_widgets.tiles->count();
}

// Sizes the tiles to share the window's height, then carries out a pending restore. The restore
// can lead to a resize that calls this method again, so the request must be cleared before the
// signal.
void ClassVideoSelection::adjustVideoWidget()
{
    if (m_widgets.tiles == nullptr) {
        qInfo() << "enlargeVideo: adjustVideoWidget videoWidgets is null.";
        return;
    }
    const int students = m_session.classInfo().students.size();
    // At least three rows, so that tiles in a small class do not grow too tall: one or two
    // students give 3 rows, five students give 6.
    const int rows = students <= 2 ? 3 : students + 1;
    // A window not yet laid out is smaller than the bars around the column.
    const int tileHeight = qMax(0, (m_widgets.window->height() - 84) / rows);
    // Multiplying first matters in integer arithmetic, as 260 / 195 alone would be 1. A window 984
    // high with two students gives tiles 300 high and 400 wide.
    const int tileWidth = tileHeight * 260 / 195;
    for (int i = 0; i < m_widgets.tiles->count(); ++i) {
        WidgetVideoItem *item = m_widgets.tiles->at(i);
        if (item == nullptr)
            return;
        item->setFixedSize(tileWidth, tileHeight);
        // Set from within the loop, so with no tiles the column keeps its widths and tileWidth()
        // its last value, 265 at first.
        m_widgets.columnArea->setFixedWidth(tileWidth);
        m_widgets.occupied->setFixedWidth(qMax(0, tileWidth - 50));
        m_tileWidth = tileWidth;
    }

    // Without a board the request stays set and is served by a later adjustment.
    if (!m_restoreRequested || m_board == nullptr)
        return;
    // Cleared first: the container's resize comes back here.
    m_restoreRequested = false;
    emit normalSizeRequested();
    if (auto *board = qobject_cast<WidgetWhiteBoard *>(m_board)) {
        // Showing another page and coming back redraws the page at the restored size.
        const int page = board->currentPageIndex();
        const int pages = board->pageCount();
        // The detour goes one page forward, or one back when the index equals the page count: with
        // 5 pages, page 2 shows 3 then 2, and 5 shows 4 then 5. A negative index redraws nothing.
        if (page >= 0 && page < pages) {
            board->showPage(page + 1);
            board->showPage(page);
        } else if (page == pages) {
            board->showPage(page - 1);
            board->showPage(page);
        }
    }
}

// Binds each tile's video again and sets its mute state and text from the roster. When a tile's
// binding fails, its text and mute state stay as they were, but its view is still reported.
void ClassVideoSelection::attachColumn()
{
    m_widgets.window->setFocus(Qt::OtherFocusReason);
    m_widgets.modeSwitch->setCurrentIndex(WidgetClassMode::kClassMode);
    if (m_widgets.tiles == nullptr)
        return;
    const QString ownUid = GlobalCurrentUser::uid();
    for (int i = 0; i < m_widgets.tiles->count(); ++i) {
        WidgetVideoItem *item = m_widgets.tiles->at(i);
        if (item == nullptr)
            break;
        const QString uid = item->getUserInfo().uid;
        if (item->attachVideoView()) {
            if (m_session.roster() == nullptr)
                break;
            const bool inChannel = m_session.members().member(uid).joined;
            // The own tile counts as present even before the own join is recorded, so it does not
            // show the text for a member still to come.
            if (inChannel || uid == ownUid) {
                Utility::UserInfo member;
                // Bit 16 of disabledFunctions marks the camera as closed: 17 has it set, 1 does
                // not. A member the roster does not know is treated as having the camera open.
                if (m_session.roster()->getUserByUid(uid, member) && (member.disabledFunctions & 16) != 0) {
                    item->muteVideo(true);
                    item->setAlertMsg(member.type == UserList::kTeacherType
                            ? translated("cameraNotOpen").arg(member.name)
                            : translated("videoIsClosed"));
                } else {
                    item->muteVideo(false);
                    item->setAlertMsg(QString());
                }
            } else {
                item->showNotComingYet();
            }
        }
        emit userVideoViewChanged(uid, item->getVideoWidget());
    }
}

// Puts the selected video back in its tile, then lets hideSelectVideo clear the state. That call
// comes last because it sets m_selected to null, which the lines before it still use.
void ClassVideoSelection::cancelSelection()
{
    qInfo().noquote()
        << QStringLiteral("<selectSomeOne> start cancelSelectVideo, lastClickedVideoItem:%1").arg(address(m_selected));
    if (m_selected == nullptr)
        return;
    qInfo().noquote()
        << QStringLiteral("<selectSomeOne> end cancelSelectVideo, lastClickedVideoItem:%1").arg(address(m_selected));
    m_selected->switchSmallVideo();
    emit userVideoViewChanged(m_selected->getUserInfo().uid, m_selected->getVideoWidget());
    hideSelectVideo(m_selected);
}

// Clears the selection state without moving the video; callers that want it back in the tile call
// switchSmallVideo on the tile themselves. An item other than the selected one leaves everything
// unchanged apart from the log.
int ClassVideoSelection::hideSelectVideo(WidgetVideoItem *item)
{
    qInfo().noquote() << QStringLiteral(
        "<selectSomeOne> start hideSelectVideo, lastClickedVideoItem:%1, inSelecteSomeOne:%2")
                             .arg(address(m_selected))
                             .arg(int(m_selecting));
    // Compared by uid, so a different tile object for the same member also ends the selection.
    if (m_selected != nullptr && item != nullptr && item->getUserInfo().uid == m_selected->getUserInfo().uid) {
        const QString uid = m_selected->getUserInfo().uid;
        ActionLog::instance()->actionClick(
            QStringLiteral("click_cancel_select_person"), QStringLiteral("{uid:%1}").arg(uid));
        if (m_big != nullptr)
            m_big->setShowType(0);
        emit memberSelected(uid, false);
        Utility::UserInfo member;
        if (m_session.roster() != nullptr && m_session.roster()->getUserByUid(uid, member)) {
            // Clears the camera-closed bit and leaves the others, so 17 becomes 1. The member is a
            // local copy, so the change counts only once fillUserByUid has written it back.
            member.disabledFunctions &= ~16;
            m_session.roster()->fillUserByUid(member);
        }
        m_selected = nullptr;
        m_selecting = false;
    }
    qInfo().noquote() << QStringLiteral(
        "<selectSomeOne> end hideSelectVideo, lastClickedVideoItem:%1, inSelecteSomeOne:%2")
                             .arg(address(m_selected))
                             .arg(int(m_selecting));
    return 0;
}

// Applies only where the session's capabilities allow enlarging the own video and a teacher tile
// exists. On entering the prize mode an enlarged video is asked back before its button is hidden;
// any other mode shows the button again.
void ClassVideoSelection::checkEnlargeVideoBeforePrizeMode(int modeType)
{
    qInfo() << "enlargeVideo: modeType:" << modeType;
    if (!m_session.capabilities().enlargesOwnVideo || m_widgets.tiles == nullptr)
        return;
    WidgetVideoItem *teacher = m_widgets.tiles->getTeacherItem();
    if (teacher == nullptr)
        return;
    if (modeType == WidgetClassMode::kPrizeMode) {
        if (m_session.teacherVideoEnlarged()) {
            emit teacherZoomOutRequested();
            qInfo() << "enlargeVideo: checkEnlargeVideoBeforePrizeMode slot_ZoomOutTchVideo";
        }
        teacher->setShowEnlargeBtn(false);
        qInfo() << "enlargeVideo: setShowEnlargeBtn false";
    } else {
        teacher->setShowEnlargeBtn(true);
        qInfo() << "enlargeVideo: setShowEnlargeBtn true";
    }
}

// Switches the button on every student tile alike; the uid goes only into the log line.
void ClassVideoSelection::setStudentAudioButtons(const QString &uid, bool bMute)
{
    if (m_widgets.tiles == nullptr)
        return;
    qInfo().noquote()
        << QStringLiteral("videoWidgets:%1, uid:%2, bMute:%3").arg(address(m_widgets.tiles), uid).arg(int(bMute));
    for (int i = 0; i < m_widgets.tiles->count(); ++i) {
        if (m_session.roster() == nullptr) {
            qWarning() << "userList is nullptr";
            break;
        }
        WidgetVideoItem *item = m_widgets.tiles->at(i);
        if (item != nullptr && item->getUserInfo().type == UserList::kStudentType)
            item->setAudioBtnEnabled(!bMute);
    }
}

// Without an own tile it returns before touching the big panel, which then stays as it was.
bool ClassVideoSelection::leaveOwnTile()
{
    WidgetVideoItemList *tiles = m_widgets.tiles;
    WidgetVideoItem *own = tiles != nullptr ? tiles->getCurUserItem() : nullptr;
    if (own == nullptr)
        return false;
    m_session.setOwnInChannel(own->getUserInfo().uid, false);
    own->muteVideo(true);
    if (m_big != nullptr)
        m_big->hide();
    return true;
}

// The selection is ended with hideSelectVideo rather than cancelSelection: the video need not go
// back to its tile first, since the tiles are unbound right after.
void ClassVideoSelection::detachColumn()
{
    if (m_selecting)
        hideSelectVideo(m_selected);
    WidgetVideoItemList *tiles = m_widgets.tiles;
    if (tiles == nullptr)
        return;
    for (int i = tiles->count() - 1; i >= 0; --i) {
        if (WidgetVideoItem *item = tiles->at(i))
            item->detachVideoView();
    }
}

QPoint ClassVideoSelection::placePopup(QWidget *popup)
{
    if (popup == nullptr)
        return QPoint(0, 0);
    const QRect board = m_widgets.boardArea->geometry();
    // For a board at x 100 and 900 wide, a popup 300 wide gets x 400. The popup is not moved; the
    // caller does that with the returned point.
    const int x = board.x() + (board.width() - popup->width()) / 2;
    const int y = m_widgets.window->height() - m_widgets.toolBar->height() - popup->height() - 24;
    return QPoint(x, y);
}

// Until this has run, m_big is null and the methods that use the panel skip it. The board is kept
// as well, for the panel's height and the page redraw after a restore.
WidgetBigVideo *ClassVideoSelection::createBigVideo(QWidget *board)
{
    m_board = board;
    auto *big = new WidgetBigVideo(m_widgets.window);
    // The lambda captures this object, so the panel must not call the switch once this object is
    // gone.
    big->setLocalAudioSwitch([this](bool enabled) { return m_session.setLocalAudio(enabled); });
    big->setDragArea(m_widgets.window->width(), m_widgets.window->height(), 50, 50);
    big->setShowType(0);
    m_big = big;
    return big;
}
