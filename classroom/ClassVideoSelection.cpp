#include "classroom/ClassVideoSelection.h"

#include "classroom/ClassChatHooks.h"
#include "classroom/ClassDemands.h"
#include "classroom/ClassFunctionControl.h"
#include "classroom/ClassPraise.h"
#include "classroom/ClassTeacherVideoEnlarge.h"
#include "classroom/ClassWidget.h"
#include "classroom/SwitchModeCombobox.h"
#include "classroom/TeacherEnlargeVideo.h"
#include "classroom/WidgetAwardsList.h"
#include "classroom/WidgetBigVideo.h"
#include "classroom/WidgetClassRoom.h"
#include "classroom/WidgetVideo.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "classroom/WidgetVideoItemS.h"
#include "classroom/WidgetVideoItemT.h"
#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/Translatelanguage.h"
#include "protocol/FunctionControl.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "session/GlobalCurrentUser.h"
#include "whiteboard/WidgetColorPallet.h"
#include "whiteboard/WidgetInteraction.h"
#include "whiteboard/WidgetPens.h"
#include "whiteboard/WidgetWhiteBoard.h"
#include "widgets/TranslatedText.h"

#include <QLabel>
#include <QLayoutItem>
#include <QMetaObject>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

QString address(const void *p)
{
    return QString::number(quintptr(p), 16);
}

} // namespace

ClassVideoSelection::ClassVideoSelection(ClassWidget &window)
    : m_w(window)
{ }

void ClassVideoSelection::switchBigVideo(WidgetVideoItem *item)
{
    if (item == nullptr || !item->isJoined()) {
        qCritical() << "widget is NULL, or is not joined channel.";
        return;
    }
    const Utility::UserInfo member = item->getUserInfo();
    if (member.type == UserList::kTeacherType) {
        qWarning().noquote()
            << QStringLiteral("cannot select teacher, only can select student. teacherId:%1").arg(member.uid);
        return;
    }
    qInfo() << "inSharingDesktop:" << m_w.state().sharingDesktop;
    WidgetClassRoom *room = m_w.host();
    if (WidgetVideoItem *last = m_w.state().lastClickedVideoItem) {
        last->switchSmallVideo();
        if (room != nullptr)
            room->setUserVideoWidget(last->getUserInfo().uid, last->getVideoWidget());
    }
    WidgetBigVideo *big = m_w.bigVideo();
    if (big == nullptr)
        return;
    m_w.state().selectingMember = true;
    big->setUserInfo(member);
    const bool bound = big->attachVideoView();
    if (room != nullptr)
        room->setUserVideoWidget(member.uid, big->getVideoWidget());
    if (!bound) {
        qCritical() << "switch video widget failured.";
        // The video goes back to its tile rather than showing nowhere.
        item->attachVideoView();
        if (room != nullptr)
            room->setUserVideoWidget(member.uid, item->getVideoWidget());
        m_w.state().selectingMember = false;
        m_w.state().lastClickedVideoItem = nullptr;
        return;
    }
    if (!isStudentRole() && member.type == UserList::kStudentType) {
        FunctionControl control;
        control.classid = m_w.state().classId;
        control.type = FunctionControl::kCameraVideo;
        control.uid = member.uid;
        control.enabled = 1;
        SendAndReceiveMsg::instance()->sendChannelMsg(
            control, SendAndReceiveMsg::MsgType_FunctionControl, GlobalCurrentUser::uid());
        m_w.functions()->setVideoFlag(member.uid, true);
    }
    item->setAlertMsg(
        member.name + QLatin1Char(' ') + Translatelanguage::instance()->translate(QStringLiteral("selecteSomeOne"), 0));
    item->muteVideo(true);
    big->setShowType(1);
    m_w.muteVideo(member.uid, true);
    m_w.state().lastClickedVideoItem = item;
}

void ClassVideoSelection::switchSmallVideo(WidgetVideoItem *item)
{
    hideSelectVideo(item);
    if (item != nullptr && m_w.host() != nullptr)
        m_w.host()->setUserVideoWidget(item->getUserInfo().uid, item->getVideoWidget());
}

