#include "classroom/ClassChatHooks.h"

#include "chat/ChatEventRecord.h"
#include "chat/WidgetChat.h"
#include "chat/WidgetChatBase.h"
#include "chat/WidgetChatDisplay.h"
#include "chat/WidgetChatItem.h"
#include "chat/WidgetChatStu.h"
#include "classroom/ClassDemands.h"
#include "classroom/ClassWidget.h"
#include "classroom/TeacherNewCourseTips.h"
#include "core/BuiltinSettings.h"
#include "core/GlobalDataMgr.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "session/GlobalCurrentUser.h"
#include "session/UserList.h"
#include "whiteboard/IClassWindowTools.h"
#include "whiteboard/WidgetInteraction.h"
#include "whiteboard/WidgetWhiteBoard.h"

#include <QPushButton>
#include <QtDebug>

#include <algorithm>

namespace {
constexpr int kChatType = 3;
}

ClassChatHooks::ClassChatHooks(ClassWidget &window)
    : m_window(window)
{
    QObject::connect(&window.session(), &ClassSession::messageWarned, &window, [this] {
        if (m_window.interaction() != nullptr && !m_chatOpen)
            m_window.interaction()->setMessageWarn(true);
    });
}

void ClassChatHooks::connectChatButton(QWidget *toolBar)
{
    // A window that is the tool bar's host gets the click through that interface already.
    if (toolBar == nullptr || dynamic_cast<IClassWindowTools *>(&m_window) != nullptr)
        return;
    if (auto *button = toolBar->findChild<QPushButton *>(QStringLiteral("btnChat")))
        QObject::connect(button, &QPushButton::clicked, &m_window, [this] { toggleChat(); });
}

WidgetChatBase *ClassChatHooks::createChat()
{
    WidgetChatBase *chat = isStudentRole() ? static_cast<WidgetChatBase *>(new WidgetChatStu(&m_window))
                                           : static_cast<WidgetChatBase *>(new WidgetChat(&m_window));
    chat->hide();
    connectChat(chat);
    return chat;
}

WidgetChatDisplay *ClassChatHooks::createDisplay(QWidget *board)
{
    auto *display = new WidgetChatDisplay(board);
    display->hide();
    return display;
}

void ClassChatHooks::connectChat(WidgetChatBase *chat)
{
    QObject::connect(chat, &WidgetChatBase::signal_sendChatMsg, &m_window,
        [this](const QString &content, const QString &msgId) { ownPhraseSent(content, msgId); });
    QObject::connect(chat, &WidgetChatBase::signal_closeChatWidget, &m_window, [this] { chatClosed(); });
    SendAndReceiveMsg *msg = SendAndReceiveMsg::instance();
    QObject::connect(msg, &SendAndReceiveMsg::signal_receiveChatMsg, &m_window,
        [this](const ImMsgInfo &info, const ChatMessage &message) { receivePhrase(info, message); });
    QObject::connect(msg, &SendAndReceiveMsg::signal_onChatOkMsg, &m_window,
        [this](const QString &content, const QString &msgId) { ownPhraseSent(content, msgId); });
    QObject::connect(msg, &SendAndReceiveMsg::signal_receiveVistrelHelpdeskMsg, &m_window,
        [this](const ImMsgInfo &info, const VistrelHelpdeskEntity &entity) { receiveHelpdeskNotice(info, entity); });
}

void ClassChatHooks::startClass()
{
    WidgetChatBase *panel = m_window.chatWidget();
    if (panel == nullptr) {
        qInfo() << "newchat: pWidgetChatBase is null.";
        return;
    }
    panel->setClassInfo(m_window.state().classInfo);
    panel->setClassIdAndUserList(m_window.state().classId, m_window.userList());
    QObject::connect(&m_window, &ClassWidget::signal_releaseUserList, panel, &WidgetChatBase::slot_releaseUserList,
        Qt::UniqueConnection);
    fillPhrases();
}

