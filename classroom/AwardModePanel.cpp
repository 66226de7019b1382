/*
 * Lays the class's video items in one row over an animated landscape and keeps the students' names
 * and praise counts on their tiles. The scene's timer drives slot_updateScene(), which moves the
 * tick on and asks for a repaint; paintEvent() then lets the scene draw beneath the child widgets.
 * CreateVideo() files a student's tile under its uid in m_awardTiles, where refreshUserTile()
 * finds it again.
 */
#include "classroom/AwardModePanel.h"

#include "classroom/AwardScene.h"
#include "classroom/ModelWidgetVideo.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "core/BuiltinSettings.h"
#include "session/UserList.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QtDebug>

AwardModePanel::AwardModePanel(QWidget *parent, int sceneIntervalMs)
    : PrizeModel(parent)
    , m_scene(new AwardScene(this, sceneIntervalMs))
{
    setObjectName(QStringLiteral("AwardModePanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_sceneArea = new QWidget(this);
    // The two role panels name their scene area differently.
    m_sceneArea->setObjectName(isStudentRole() ? QStringLiteral("widget_main") : QStringLiteral("widget_4"));
    layout->addWidget(m_sceneArea);
    auto *areaLayout = new QVBoxLayout(m_sceneArea);
    areaLayout->addStretch(1);
    m_tileRow = new QHBoxLayout;
    m_tileRow->setSpacing(12);
    // A stretch on each side keeps the tiles centred. CreateVideo() inserts before the last one:
    // with no tile yet count() is 2 and the first goes to index 1, the next to index 2.
    m_tileRow->addStretch(1);
    m_tileRow->addStretch(1);
    areaLayout->addLayout(m_tileRow);
    connect(m_scene->timer(), &QTimer::timeout, this, &AwardModePanel::slot_updateScene);
}

AwardModePanel::~AwardModePanel()
{
    // The tiles still exist here, as QWidget deletes its children only in its own destructor,
    // after this body.
    destoryMode();
}

void AwardModePanel::slot_updateScene()
{
    m_scene->step();
    if (isVisible())
        update(0, 0, width(), height() / 2);
}

void AwardModePanel::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.translate(m_sceneArea->pos());
    m_scene->paint(painter, m_sceneArea->size());
    // Ended before the base class paints, since a widget takes only one active painter at a time.
    painter.end();
    PrizeModel::paintEvent(event);
}

void AwardModePanel::CreateVideo(UserList *users)
{
    ++m_createCount;
    m_videoItems->addWidgets(users, m_sceneArea);
    for (int i = 0; i < m_videoItems->count(); ++i) {
        WidgetVideoItem *item = m_videoItems->at(i);
        if (item == nullptr)
            continue;
        const Utility::UserInfo member = item->getUserInfo();
        item->attachVideoView();
        item->hideOverlay();
        if (member.type != UserList::kStudentType) {
            item->setFixedSize(252, 216);
            m_tileRow->insertWidget(m_tileRow->count() - 1, item, 0, Qt::AlignBottom);
            continue;
        }
        auto *tile = new ModelWidgetVideo(m_sceneArea);
        tile->setUid(member.uid);
        tile->addVideoItem(item);
        m_awardTiles.insert(member.uid, tile);
        m_tileRow->insertWidget(m_tileRow->count() - 1, tile, 0, Qt::AlignBottom);
        // Looks the tile up in m_awardTiles, so it has to come after the insert.
        refreshUserTile(member.uid);
    }
}

void AwardModePanel::refreshUserTile(const QString &uid)
{
    ++m_refreshCount;
    ModelWidgetVideo *tile = m_awardTiles.value(uid);
    Utility::UserInfo member;
    // An unknown uid gives a null tile; without a member record the tile keeps what it showed.
    if (tile == nullptr || m_userList == nullptr || !m_userList->getUserByUid(uid, member))
        return;
    tile->setNickname(member.name);
    tile->setPraiseCount(member.praiseCount);
}

void AwardModePanel::setAwardType(const UserList &users)
{
    // The award sets arrive with award giving; until then every member sees the one set.
    qInfo().noquote() << QStringLiteral("award mode entered with %1 members").arg(users.size());
}