bool ClassVideoSelection::switchUserVideo(const QString &uid, bool attach)
{
    WidgetVideoItemList *tiles = m_w.getVideoItemList();
    WidgetVideoItem *tile = tiles != nullptr ? tiles->getItemByUid(uid) : nullptr;
    if (tile == nullptr)
        return false;
    return attach ? tile->attachVideoView() : tile->detachVideoView();
}

void ClassVideoSelection::playingVideo(bool playing)
{
    qInfo().noquote() << QStringLiteral("<selectSomeOne> start slot_playingVideo, bPlaying:%1").arg(int(playing));
    m_w.state().playingVideo = playing;
    WidgetVideoItemList *tiles = m_w.getVideoItemList();
    const int count = tiles != nullptr ? tiles->count() : 0;
    qInfo().noquote() << QStringLiteral(
        "<selectSomeOne> start enableAllSelectBtn, videoWidgets:%1, count:%2, enable:%3")
                             .arg(address(tiles))
                             .arg(count)
                             .arg(int(!playing));
    for (int i = 0; i < count; ++i) {
        WidgetVideoItem *item = tiles->at(i);
        auto *student = qobject_cast<WidgetVideoItemS *>(item);
        qInfo().noquote() << QStringLiteral("<selectSomeOne> enableSelectBtn index:%1, pItem:%2, pStudentItem:%3")
                                 .arg(i)
                                 .arg(address(item), address(student));
        if (student != nullptr)
            student->setSelectEnabled(!playing);
    }
    qInfo().noquote() << QStringLiteral("<selectSomeOne> end enableAllSelectBtn, enable:%1").arg(int(!playing));
    qInfo().noquote() << QStringLiteral("after enableAllSelectBtn, this:%1").arg(address(&m_w));
    m_w.functions()->unmuteAllAudioFlags(true);
    // The selection is cancelled first: its return to the tile enables the audio buttons again.
    if (playing)
        m_w.cancelSelectVideo();
    for (int i = 0; i < count; ++i) {
        if (WidgetVideoItem *item = tiles->at(i))
            item->setAudioBtnEnabled(!playing);
    }
    qInfo() << "<selectSomeOne> end slot_playingVideo";
}

QPoint ClassVideoSelection::placePenPopup(QWidget *popup)
{
    if (popup == nullptr)
        return QPoint(0, 0);
    int x = 0;
    if (WidgetInteraction *panel = m_w.interaction()) {
        const QRect pen = panel->penBtnGlobalRect();
        x = m_w.mapFromGlobal(QPoint(pen.center().x() - popup->width() / 2, 0)).x();
    }
    const int y = m_w.height() - m_w.form().widget_tool->height() - popup->height();
    const QPoint at(x, y);
    popup->move(at);
    return at;
}

void ClassVideoSelection::placeSelectedVideo()
{
    WidgetBigVideo *big = m_w.bigVideo();
    if (big == nullptr)
        return;
    int y = 0;
    if (m_w.whiteBoard() != nullptr) {
        y = m_w.height() - big->height() - m_w.form().widget_tool->height() - 10;
        qInfo().noquote() << QStringLiteral("thisH:%1, selectedVideoH:%2").arg(m_w.height()).arg(big->height());
    }
    big->move(10, y);
    qInfo().noquote() << QStringLiteral("selectedvideoPos:(%1, %2)").arg(10).arg(y);
}

void ClassVideoSelection::layout()
{
    m_w.layoutNetworkBanner();
    if (m_w.colorPallet() != nullptr)
        m_w.colorPallet()->move(placePopup(m_w.colorPallet()));
    placePenPopup(m_w.pensPopup());
    placeSelectedVideo();
    if (m_w.bigVideo() != nullptr)
        m_w.bigVideo()->setDragArea(m_w.width(), m_w.height(), 50, 50);
    // Once the resize has been handled, so the window's new geometry is in place.
    QMetaObject::invokeMethod(
        &m_w, [window = &m_w] { window->videoEnlarge()->placeEnlarged(); }, Qt::QueuedConnection);
    adjustVideoWidget();
    m_w.update();
    if (m_w.chatHooks() != nullptr)
        m_w.chatHooks()->place();
    if (WidgetAwardsList *awards = m_w.awardsList())
        awards->move(m_w.width() / 2 - 240, m_w.height() - awards->height() - 60);
}

