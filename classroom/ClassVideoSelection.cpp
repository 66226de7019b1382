#include "classroom/ClassVideoSelection.h"

#include "classroom/ClassChatHooks.h"
#include "classroom/ClassFunctionControl.h"
#include "classroom/ClassTeacherVideoEnlarge.h"
#include "classroom/ClassWidget.h"
#include "classroom/WidgetAwardsList.h"
#include "classroom/WidgetBigVideo.h"
#include "classroom/WidgetClassRoom.h"
#include "classroom/WidgetVideo.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "classroom/WidgetVideoItemS.h"
#include "core/BuiltinSettings.h"
#include "core/Translatelanguage.h"
#include "protocol/FunctionControl.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "session/GlobalCurrentUser.h"
#include "whiteboard/WidgetColorPallet.h"
#include "whiteboard/WidgetInteraction.h"
#include "whiteboard/WidgetPens.h"

#include <QMetaObject>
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
    m_w.hideSelectVideo(item);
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
        m_w.colorPallet()->move(m_w.placePopup(m_w.colorPallet()));
    placePenPopup(m_w.pensPopup());
    placeSelectedVideo();
    if (m_w.bigVideo() != nullptr)
        m_w.bigVideo()->setDragArea(m_w.width(), m_w.height(), 50, 50);
    // Once the resize has been handled, so the window's new geometry is in place.
    QMetaObject::invokeMethod(
        &m_w, [window = &m_w] { window->videoEnlarge()->placeEnlarged(); }, Qt::QueuedConnection);
    m_w.adjustVideoWidget();
    m_w.update();
    if (m_w.chatHooks() != nullptr)
        m_w.chatHooks()->place();
    if (WidgetAwardsList *awards = m_w.awardsList())
        awards->move(m_w.width() / 2 - 240, m_w.height() - awards->height() - 60);
}
