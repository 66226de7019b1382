#include "classroom/PrizeModel.h"

#include "classroom/WidgetClassRoom.h"
#include "classroom/WidgetVideo.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "core/Translatelanguage.h"
#include "session/UserList.h"

#include <QtDebug>

namespace {

QString translated(const char *id)
{
    return Translatelanguage::instance()->translate(QLatin1String(id), 0);
}

} // namespace

PrizeModel::PrizeModel(QWidget *parent)
    : WidgetClassMode(parent)
    , m_videoItems(new WidgetVideoItemList)
{
    m_modeType = kPrizeMode;
}

PrizeModel::~PrizeModel()
{
    // The tiles are children of the panel and go with it; the list only points at them.
    delete m_videoItems;
    m_videoItems = nullptr;
}

void PrizeModel::enterMode(WidgetClassRoom *room, WidgetVideoItemList *previousItems)
{
    setFocus(Qt::OtherFocusReason);
    if (room != nullptr) {
        m_userList = room->getUserList();
        m_classId = room->classId();
    }
    if (m_userList == nullptr || m_videoItems == nullptr) {
        qWarning() << "videoWidgets or videoWidgets is NULL.";
        return;
    }
    setAwardType(*m_userList);

    if (previousItems != nullptr && m_videoItems->count() > 0) {
        for (int i = 0; i < m_videoItems->count(); ++i) {
            WidgetVideoItem *item = m_videoItems->at(i);
            if (item == nullptr)
                break;
            const QString uid = item->getUserInfo().uid;
            if (item->attachVideoView()) {
                const bool inChannel = m_userList->getIsInChannel(uid);
                if (inChannel) {
                    item->muteVideo(false);
                    item->setAlertMsg(QString());
                } else {
                    item->muteVideo(true);
                    item->setAlertMsg(translated("notcomingyet"));
                    item->setSignalVisible(false);
                }
                qInfo().noquote() << QStringLiteral("是否加入房间：") << inChannel;
                item->hideOverlay();
                refreshUserTile(uid);
            }
            if (m_room != nullptr)
                m_room->setUserVideoWidget(uid, item->getVideoWidget());
        }
        return;
    }

    CreateVideo(m_userList);
    for (int i = 0; i < m_videoItems->count(); ++i) {
        WidgetVideoItem *item = m_videoItems->at(i);
        if (item == nullptr)
            break;
        if (m_room != nullptr)
            m_room->setUserVideoWidget(item->getUserInfo().uid, item->getVideoWidget());
    }
}

void PrizeModel::exitMode()
{
    if (m_videoItems == nullptr)
        return;
    for (int i = m_videoItems->count() - 1; i >= 0; --i) {
        if (WidgetVideoItem *item = m_videoItems->at(i))
            item->detachVideoView();
    }
}

void PrizeModel::destoryMode()
{
    exitMode();
}

void PrizeModel::switchUserVideo(const QString &uid, bool attach)
{
    WidgetVideoItem *item = m_videoItems != nullptr ? m_videoItems->getItemByUid(uid) : nullptr;
    if (item == nullptr)
        return;
    if (attach)
        item->attachVideoView();
    else
        item->detachVideoView();
}

void PrizeModel::slot_onChannelUserJoined(QString uid)
{
    qInfo().noquote() << QStringLiteral("videoTxt start slot_onChannelUserJoined, uid:%1").arg(uid);
    if (WidgetVideoItem *item = m_videoItems != nullptr ? m_videoItems->getItemByUid(uid) : nullptr) {
        qInfo() << "videoTxt pItem not NULL";
        item->muteVideo(false);
        item->setVideoCrop(true);
        item->attachVideoView();
        item->setJoined(true);
        item->setAlertMsg(QString());
        item->hideOverlay();
    }
    if (m_userList != nullptr) {
        m_userList->setIsInChannel(uid, true);
        qInfo().noquote() << QStringLiteral("setIsChannel uid: %1 true").arg(uid);
    }
    qInfo().noquote() << QStringLiteral("videoTxt end slot_onChannelUserJoined, uid:%1").arg(uid);
}

void PrizeModel::slot_onChannelUserLeaved(QString uid)
{
    if (WidgetVideoItem *item = m_videoItems != nullptr ? m_videoItems->getItemByUid(uid) : nullptr) {
        item->muteVideo(true);
        item->setAlertMsg(item->getUserInfo().name + translated("alreadyleftclassroom"));
        item->setSignalVisible(false);
        item->detachVideoView();
        item->setJoined(false);
    }
    if (m_userList != nullptr) {
        m_userList->setIsInChannel(uid, false);
        qInfo().noquote() << QStringLiteral("setIsChannel uid: %1 false").arg(uid);
    }
    qDebug().noquote() << QStringLiteral("slot_onChannelUserLeaved, uid:%1").arg(uid);
}

WidgetVideoItemList *PrizeModel::getVideoItemList()
{
    return m_videoItems;
}
