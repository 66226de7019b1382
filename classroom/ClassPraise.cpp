/*
 * Turns praise into a call to the session and an animation over the class window. A praise from
 * one tile and a batch from the awards list both go to the session, which does the counting; the
 * tiles are looked up here only to aim the animation. Both kinds of animation share one slot,
 * m_animation, so while it is filled a further praise is passed on without an effect of its own.
 * The awards list must be created before the class starts, since the roster is handed only to a
 * list that exists.
 */
#include "classroom/ClassPraise.h"

#include "classroom/ClassSession.h"
#include "classroom/PraiseEffectsWidget.h"
#include "classroom/WidgetAwardsList.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "platform/media/AVPlayer.h"

#include <QEvent>
#include <QtDebug>

ClassPraise::ClassPraise(ClassSession &session, const Widgets &widgets)
    : m_session(session)
    , m_widgets(widgets)
{
    connect(&session, &ClassSession::memberPraised, this, &ClassPraise::setAndShowPraiseNum);
    // The roster goes with the container's: the list lets go of it too.
    connect(&session, &ClassSession::rosterReleased, this, [this] {
        if (m_awardsList != nullptr)
            m_awardsList->setUserList(nullptr);
    });
    // The awards list keeps its place above the tool bar as the window changes its size.
    widgets.window->installEventFilter(this);
}

// The body runs before the members are destroyed, so a running animation goes while the sound
// player it was handed still exists. With none running the pointer is null and the delete does
// nothing.
ClassPraise::~ClassPraise()
{
    // The animation lives in the container, which may outlast the window.
    delete m_animation.data();
}

bool ClassPraise::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widgets.window && event->type() == QEvent::Resize && m_awardsList != nullptr) {
        QWidget *window = m_widgets.window;
        // In a window of 1280 by 720 a list 400 high lands at x = 640 - 240 = 400 and y = 720 -
        // 400 - 60 = 260.
        m_awardsList->move(window->width() / 2 - 240, window->height() - m_awardsList->height() - 60);
    }
    return QObject::eventFilter(watched, event);
}

PraiseEffectsWidget *ClassPraise::animation() const
{
    return m_animation.data();
}

void ClassPraise::clickePraise(const Utility::UserInfo &user)
{
    UserList *roster = m_session.roster();
    if (roster == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    m_session.praise(user);
    Utility::UserInfo member;
    // Read after the praise, so the animation gets the roster's record as it is now, not the
    // caller's copy.
    roster->getUserByUid(user.uid, member);
    setAndShowPraiseNum(member);
}

void ClassPraise::sendPraise(const QList<QString> &uids)
{
    for (const QString &uid : uids) {
        // Fetched anew for each uid, so a roster released during the loop ends it instead of
        // leaving a stale pointer.
        UserList *roster = m_session.roster();
        if (roster == nullptr)
            return;
        Utility::UserInfo member;
        if (!roster->getUserByUid(uid, member)) {
            qCritical().noquote() << "Get userinfo by uid " + uid + " failed.";
            return;
        }
        m_session.praise(member);
    }
    if (!isAnimating())
        showTrophyCartoon(uids);
}

void ClassPraise::setAndShowPraiseNum(const Utility::UserInfo &member)
{
    if (m_session.roster() == nullptr) {
        qWarning() << "setAndShowPraiseNum: userList is nullptr";
        return;
    }
    WidgetVideoItemList *tiles = m_widgets.tiles;
    WidgetVideoItem *tile = tiles != nullptr ? tiles->getItemByUid(member.uid) : nullptr;
    if (isAnimating() || tile == nullptr)
        return;
    auto *show = new PraiseEffectsWidget(m_widgets.effectsParent, false, soundPlayer());
    show->setVideoItem(tile);
    play(show);
}

void ClassPraise::showTrophyCartoon(const QList<QString> &uids)
{
    QList<QWidget *> targets;
    WidgetVideoItemList *tiles = m_widgets.tiles;
    for (const QString &uid : uids) {
        // A uid without a tile is passed over: of three uids with one tile missing, the trophy is
        // aimed at the other two.
        if (WidgetVideoItem *tile = tiles != nullptr ? tiles->getItemByUid(uid) : nullptr)
            targets << tile;
    }
    if (targets.isEmpty()) {
        qCritical() << "showTrophyCartoon student video item is null.";
        return;
    }
    auto *show = new PraiseEffectsWidget(m_widgets.effectsParent, true, soundPlayer());
    show->setVideoItems(targets);
    play(show);
}

QtAV::AVPlayer *ClassPraise::soundPlayer()
{
    if (!m_sound)
        m_sound = std::make_unique<QtAV::AVPlayer>();
    return m_sound.get();
}

void ClassPraise::play(PraiseEffectsWidget *animation)
{
    m_animation = animation;
    animation->setAttribute(Qt::WA_ShowModal);
    connect(animation, &PraiseEffectsWidget::signal_close, this, [this, animation] {
        // The slot is emptied at once, so the next praise can animate before the event loop
        // deletes this widget. It is deleted later because it is still emitting the signal here.
        if (m_animation == animation)
            m_animation.clear();
        animation->deleteLater();
    });
    animation->show();
    animation->raise();
}

void ClassPraise::awardsClosed()
{
    m_widgets.window->setFocus(Qt::OtherFocusReason);
}

WidgetAwardsList *ClassPraise::createAwardsList()
{
    auto *list = new WidgetAwardsList(m_widgets.window);
    list->hide();
    m_awardsList = list;
    connect(list, &WidgetAwardsList::signal_awardsWidgetClose, this, [this] { awardsClosed(); });
    connect(list, &WidgetAwardsList::signal_sendPraise, this, [this](const QList<QString> &uids) { sendPraise(uids); });
    // A student's check follows the member coming into the channel or leaving it.
    connect(&m_session.members(), &ClassMembers::joinedChanged, list,
        &WidgetAwardsList::slot_onUpdateStudentInChannelState);
    return list;
}

void ClassPraise::startClass()
{
    if (m_awardsList != nullptr)
        m_awardsList->setUserList(m_session.roster(), &m_session.members());
}
