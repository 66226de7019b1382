/*
 * Keeps the award tiles bound to the members' video and drives the award scene and presentations
 * above them. enterMode either has the role panel build the tiles through CreateVideo or attaches
 * the existing ones again, and exitMode detaches them without deleting them. Joins and leaves in
 * the channel then change single tiles. Each scene timer tick advances the scene and repaints it.
 * setUpAwardArea has to run before the panel is painted, resized, shown or hidden, because those
 * handlers use the scene or the presentations without a null check.
 */
#include "classroom/PrizeModel.h"

#include "classroom/AwardScene.h"
#include "classroom/ClassSession.h"
#include "classroom/ModelWidgetVideo.h"
#include "classroom/PrizeModelAnimation.h"
#include "classroom/WidgetVideo.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "session/UserList.h"
#include "widgets/TranslatedText.h"

#include <QLayout>
#include <QPainter>
#include <QTimer>
#include <QtDebug>

// The item list shares the capabilities of the role and is created here empty; enterMode fills it
// through CreateVideo.
PrizeModel::PrizeModel(ClassRole role, ClassSession &session, QWidget *parent)
    : WidgetClassMode(parent)
    , m_session(session)
    , m_capabilities(ClassCapabilities::forRole(role))
    , m_videoItems(new WidgetVideoItemList(m_capabilities))
{
    m_modeType = kPrizeMode;
    // The award tiles draw their members' rows, as the class window's do: the joined look follows the channel.
    m_videoItems->setMembers(&session.members());
}

PrizeModel::~PrizeModel()
{
    // The tiles are children of the panel and go with it; the list only points at them.
    delete m_videoItems;
    m_videoItems = nullptr;
}

QString PrizeModel::classId() const
{
    return m_session.classId();
}

UserList *PrizeModel::roster() const
{
    return m_session.roster();
}

bool PrizeModel::inChannel(const QString &uid) const
{
    return m_session.members().member(uid).joined;
}

void PrizeModel::enterMode(WidgetVideoItemList *previousItems)
{
    setFocus(Qt::OtherFocusReason);
    UserList *users = roster();
    if (users == nullptr || m_videoItems == nullptr) {
        qWarning() << "videoWidgets or videoWidgets is NULL.";
        return;
    }
    // Done before the tiles are built or refreshed, so the award set already fits the current
    // roster.
    setAwardType(*users);

    // The items outlive exitMode, so a later entry that brings previous items only attaches them
    // again and refreshes their state from the channel and the roster.
    if (previousItems != nullptr && m_videoItems->count() > 0) {
        for (int i = 0; i < m_videoItems->count(); ++i) {
            WidgetVideoItem *item = m_videoItems->at(i);
            if (item == nullptr)
                break;
            const QString uid = item->getUserInfo().uid;
            if (item->attachVideoView()) {
                const bool joined = inChannel(uid);
                if (joined) {
                    item->muteVideo(false);
                    item->setAlertMsg(QString());
                } else {
                    item->showNotComingYet();
                }
                qInfo().noquote() << QStringLiteral("是否加入房间：") << joined;
                item->hideOverlay();
                refreshUserTile(uid);
            }
            // Called even when attaching failed, so the recorder gets the video widget of each
            // item reached.
            if (m_recordVideoView)
                m_recordVideoView(uid, item->getVideoWidget());
        }
        return;
    }

    CreateVideo(users);
    for (int i = 0; i < m_videoItems->count(); ++i) {
        WidgetVideoItem *item = m_videoItems->at(i);
        if (item == nullptr)
            break;
        if (m_recordVideoView)
            m_recordVideoView(item->getUserInfo().uid, item->getVideoWidget());
    }
}

void PrizeModel::exitMode()
{
    if (m_videoItems == nullptr)
        return;
    // Only the video is detached; the items stay in the list, which is what lets enterMode attach
    // them again.
    for (int i = m_videoItems->count() - 1; i >= 0; --i) {
        if (WidgetVideoItem *item = m_videoItems->at(i))
            item->detachVideoView();
    }
}

void PrizeModel::destoryMode()
{
    exitMode();
}

// A uid without an item is ignored, as is a call with no item list.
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

// Undoes what slot_onChannelUserLeaved did to the tile: sound and picture return, and the notice
// and overlay go. A member without a tile is only logged.
void PrizeModel::slot_onChannelUserJoined(QString uid)
{
    qInfo().noquote() << QStringLiteral("videoTxt start slot_onChannelUserJoined, uid:%1").arg(uid);
    if (WidgetVideoItem *item = m_videoItems != nullptr ? m_videoItems->getItemByUid(uid) : nullptr) {
        qInfo() << "videoTxt pItem not NULL";
        item->muteVideo(false);
        item->setVideoCrop(true);
        item->attachVideoView();
        item->setAlertMsg(QString());
        item->hideOverlay();
    }
    qInfo().noquote() << QStringLiteral("videoTxt end slot_onChannelUserJoined, uid:%1").arg(uid);
}