// ---- The tile column -----------------------------------------------------------------------------

int ClassVideoSelection::buildColumn(UserList *users)
{
    qInfo().noquote() << QStringLiteral("CreateVideo()  this:%1").arg(address(&m_w));
    if (m_w.getVideoItemList() != nullptr) {
        qInfo() << "teacher schedule: clearVideoLayoutWidgets begin.";
        m_w.getVideoItemList()->clear();
        while (QLayoutItem *entry = m_w.form().verticalLayoutVideo->takeAt(0)) {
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
    m_w.getVideoItemList()->addWidgets(users, &m_w);

    int matched = 0;
    ClassFunctionControl *functions = m_w.functions();
    ClassPraise *praise = m_w.praise();
    const bool teacherRole = !isStudentRole();
    for (int i = 0; i < m_w.getVideoItemList()->count(); ++i) {
        WidgetVideoItem *item = m_w.getVideoItemList()->at(i);
        if (item == nullptr)
            continue;
        QObject::connect(item, &WidgetVideoItem::signal_setEnableVideo, &m_w,
            [functions](const QString &uid, bool enable) { functions->setEnableVideo(uid, enable); });
        QObject::connect(item, &WidgetVideoItem::signal_onSelfEnableVideo, &m_w,
            [functions](bool enable) { functions->sendOwnVideoMuted(enable); });
        m_w.form().verticalLayoutVideo->addWidget(item);

        if (teacherRole) {
            const QString uid = item->getUserInfo().uid;
            for (int k = 0; k < m_w.state().classInfo.students.size(); ++k) {
                const ClassUserInfo &student = m_w.state().classInfo.students.at(k);
                if (student.sid != uid)
                    continue;
                if (matched % 2 == 0) {
                    m_w.demands()->takeDemandsOf(student, k, 1);
                    ++matched;
                } else if (matched % 2 == 1) {
                    m_w.demands()->takeDemandsOf(student, k, 2);
                }
                break;
            }
        }

        if (auto *teacher = qobject_cast<WidgetVideoItemT *>(item)) {
            QObject::connect(
                teacher, &WidgetVideoItemT::signal_enlargeBigVideo, &m_w, &ClassWidget::slot_enlargeTchVideo);
        } else if (auto *student = qobject_cast<WidgetVideoItemS *>(item)) {
            QObject::connect(
                student, &WidgetVideoItemS::signal_switchBigVideo, &m_w, &ClassWidget::slot_switchBigVideo);
            QObject::connect(
                student, &WidgetVideoItemS::signal_switchSmallVideo, &m_w, &ClassWidget::slot_switchSmallVideo);
            QObject::connect(
                student, &WidgetVideoItemS::signal_setEnableAudio, &m_w, &ClassWidget::slot_setEnableAudio);
            QObject::connect(student, &WidgetVideoItemS::signal_setEnableDraw, &m_w,
                [functions](const QString &uid, bool enable) { functions->setEnableDraw(uid, enable); });
            QObject::connect(student, &WidgetVideoItemS::signal_setEnableTrigger, &m_w,
                [functions](const QString &uid, bool enable) { functions->setEnableTrigger(uid, enable); });
            QObject::connect(student, &WidgetVideoItemS::signal_clickePraise, &m_w,
                [praise](const Utility::UserInfo &info) { praise->clickePraise(info); });
        }
    }
    return m_w.getVideoItemList()->count();
}

void ClassVideoSelection::adjustVideoWidget()
{
    if (m_w.getVideoItemList() == nullptr) {
        qInfo() << "enlargeVideo: adjustVideoWidget videoWidgets is null.";
        return;
    }
    const int students = m_w.state().classInfo.students.size();
    const int rows = students <= 2 ? 3 : students + 1;
    // A window not yet laid out is smaller than the bars around the column.
    const int tileHeight = qMax(0, (m_w.height() - 84) / rows);
    const int tileWidth = tileHeight * 260 / 195;
    for (int i = 0; i < m_w.getVideoItemList()->count(); ++i) {
        WidgetVideoItem *item = m_w.getVideoItemList()->at(i);
        if (item == nullptr)
            return;
        item->setFixedSize(tileWidth, tileHeight);
        m_w.form().widgetVideo->setFixedWidth(tileWidth);
        m_w.form().labelOccupied->setFixedWidth(qMax(0, tileWidth - 50));
        m_w.state().videoItemWidth = tileWidth;
    }

    if (!m_w.state().restoreRequested || m_w.host() == nullptr || m_w.whiteBoard() == nullptr)
        return;
    m_w.host()->setFixedWidth(1024);
    m_w.host()->setMaximumWidth(QWIDGETSIZE_MAX);
    m_w.host()->setFixedHeight(710);
    m_w.host()->setMaximumHeight(QWIDGETSIZE_MAX);
    m_w.host()->showNormal();
    if (auto *board = qobject_cast<WidgetWhiteBoard *>(m_w.whiteBoard())) {
        // Showing another page and coming back redraws the page at the restored size.
        const int page = board->currentPageIndex();
        const int pages = board->pageCount();
        if (page >= 0 && page < pages) {
            board->showPage(page + 1);
            board->showPage(page);
        } else if (page == pages) {
            board->showPage(page - 1);
            board->showPage(page);
        }
    }
    m_w.host()->move(150, 150);
    m_w.state().restoreRequested = false;
    m_w.host()->resize(1066, 720);
}

void ClassVideoSelection::attachColumn()
{
    m_w.setFocus(Qt::OtherFocusReason);
    m_w.form().widget_switchmode->setCurrentIndex(m_w.modeType());
    if (m_w.getVideoItemList() == nullptr)
        return;
    const QString ownUid = GlobalCurrentUser::uid();
    for (int i = 0; i < m_w.getVideoItemList()->count(); ++i) {
        WidgetVideoItem *item = m_w.getVideoItemList()->at(i);
        if (item == nullptr)
            break;
        const QString uid = item->getUserInfo().uid;
        if (item->attachVideoView()) {
            if (m_w.userList() == nullptr)
                break;
            const bool inChannel = m_w.userList()->getIsInChannel(uid);
            if (inChannel || uid == ownUid) {
                Utility::UserInfo member;
                if (m_w.userList()->getUserByUid(uid, member) && (member.disabledFunctions & 16) != 0) {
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
            if (!isStudentRole() && inChannel && uid != ownUid)
                item->setJoined(true);
        }
        if (m_w.classRoom() != nullptr)
            m_w.classRoom()->setUserVideoWidget(uid, item->getVideoWidget());
    }
}

void ClassVideoSelection::cancelSelection()
{
    qInfo().noquote() << QStringLiteral("<selectSomeOne> start cancelSelectVideo, lastClickedVideoItem:%1")
                             .arg(address(m_w.state().lastClickedVideoItem));
    if (m_w.state().lastClickedVideoItem == nullptr)
        return;
    qInfo().noquote() << QStringLiteral("<selectSomeOne> end cancelSelectVideo, lastClickedVideoItem:%1")
                             .arg(address(m_w.state().lastClickedVideoItem));
    m_w.state().lastClickedVideoItem->switchSmallVideo();
    if (m_w.classRoom() != nullptr)
        m_w.classRoom()->setUserVideoWidget(
            m_w.state().lastClickedVideoItem->getUserInfo().uid, m_w.state().lastClickedVideoItem->getVideoWidget());
    hideSelectVideo(m_w.state().lastClickedVideoItem);
}

int ClassVideoSelection::hideSelectVideo(WidgetVideoItem *item)
{
    qInfo().noquote() << QStringLiteral(
        "<selectSomeOne> start hideSelectVideo, lastClickedVideoItem:%1, inSelecteSomeOne:%2")
                             .arg(address(m_w.state().lastClickedVideoItem))
                             .arg(int(m_w.state().selectingMember));
    if (m_w.state().lastClickedVideoItem != nullptr && item != nullptr
        && item->getUserInfo().uid == m_w.state().lastClickedVideoItem->getUserInfo().uid) {
        const QString uid = m_w.state().lastClickedVideoItem->getUserInfo().uid;
        ActionLog::instance()->actionClick(
            QStringLiteral("click_cancel_select_person"), QStringLiteral("{uid:%1}").arg(uid));
        if (m_w.bigVideo() != nullptr)
            m_w.bigVideo()->setShowType(0);
        m_w.muteVideo(uid, false);
        Utility::UserInfo member;
        if (m_w.userList() != nullptr && m_w.userList()->getUserByUid(uid, member)) {
            member.disabledFunctions &= ~16;
            m_w.userList()->fillUserByUid(member);
        }
        m_w.state().lastClickedVideoItem = nullptr;
        m_w.state().selectingMember = false;
    }
    qInfo().noquote() << QStringLiteral(
        "<selectSomeOne> end hideSelectVideo, lastClickedVideoItem:%1, inSelecteSomeOne:%2")
                             .arg(address(m_w.state().lastClickedVideoItem))
                             .arg(int(m_w.state().selectingMember));
    return 0;
}

void ClassVideoSelection::checkEnlargeVideoBeforePrizeMode(int modeType)
{
    qInfo() << "enlargeVideo: modeType:" << modeType;
    if (isStudentRole() || m_w.getVideoItemList() == nullptr)
        return;
    WidgetVideoItem *teacher = m_w.getVideoItemList()->getTeacherItem();
    if (teacher == nullptr)
        return;
    if (modeType == WidgetClassMode::kPrizeMode) {
        if (m_w.state().teacherVideoEnlarged) {
            m_w.slot_ZoomOutTchVideo();
            qInfo() << "enlargeVideo: checkEnlargeVideoBeforePrizeMode slot_ZoomOutTchVideo";
        }
        teacher->setShowEnlargeBtn(false);
        qInfo() << "enlargeVideo: setShowEnlargeBtn false";
    } else {
        teacher->setShowEnlargeBtn(true);
        qInfo() << "enlargeVideo: setShowEnlargeBtn true";
    }
}

void ClassVideoSelection::setStudentAudioButtons(const QString &uid, bool bMute)
{
    if (m_w.getVideoItemList() == nullptr)
        return;
    qInfo().noquote() << QStringLiteral("videoWidgets:%1, uid:%2, bMute:%3")
                             .arg(address(m_w.getVideoItemList()), uid)
                             .arg(int(bMute));
    for (int i = 0; i < m_w.getVideoItemList()->count(); ++i) {
        if (m_w.userList() == nullptr) {
            qWarning() << "userList is nullptr";
            break;
        }
        WidgetVideoItem *item = m_w.getVideoItemList()->at(i);
        if (item != nullptr && item->getUserInfo().type == UserList::kStudentType)
            item->setAudioBtnEnabled(!bMute);
    }
}

void ClassVideoSelection::leaveOwnTile()
{
    WidgetVideoItemList *tiles = m_w.getVideoItemList();
    WidgetVideoItem *own = tiles != nullptr ? tiles->getCurUserItem() : nullptr;
    if (own == nullptr)
        return;
    own->setJoined(false);
    own->muteVideo(true);
    if (m_w.bigVideo() != nullptr)
        m_w.bigVideo()->hide();
    if (m_w.enlargedTeacherVideo() != nullptr) {
        m_w.enlargedTeacherVideo()->setVideoVisible(false);
        qInfo() << "enlargeVideo: showView false.";
    }
}

void ClassVideoSelection::detachColumn()
{
    if (m_w.state().selectingMember)
        hideSelectVideo(m_w.state().lastClickedVideoItem);
    WidgetVideoItemList *tiles = m_w.getVideoItemList();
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
    const QRect board = m_w.form().widget_wb->geometry();
    const int x = board.x() + (board.width() - popup->width()) / 2;
    const int y = m_w.height() - m_w.form().widget_tool->height() - popup->height() - 24;
    return QPoint(x, y);
}

WidgetBigVideo *ClassVideoSelection::createBigVideo()
{
    auto *big = new WidgetBigVideo(&m_w);
    big->setDragArea(m_w.width(), m_w.height(), 50, 50);
    big->setShowType(0);
    return big;
}