void ClassChatHooks::fillPhrases()
{
    WidgetChatBase *panel = m_window.chatWidget();
    if (!isStudentRole()) {
        const QVector<ClassUserInfo> &students = m_window.state().classInfo.students;
        for (int i = 0; i < students.size(); ++i) {
            const ClassUserInfo &student = students.at(i);
            qInfo().noquote()
                << QStringLiteral("newchat: i: %1, pic: %2, nickname: %3").arg(i).arg(student.pic, student.nickname);
            panel->setStudentInfo(student.pic, student.nickname, i);
        }
    }
    addPhraseRows();
}

void ClassChatHooks::addPhraseRows()
{
    WidgetChatBase *panel = m_window.chatWidget();
    GlobalDataMgr *data = GlobalDataMgr::instance();
    if (isStudentRole()) {
        const int count = data->msgForStudentList().size();
        for (int i = 0; i < count; ++i)
            panel->addExpression(data->getStudentCommonMsg(i), i);
        return;
    }
    const int count = data->msgForTeacherList().size();
    for (int i = 0; i < count; ++i)
        panel->addExpression(WidgetChat::teacherPhrase(i), i);
}

void ClassChatHooks::toggleChat()
{
    const bool open = !m_chatOpen;
    m_chatOpen = open;
    ChatEventRecord::writeWindow(open, m_window.state().classId);
    WidgetChatBase *panel = m_window.chatWidget();
    if (panel != nullptr) {
        if (open) {
            // The phrase lists come with the program's start-up answers; a class entered before they
            // arrived gets its rows when the panel first opens.
            if (panel->expressionRows().isEmpty())
                addPhraseRows();
            place();
            panel->show();
            panel->raise();
        } else {
            panel->resetSelection();
            panel->hide();
        }
    }
    if (m_window.interaction() != nullptr)
        m_window.interaction()->slot_setClickedChatBnt(open);
}

void ClassChatHooks::chatClosed()
{
    qInfo() << "newchat: slot_receiveChatWidgetClose";
    m_chatOpen = false;
    m_window.setFocus(Qt::OtherFocusReason);
    ChatEventRecord::writeWindow(false, m_window.state().classId);
    if (m_window.interaction() != nullptr)
        m_window.interaction()->slot_setClickedChatBnt(false);
}

void ClassChatHooks::helpdesk()
{
    // The student's helpdesk chain is built but not reached from this button.
    if (isStudentRole())
        return;
    if (auto *board = qobject_cast<WidgetWhiteBoard *>(m_window.whiteBoard()))
        board->showHelpdesk();
}

void ClassChatHooks::receivePhrase(const ImMsgInfo &info, const ChatMessage &message)
{
    const QString ownUid = GlobalCurrentUser::uid();
    if (isStudentRole() && message.to_user != ownUid)
        return;
    UserList *roster = m_window.userList();
    if (roster == nullptr) {
        qCritical() << "newchat userList is null.";
        return;
    }
    Utility::UserInfo sender;
    // A line from someone outside the class would get a row and an "OK" reply to a stranger: dropped.
    if (!roster->getUserByUid(info.uid, sender)) {
        if (m_droppedLog.admit(QStringLiteral("3"), info.uid))
            qWarning().noquote()
                << QStringLiteral("newchat: phrase from a non-member dropped, sender:%1").arg(info.uid);
        return;
    }
    const bool fromTeacher = sender.uid == roster->getTeacher().uid;
    const QString content = fromTeacher ? message.content_cn : message.content_en;
    const QString text = (fromTeacher ? QStringLiteral("老师") : sender.name) + QStringLiteral(": ") + content;
    ChatEventRecord::writeMessage(353, QStringLiteral("message_receive"), m_window.state().classId, content, info.uid);
    auto *row = new WidgetChatItem;
    row->setOkButtonVisible(message.need_reply != 0);
    row->setSenderUid(info.uid);
    row->setClassId(m_window.state().classId);
    const QString picture = m_window.chatWidget() != nullptr ? m_window.chatWidget()->getHeadPicPath(info.uid)
                                                             : WidgetChatBase::kDefaultHeadPic;
    row->bindData(text, kChatType, picture, QString());
    showRow(row);
}

