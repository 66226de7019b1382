#include "classroom/ClassPraise.h"

#include "classroom/ClassWidget.h"
#include "classroom/PraiseEffectsWidget.h"
#include "classroom/WidgetAwardsList.h"
#include "classroom/WidgetClassRoom.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "platform/media/AVPlayer.h"
#include "protocol/EncourageMessage.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"

#include <QtDebug>

ClassPraise::ClassPraise(ClassWidget &window)
    : m_w(window)
{
    QObject::connect(&window.session(), &ClassSession::memberPraised, &window,
        [this](const Utility::UserInfo &member) { setAndShowPraiseNum(member); });
}

ClassPraise::~ClassPraise()
{
    // The animation lives in the container, which may outlast the window.
    delete m_animation.data();
}

PraiseEffectsWidget *ClassPraise::animation() const
{
    return m_animation.data();
}

void ClassPraise::sendEncourage(const Utility::UserInfo &member, const QString &teacherUid)
{
    EncourageMessage data;
    data.classid = m_w.state().classId;
    data.type = 1;
    data.uid = member.uid;
    data.name = member.name;
    data.score = 0;
    SendAndReceiveMsg::instance()->sendChannelMsg(data, SendAndReceiveMsg::MsgType_Encourage, teacherUid);
}

void ClassPraise::clickePraise(const Utility::UserInfo &user)
{
    UserList *roster = m_w.userList();
    if (roster == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    sendEncourage(user, roster->getTeacher().uid);
    Utility::UserInfo member;
    roster->getUserByUid(user.uid, member);
    setAndShowPraiseNum(member);
}

void ClassPraise::countPraise(const QString &uid)
{
    UserList *roster = m_w.userList();
    if (roster == nullptr)
        return;
    Utility::UserInfo record;
    if (!roster->getUserByUid(uid, record))
        return;
    record.praiseCount += 1;
    roster->fillUserByUid(record);
    WidgetVideoItemList *tiles = m_w.getVideoItemList();
    if (WidgetVideoItem *tile = tiles != nullptr ? tiles->getItemByUid(uid) : nullptr)
        tile->setPraiseCount(record.praiseCount);
}

void ClassPraise::sendPraise(const QList<QString> &uids)
{
    for (const QString &uid : uids) {
        UserList *roster = m_w.userList();
        if (roster == nullptr)
            return;
        Utility::UserInfo member;
        if (!roster->getUserByUid(uid, member)) {
            qCritical().noquote() << "Get userinfo by uid " + uid + " failed.";
            return;
        }
        sendEncourage(member, roster->getTeacher().uid);
        countPraise(uid);
    }
    if (!isAnimating())
        showTrophyCartoon(uids);
}

void ClassPraise::setAndShowPraiseNum(const Utility::UserInfo &member)
{
    if (m_w.userList() == nullptr) {
        qWarning() << "setAndShowPraiseNum: userList is nullptr";
        return;
    }
    countPraise(member.uid);
    WidgetVideoItemList *tiles = m_w.getVideoItemList();
    WidgetVideoItem *tile = tiles != nullptr ? tiles->getItemByUid(member.uid) : nullptr;
    if (isAnimating() || tile == nullptr)
        return;
    auto *show = new PraiseEffectsWidget(
        m_w.host() != nullptr ? static_cast<QWidget *>(m_w.host()) : &m_w, false, soundPlayer());
    show->setVideoItem(tile);
    play(show);
}

void ClassPraise::showTrophyCartoon(const QList<QString> &uids)
{
    QList<QWidget *> targets;
    WidgetVideoItemList *tiles = m_w.getVideoItemList();
    for (const QString &uid : uids) {
        if (WidgetVideoItem *tile = tiles != nullptr ? tiles->getItemByUid(uid) : nullptr)
            targets << tile;
    }
    if (targets.isEmpty()) {
        qCritical() << "showTrophyCartoon student video item is null.";
        return;
    }
    auto *show = new PraiseEffectsWidget(
        m_w.host() != nullptr ? static_cast<QWidget *>(m_w.host()) : &m_w, true, soundPlayer());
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
    QObject::connect(animation, &PraiseEffectsWidget::signal_close, &m_w, [this, animation] {
        if (m_animation == animation)
            m_animation.clear();
        animation->deleteLater();
    });
    animation->show();
    animation->raise();
}

void ClassPraise::awardsClosed()
{
    m_w.state().awardsShown = false;
    m_w.setFocus(Qt::OtherFocusReason);
}

void ClassPraise::clickCutImage()
{
    if (m_w.state().pressShift)
        m_w.window()->showMinimized();
    qDebug() << "slot_clickCutImage isPressShift:" << m_w.state().pressShift;
    emit m_w.signal_startCutImage();
}

void ClassPraise::clickCutImageFinish()
{
    if (m_w.window()->isMinimized())
        m_w.window()->showNormal();
    qDebug() << "slot_clickCutImage isPressShift:" << m_w.state().pressShift;
}

WidgetAwardsList *ClassPraise::createAwardsList()
{
    auto *list = new WidgetAwardsList(&m_w);
    list->hide();
    QObject::connect(list, &WidgetAwardsList::signal_awardsWidgetClose, &m_w, [this] { awardsClosed(); });
    QObject::connect(
        list, &WidgetAwardsList::signal_sendPraise, &m_w, [this](const QList<QString> &uids) { sendPraise(uids); });
    return list;
}
