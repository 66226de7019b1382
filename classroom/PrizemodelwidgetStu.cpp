/*
 * Lays out the student's award scene and turns award commands from the class session into
 * animations on the tiles of the awarded students. CreateVideo sorts the video items: the
 * teacher's goes into a layout of its own, the others become award tiles. The tiles in
 * m_awardTiles are then searched by uid, by refreshUserTile for a new praise count and by
 * slot_PrizePresentation for the students a command names. An award that could be shown is also
 * noted in the roster as the member's last one, and the command ends in an event record.
 */
#include "classroom/PrizemodelwidgetStu.h"

#include "classroom/AwardPresentations.h"
#include "classroom/AwardScene.h"
#include "classroom/ClassSession.h"
#include "classroom/ModelWidgetVideo.h"
#include "classroom/PrizeModelAnimation.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "core/EventRecord.h"
#include "core/Paths.h"
#include "session/GlobalCurrentUser.h"
#include "session/UserList.h"
#include "ui_PrizemodelwidgetStu.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QtDebug>

namespace {

QString address(const void *p)
{
    return QString::number(quintptr(p), 16);
}

} // namespace

PrizemodelwidgetStu::PrizemodelwidgetStu(ClassSession &session, QWidget *parent)
    : PrizeModel(ClassRole::Student, session, parent)
    , ui(std::make_unique<Ui::PrizemodelwidgetStu>())
{
    connect(&session, &ClassSession::awardControlReceived, this, &PrizemodelwidgetStu::slot_PrizePresentation);
    ui->setupUi(this);
    // Has to follow setupUi, which creates the two widgets handed over here.
    setUpAwardArea(ui->widget_main, ui->studentsvideoLayout,
        AwardPresentations::Geometry {-60, 160, PrizeModelAnimation::kStudentRise});
    getAllFiles(joinPath(resourcesDir(), QStringLiteral("gift")));
}

PrizemodelwidgetStu::~PrizemodelwidgetStu()
{
    // The members of this class are destroyed only after this body, so the ui is still there while
    // the mode is taken down.
    destoryMode();
}

void PrizemodelwidgetStu::initGiftInfo()
{
    getAllFiles(joinPath(resourcesDir(), QStringLiteral("gift")));
}

QString PrizemodelwidgetStu::currentClassId() const
{
    return classId();
}

void PrizemodelwidgetStu::setAwardType(const UserList &users)
{
    Q_UNUSED(users)
}

void PrizemodelwidgetStu::CreateVideo(UserList *users)
{
    qInfo().noquote() << QStringLiteral("CreateVideo()  this:%1").arg(address(this));
    m_videoItems->addWidgets(users, this);
    const QString ownUid = GlobalCurrentUser::uid();
    for (int i = 0; i < m_videoItems->count(); ++i) {
        WidgetVideoItem *item = m_videoItems->at(i);
        // A null item ends the whole pass, not just this step.
        if (item == nullptr)
            break;
        item->setSignalVisible(false);
        item->muteVideo(false);
        // An item whose view cannot be attached gets no place in the scene: it is neither laid out
        // nor made an award tile.
        if (!item->attachVideoView())
            continue;
        const Utility::UserInfo member = item->getUserInfo();
        if (member.type == UserList::kTeacherType) {
            item->setAlertMsg(QString());
            item->setFixedWidth(264);
            ui->teacherLayout->addWidget(item);
            continue;
        }
        item->hideOverlay();
        if (users == nullptr) {
            qWarning() << "userList is nullptr";
            break;
        }
        const bool memberInChannel = inChannel(member.uid);
        // The student's own tile counts as joined even while the channel does not list the own uid
        // yet. An empty own uid matches nobody.
        const bool joined = memberInChannel || (!ownUid.isEmpty() && member.uid == ownUid);
        item->setAlertMsg(joined ? QString() : QStringLiteral("小伙伴正在赶来..."));
        qInfo().noquote() << QStringLiteral("是否加入房间：") << memberInChannel;
        addAwardTile(item);
    }
}

void PrizemodelwidgetStu::refreshUserTile(const QString &uid)
{
    for (ModelWidgetVideo *tile : qAsConst(m_awardTiles)) {
        if (tile->uid() != uid)
            continue;
        if (roster() == nullptr) {
            qWarning() << "userList is nullptr";
            return;
        }
        Utility::UserInfo member;
        // A uid the roster does not know keeps the count its tile shows now.
        if (roster()->getUserByUid(uid, member))
            tile->setPraiseCount(member.praiseCount);
        return;
    }
}

void PrizemodelwidgetStu::slot_PrizePresentation(ImMsgInfo info, PrizeModelAwardControl protocol)
{
    Q_UNUSED(info)
    // The dispatcher lets only the class's teacher through; an award of another class is no award here.
    const QString classId = currentClassId();
    // The empty check comes first because a command without a class id would otherwise match a
    // client that has no class.
    if (classId.isEmpty() || protocol.classid != classId) {
        qWarning().noquote()
            << QStringLiteral("award of class %1 dropped: this is class %2").arg(protocol.classid, classId);
        return;
    }
    const QString awardText = QString::number(protocol.awardid);
    for (const QString &uid : qAsConst(protocol.sids)) {
        for (int i = 0; i < m_awardTiles.size(); ++i) {
            ModelWidgetVideo *tile = m_awardTiles.at(i);
            if (tile->uid() != uid)
                continue;
            // Ids up to kLastBuiltinKind are played by number; a higher one is looked up as a gift
            // under its decimal text. The last argument alternates with the tile's position: true
            // for tiles 0 and 2, false for 1 and 3.
            const bool shown = protocol.awardid <= AwardPresentations::kLastBuiltinKind
                ? showAwardAnimation(tile, protocol.awardid, true, i % 2 == 0)
                : showGiftAnimation(tile, awardText, true);
            // An animation that did not start leaves the member's last award as it was.
            if (!shown)
                continue;
            if (roster() == nullptr) {
                qWarning() << "userList is nullptr";
                return;
            }
            Utility::UserInfo member;
            if (roster()->getUserByUid(uid, member)) {
                // The member is a local object, so the new value has to be written back with
                // fillUserByUid.
                member.lastAwardId = awardText;
                roster()->fillUserByUid(member);
            }
        }
    }
    qInfo().noquote()
        << QStringLiteral("classId :%1,tid :%2,awardid :%3").arg(protocol.classid, protocol.tid).arg(protocol.awardid);
    if (protocol.sids.isEmpty())
        return;
    QJsonArray users;
    // The uids stay strings: 12 and 15 are recorded as ["12","15"]. The list is the command's own,
    // so it also names students without a tile here.
    for (const QString &uid : qAsConst(protocol.sids))
        users.append(uid);
    EventRecord(267, QStringLiteral("award_user"))
        .text(QStringLiteral("room"), protocol.classid)
        .number(QStringLiteral("type"), protocol.awardid)
        .json(QStringLiteral("user"), QString::fromUtf8(QJsonDocument(users).toJson(QJsonDocument::Compact)))
        .write();
}
