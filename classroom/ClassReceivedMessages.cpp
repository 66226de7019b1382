#include "classroom/ClassReceivedMessages.h"

#include "classroom/ClassSession.h"
#include "core/EventRecord.h"
#include "session/GlobalCurrentUser.h"
#include "session/UserList.h"

#include <QtDebug>

ClassReceivedMessages::ClassReceivedMessages(ClassSession &session)
    : m_session(session)
{ }

ClassReceivedMessages::~ClassReceivedMessages() = default;

void ClassReceivedMessages::encourage(const ImMsgInfo &info, const EncourageMessage &data)
{
    Q_UNUSED(info)
    UserList *roster = m_session.roster();
    if (roster == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    Utility::UserInfo member;
    const bool known = roster->getUserByUid(data.uid, member);
    qInfo().noquote() << "slot_receiveEncourageMsg classId:" << data.classid;
    EventRecord(266, QStringLiteral("encourage_user"))
        .text(QStringLiteral("room"), m_session.classId())
        .number(QStringLiteral("user"), data.uid.toLongLong())
        .write();
    // A praise for someone outside the class has no tile and nothing to report.
    if (!known)
        return;
    if (!member.uid.isEmpty() && member.uid == GlobalCurrentUser::uid()) {
        const QString teacherUid = roster->getTeacher().uid;
        emit m_session.ownPraiseReceived(teacherUid);
        qInfo().noquote() << "slot_receiveEncourageMsg uid:" << teacherUid.toLongLong();
    }
    m_session.m_members->countPraise(member.uid);
    emit m_session.memberPraised(member);
}

void ClassReceivedMessages::protocolVersion(const ImMsgInfo &info, int version)
{
    // Every message of a member says it again: only a change is recorded (and logged), so a member's flood of
    // messages writes nothing here.
    UserList *roster = m_session.roster();
    const auto member = roster ? roster->findMember(info.uid) : std::nullopt;
    if (member && member->imProtocolVersion != version)
        roster->setImProtocolVersion(info.uid, version);
}

void ClassReceivedMessages::messageWarn()
{
    emit m_session.messageWarned();
}