void PrizeModel::slot_onChannelUserLeaved(QString uid)
{
    if (WidgetVideoItem *item = m_videoItems != nullptr ? m_videoItems->getItemByUid(uid) : nullptr) {
        item->muteVideo(true);
        // The name comes from the item itself, so the notice does not depend on the roster still
        // listing the member.
        item->setAlertMsg(item->getUserInfo().name + translated("alreadyleftclassroom"));
        item->setSignalVisible(false);
        item->detachVideoView();
    }
    qDebug().noquote() << QStringLiteral("slot_onChannelUserLeaved, uid:%1").arg(uid);
}

WidgetVideoItemList *PrizeModel::getVideoItemList()
{
    return m_videoItems;
}

// ---- The award area both role panels share ----------------------------------------------------

void PrizeModel::setUpAwardArea(QWidget *area, QLayout *tileLayout, const AwardPresentations::Geometry &geometry)
{
    // The area and the layout are kept as plain pointers, so both must live as long as the panel
    // handles events.
    m_awardArea = area;
    m_tileLayout = tileLayout;
    m_scene = new AwardScene(this);
    connect(m_scene->timer(), &QTimer::timeout, this, &PrizeModel::slot_updateScene);
    m_awardTiles.clear();
    m_presentations = std::make_unique<AwardPresentations>(this, area, geometry);
}

void PrizeModel::getAllFiles(const QString &dirPath)
{
    m_giftFiles = AwardPresentations::readGiftFolder(dirPath);
}

PrizeModelAnimation *PrizeModel::presentation(const QString &uid) const
{
    return m_presentations->presentation(uid);
}

int PrizeModel::presentationCount() const
{
    return m_presentations->count();
}

ModelWidgetVideo *PrizeModel::addAwardTile(WidgetVideoItem *item)
{
    // The item's own copy is the starting value; the roster, when there is one, is asked for the
    // member's current row so that the praise count is up to date.
    Utility::UserInfo member = item->getUserInfo();
    if (const UserList *users = roster())
        users->getUserByUid(member.uid, member);
    auto *tile = new ModelWidgetVideo(m_capabilities.managesMembers, m_awardArea);
    tile->setObjectName(QStringLiteral("tileAward_%1").arg(member.uid));
    tile->addVideoItem(item);
    tile->setNickname(member.name);
    tile->setPraiseCount(member.praiseCount);
    tile->setUid(member.uid);
    m_tileLayout->addWidget(tile);
    m_awardTiles.append(tile);
    return tile;
}

bool PrizeModel::showAwardAnimation(ModelWidgetVideo *tile, int kind, bool animated, bool even)
{
    return m_presentations->showAward(tile, kind, animated, even);
}

bool PrizeModel::showGiftAnimation(ModelWidgetVideo *tile, const QString &name, bool animated)
{
    // A name missing from the gift map gives an empty path. The returned flag tells giveAward
    // whether the tile counts as awarded.
    return m_presentations->showGift(tile, m_giftFiles.value(name), animated);
}

void PrizeModel::showLastAwards()
{
    m_presentations->showLastAwards(m_awardTiles, roster(), m_giftFiles);
}

// The scene advances even while the panel is hidden; only the repaint is skipped. For a panel 600
// high the rows 0 to 299 are repainted.
void PrizeModel::slot_updateScene()
{
    m_scene->step();
    if (isVisible())
        update(0, 0, width(), height() / 2);
}

void PrizeModel::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect area(m_awardArea->mapTo(this, QPoint(0, 0)), m_awardArea->size());
    // The clip is set before the translation because it is given in panel coordinates; set
    // afterwards, it would be shifted by the area's origin a second time.
    painter.setClipRect(area);
    painter.translate(area.topLeft());
    m_scene->paint(painter, area.size());
    // Ended before the base class paints, since a widget can have only one active painter at a
    // time.
    painter.end();
    WidgetClassMode::paintEvent(event);
}

void PrizeModel::resizeEvent(QResizeEvent *event)
{
    WidgetClassMode::resizeEvent(event);
    // The presentations are moved to the tiles' new places first, and the last awards are then
    // shown again on top of that.
    m_presentations->follow(m_awardTiles);
    showLastAwards();
}

void PrizeModel::showEvent(QShowEvent *event)
{
    WidgetClassMode::showEvent(event);
    showLastAwards();
}

void PrizeModel::hideEvent(QHideEvent *event)
{
    WidgetClassMode::hideEvent(event);
    m_scene->release();
}