void ClassChatHooks::receiveHelpdeskNotice(const ImMsgInfo &info, const VistrelHelpdeskEntity &entity)
{
    Q_UNUSED(info)
    UserList *roster = m_window.userList();
    if (roster == nullptr) {
        qCritical() << "newchat: userList is null.";
        return;
    }
    Utility::UserInfo member;
    roster->getUserByUid(entity.user_id, member);
    const QString reason = reasons().value(entity.issue_tag);
    auto *row = new WidgetChatItem;
    qInfo().noquote() << QStringLiteral("newchat: issueStatus: %1 ").arg(entity.status);
    QString status;
    if (entity.status == 2)
        status = QStringLiteral("The problem has been solved");
    else if (entity.status == 3)
        status = QStringLiteral("The problem is being dealt with");
    const QString text
        = QStringLiteral("Customer Service: %1 %2 - %3 - %4").arg(member.name, member.uid, reason, status);
    const QString picture = m_window.chatWidget() != nullptr ? m_window.chatWidget()->getHeadPicPath(entity.user_id)
                                                             : WidgetChatBase::kDefaultHeadPic;
    row->bindData(text, kChatType, picture, QString());
    showRow(row, false);
}

void ClassChatHooks::ownPhraseSent(const QString &content, const QString &msgId)
{
    qInfo().noquote() << QStringLiteral("newchat: content: %1, msgId: %2 ").arg(content, msgId);
    if (m_window.userList() == nullptr) {
        qCritical() << "newchat: userList is null.";
        return;
    }
    qInfo().noquote()
        << QStringLiteral("newchat: curuser headImageUrl is: %1").arg(m_window.userList()->getCurrentUser().avatar);
    const QString text = (isStudentRole() ? QStringLiteral("我: ") : QStringLiteral("Me: ")) + content;
    auto *row = new WidgetChatItem;
    const QString picture = m_window.chatWidget() != nullptr
        ? m_window.chatWidget()->getHeadPicPath(GlobalCurrentUser::uid())
        : WidgetChatBase::kDefaultHeadPic;
    row->bindData(text, kChatType, picture, msgId);
    showRow(row);
}

void ClassChatHooks::showRow(WidgetChatItem *row, bool showDisplay)
{
    WidgetChatDisplay *display = m_window.chatDisplay();
    if (display == nullptr) {
        delete row;
        return;
    }
    display->addItem(row);
    place();
    if (!showDisplay) {
        display->hide();
        return;
    }
    display->show();
    display->raise();
}

void ClassChatHooks::place()
{
    if (WidgetChatBase *panel = m_window.chatWidget())
        panel->move(m_window.width() / 2 - 70, m_window.height() - panel->height() - 40);
    WidgetChatDisplay *display = m_window.chatDisplay();
    if (display == nullptr)
        return;
    QWidget *container = display->parentWidget();
    const int left = container != nullptr ? container->mapTo(&m_window, QPoint(0, 0)).x() : 0;
    display->adjustWidth(m_window.width() - left - 10);
    if (container == nullptr)
        return;
    int bottom = container->height() - 70;
    // The rows stand over the board: where the teacher's tips panel shares the board's column, they end
    // above it and leave its buttons free.
    TeacherNewCourseTips *tips = m_window.demands()->tipsPanel();
    if (tips != nullptr && tips->isVisible() && container->isAncestorOf(tips))
        bottom = std::min(bottom, tips->mapTo(container, QPoint(0, 0)).y() - 10);
    display->move(0, bottom - display->height());
}

QMap<int, QString> ClassChatHooks::reasons()
{
    static const QMap<int, QString> table {
        {1, QStringLiteral("Audio")},
        {2, QStringLiteral("Camera")},
        {3, QStringLiteral("Network")},
        {4, QStringLiteral("Material")},
        {5, QStringLiteral("Platform")},
        {6, QStringLiteral("Other(Teachnology)")},
        {101, QStringLiteral("Background Noise")},
        {102, QStringLiteral("Family Issue")},
        {103, QStringLiteral("Bad Behavior")},
        {104, QStringLiteral("Poor Participation")},
        {105, QStringLiteral("Other(Non-Teachnology)")},
    };
    return table;
}
