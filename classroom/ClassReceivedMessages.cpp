#include "classroom/ClassReceivedMessages.h"

#include "classroom/ClassChatHooks.h"
#include "classroom/ClassLogReports.h"
#include "classroom/ClassPraise.h"
#include "classroom/ClassWidget.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "core/EventRecord.h"
#include "session/GlobalCurrentUser.h"
#include "whiteboard/WidgetInteraction.h"

#include <QtDebug>

ClassReceivedMessages::ClassReceivedMessages(ClassWidget &window)
    : m_window(window)
{ }

ClassReceivedMessages::~ClassReceivedMessages() = default;

void ClassReceivedMessages::encourage(const ImMsgInfo &info, const EncourageMessage &data)
{
    Q_UNUSED(info)
    UserList *roster = m_window.userList();
    if (roster == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    Utility::UserInfo member;
    const bool known = roster->getUserByUid(data.uid, member);
    qInfo().noquote() << "slot_receiveEncourageMsg classId:" << data.classid;
    EventRecord(266, QStringLiteral("encourage_user"))
        .text(QStringLiteral("room"), m_window.state().classId)
        .number(QStringLiteral("user"), data.uid.toLongLong())
        .write();
    // A praise for someone outside the class has no tile and nothing to report.
    if (!known)
        return;
    if (!member.uid.isEmpty() && member.uid == GlobalCurrentUser::uid()) {
        const QString teacherUid = roster->getTeacher().uid;
        m_window.logReports()->postEncourage(m_window.state().classId, teacherUid);
        qInfo().noquote() << "slot_receiveEncourageMsg uid:" << teacherUid.toLongLong();
    }
    m_window.praise()->setAndShowPraiseNum(member);
}

void ClassReceivedMessages::protocolVersion(const ImMsgInfo &info, int version)
{
    if (UserList *roster = m_window.userList())
        roster->setImProtocolVersion(info.uid, version);
}

void ClassReceivedMessages::messageWarn()
{
    if (m_window.interaction() != nullptr && !m_window.chatHooks()->isChatOpen())
        m_window.interaction()->setMessageWarn(true);
}

void ClassReceivedMessages::hideMessageWidget()
{
    m_window.chatHooks()->chatClosedQuietly();
    if (WidgetVideoItemList *tiles = m_window.getVideoItemList())
        tiles->setStudentItemsVisible(true);
    m_window.form().widget_spacer->setVisible(true);
    if (m_window.interaction() != nullptr)
        m_window.interaction()->slot_setClickedChatBnt(false);
}
