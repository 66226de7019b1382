#include "classroom/ClassReceivedMessages.h"

#include "classroom/ClassChatHooks.h"
#include "classroom/ClassWidget.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "core/EventRecord.h"
#include "session/GlobalCurrentUser.h"
#include "whiteboard/WidgetInteraction.h"

#include "ui_ClassWidget.h"

#include <QtDebug>

ClassReceivedMessages::ClassReceivedMessages(ClassWidget &window)
    : m_window(window)
{ }

ClassReceivedMessages::~ClassReceivedMessages() = default;

void ClassReceivedMessages::encourage(const ImMsgInfo &info, const EncourageMessage &data)
{
    Q_UNUSED(info)
    UserList *roster = m_window.m_userList;
    if (roster == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    Utility::UserInfo member;
    const bool known = roster->getUserByUid(data.uid, member);
    qInfo().noquote() << "slot_receiveEncourageMsg classId:" << data.classid;
    EventRecord(266, QStringLiteral("encourage_user"))
        .text(QStringLiteral("room"), m_window.m_classId)
        .number(QStringLiteral("user"), data.uid.toLongLong())
        .write();
    // A praise for someone outside the class has no tile and nothing to report.
    if (!known)
        return;
    if (!member.uid.isEmpty() && member.uid == GlobalCurrentUser::uid()) {
        const QString teacherUid = roster->getTeacher().uid;
        m_window.postEncourage(m_window.m_classId, teacherUid);
        qInfo().noquote() << "slot_receiveEncourageMsg uid:" << teacherUid.toLongLong();
    }
    m_window.setAndShowPraiseNum(member);
}

void ClassReceivedMessages::protocolVersion(const ImMsgInfo &info, int version)
{
    if (UserList *roster = m_window.m_userList)
        roster->setImProtocolVersion(info.uid, version);
}

void ClassReceivedMessages::messageWarn()
{
    if (m_window.m_interaction != nullptr && !m_window.m_chatHooks->isChatOpen())
        m_window.m_interaction->setMessageWarn(true);
}

void ClassReceivedMessages::hideMessageWidget()
{
    m_window.m_chatHooks->chatClosedQuietly();
    if (WidgetVideoItemList *tiles = m_window.m_videoWidgets)
        tiles->setStudentItemsVisible(true);
    m_window.ui->widget_spacer->setVisible(true);
    if (m_window.m_interaction != nullptr)
        m_window.m_interaction->slot_setClickedChatBnt(false);
}
