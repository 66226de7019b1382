/*
 * Links the class session's chat with the widgets that show it: the tool bar's button, the phrase
 * panel and the rows over the board. The window hands over panel, display and tools one after
 * another, in calls of their own, so each is held in a QPointer and checked before use. At class
 * start the panel gets class data, roster and phrases. After that each phrase line the session's
 * chat adds, own or received, arrives in one slot, is built into a row there and goes through one
 * function that adds it to the display and places it. Resizes of the window run the same placing.
 */
#include "classroom/ClassChatHooks.h"

#include "chat/ChatEventRecord.h"
#include "chat/ClassChat.h"
#include "chat/WidgetChat.h"
#include "chat/WidgetChatBase.h"
#include "chat/WidgetChatDisplay.h"
#include "chat/WidgetChatItem.h"
#include "classroom/ClassSession.h"
#include "classroom/TeacherNewCourseTips.h"
#include "core/GlobalDataMgr.h"
#include "protocol/MessageTypes.h"
#include "session/UserList.h"
#include "whiteboard/WidgetInteraction.h"
#include "whiteboard/WidgetWhiteBoard.h"

#include <QEvent>
#include <QPushButton>
#include <QtDebug>

#include <algorithm>

ClassChatHooks::ClassChatHooks(ClassSession &session, const Widgets &widgets)
    : m_session(session)
    , m_widgets(widgets)
{
    // The warning is for a line the user cannot see, so an open panel suppresses it. The tool bar
    // is null until setTools has run, and a warning before that is dropped.
    connect(&session, &ClassSession::messageWarned, this, [this] {
        if (m_toolBar != nullptr && !m_chatOpen)
            m_toolBar->setMessageWarn(true);
    });
    // The panel and the rows keep their places over the board as the window changes its size.
    widgets.window->installEventFilter(this);
}

bool ClassChatHooks::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widgets.window && event->type() == QEvent::Resize)
        place();
    // The event is passed on rather than swallowed, so the window still handles its own resize.
    return QObject::eventFilter(watched, event);
}

void ClassChatHooks::setTools(const Tools &tools)
{
    // Both are kept as QPointers: when the window deletes one of them, the pointer here turns null
    // and the later checks skip it.
    m_toolBar = tools.toolBar;
    m_board = tools.board;
    // The board's helpdesk form reports through the class's chat.
    if (auto *board = qobject_cast<WidgetWhiteBoard *>(tools.board))
        board->setClassChat(&m_session.chat());
    // A window that is the tool bar's host gets the click through that interface already.
    if (tools.toolBar == nullptr || !tools.wireChatButton)
        return;
    // The button is found by its object name; renaming it in the form would leave the click
    // unconnected without any error. A second call with the same tool bar would connect it again,
    // and one click would then toggle the panel open and shut.
    if (auto *button = tools.toolBar->findChild<QPushButton *>(QStringLiteral("btnChat")))
        connect(button, &QPushButton::clicked, this, &ClassChatHooks::toggleChat);
}

WidgetChatBase *ClassChatHooks::takeChat(WidgetChatBase *chat)
{
    chat->hide();
    // The panel gets the session's chat before connectChat hooks up the signals, and m_panel is
    // set before any line can arrive, since headPicture asks the panel for the pictures.
    chat->setClassChat(&m_session.chat());
    m_panel = chat;
    connectChat(chat);
    return chat;
}

WidgetChatDisplay *ClassChatHooks::createDisplay()
{
    auto *display = new WidgetChatDisplay(m_widgets.boardArea);
    display->hide();
    m_display = display;
    return display;
}

void ClassChatHooks::connectChat(WidgetChatBase *chat)
{
    // Call this once for a class: lineAdded is connected to this object, not to the panel, so a
    // second call would show every line as two rows.
    connect(chat, &WidgetChatBase::signal_closeChatWidget, this, [this] { chatClosed(); });
    // The roster goes with the container's: the panel lets go of it too.
    connect(&m_session, &ClassSession::rosterReleased, chat, &WidgetChatBase::slot_releaseUserList);
    // Every phrase line, the own ones (the panel's, an "OK" reply) included, becomes a row as the chat adds it.
    connect(&m_session.chat(), &ClassChat::lineAdded, this, &ClassChatHooks::showLine);
}

void ClassChatHooks::showLine(const ClassChatLine &line)
{
    // A phrase takes one of two paths. An own line needs only its shown text and its message id,
    // while a member's line needs the whole message, as the sender decides which language is
    // shown.
    switch (line.kind) {
    case ClassChatLine::Phrase:
        if (line.isOwn())
            ownPhraseSent(line.shown, line.msgId);
        else
            showPhrase(line.info, line.phrase);
        break;
    case ClassChatLine::HelpdeskNotice:
        showHelpdeskNotice(line.notice);
        break;
    case ClassChatLine::Text:
    case ClassChatLine::Picture:
        // The text and picture chat has a window of its own.
        break;
    }
}

void ClassChatHooks::startClass()
{
    // This is the null check for fillPhrases and addPhraseRows as well: both use the panel without
    // testing it, so a new caller has to test it first.
    WidgetChatBase *panel = m_panel;
    if (panel == nullptr) {
        qInfo() << "newchat: pWidgetChatBase is null.";
        return;
    }
    panel->setClassInfo(m_session.classInfo());
    panel->setClassIdAndUserList(m_session.classId(), m_session.roster());
    fillPhrases();
}

void ClassChatHooks::fillPhrases()
{
    WidgetChatBase *panel = m_panel;
    if (m_session.capabilities().chatAddressesStudents) {
        const QVector<ClassUserInfo> &students = m_session.classInfo().students;
        for (int i = 0; i < students.size(); ++i) {
            const ClassUserInfo &student = students.at(i);
            qInfo().noquote()
                << QStringLiteral("newchat: i: %1, pic: %2, nickname: %3").arg(i).arg(student.pic, student.nickname);
            // The index is the student's position in the class's list, counted from 0.
            panel->setStudentInfo(student.pic, student.nickname, i);
        }
    }
    addPhraseRows();
}

void ClassChatHooks::addPhraseRows()
{
    WidgetChatBase *panel = m_panel;
    GlobalDataMgr *data = GlobalDataMgr::instance();
    if (m_session.capabilities().chatAddressesStudents) {
        // The number of rows comes from the downloaded list and each row's text from WidgetChat.
        // The index goes along with the text, so rows have to be added in list order.
        const int count = data->msgForTeacherList().size();
        for (int i = 0; i < count; ++i)
            panel->addExpression(WidgetChat::teacherPhrase(i), i);
        return;
    }
    const int count = data->msgForStudentList().size();
    for (int i = 0; i < count; ++i)
        panel->addExpression(data->getStudentCommonMsg(i), i);
}

void ClassChatHooks::toggleChat()
{
    // The state is switched and recorded even when there is no panel, so the tool bar and the
    // event record still agree with m_chatOpen.
    const bool open = !m_chatOpen;
    m_chatOpen = open;
    ChatEventRecord::writeWindow(open, m_session.classId());
    WidgetChatBase *panel = m_panel;
    if (panel != nullptr) {
        if (open) {
            // The phrase lists come with the program's start-up answers; a class entered before they
            // arrived gets its rows when the panel first opens.
            if (panel->expressionRows().isEmpty())
                addPhraseRows();
            // Placed before it is shown, so the panel does not appear at an old position and then
            // jump.
            place();
            panel->show();
            panel->raise();
        } else {
            panel->resetSelection();
            panel->hide();
        }
    }
    if (m_toolBar != nullptr)
        m_toolBar->slot_setClickedChatBnt(open);
}

void ClassChatHooks::chatClosed()
{
    qInfo() << "newchat: slot_receiveChatWidgetClose";
    // Serves the panel's own close signal, so the panel is not hidden from here. The flag has to
    // be cleared all the same: otherwise the next click on the chat button would count as a close,
    // and warnings would stay suppressed.
    m_chatOpen = false;
    m_widgets.window->setFocus(Qt::OtherFocusReason);
    ChatEventRecord::writeWindow(false, m_session.classId());
    if (m_toolBar != nullptr)
        m_toolBar->slot_setClickedChatBnt(false);
}

void ClassChatHooks::helpdesk()
{
    // The student's helpdesk chain is built but not reached from this button.
    if (!m_session.capabilities().opensBoardHelpdesk)
        return;
    // The board is held as a plain QWidget; if it is gone or of another type the cast gives null
    // and the click does nothing.
    if (auto *board = qobject_cast<WidgetWhiteBoard *>(m_board.data()))
        board->showHelpdesk();
}

void ClassChatHooks::showPhrase(const ImMsgInfo &info, const ChatMessage &message)
{
    // The chat took the line only from a member of the class.
    UserList *roster = m_session.roster();
    Utility::UserInfo sender;
    if (roster == nullptr || !roster->getUserByUid(info.uid, sender))
        return;
    // The teacher is known by uid, not by name, and the sender decides the language. A teacher's
    // phrase reads "老师: " and content_cn, one from a student named Tom reads "Tom: " and
    // content_en.
    const bool fromTeacher = sender.uid == roster->getTeacher().uid;
    const QString content = fromTeacher ? message.content_cn : message.content_en;
    const QString text = (fromTeacher ? QStringLiteral("老师") : sender.name) + QStringLiteral(": ") + content;
    ChatEventRecord::writeMessage(353, QStringLiteral("message_receive"), m_session.classId(), content, info.uid);
    // The row has no parent yet. It belongs to this function until showRow hands it to the display
    // or deletes it.
    auto *row = new WidgetChatItem;
    row->setOkButtonVisible(message.need_reply != 0);
    row->setSenderUid(info.uid);
    row->setClassId(m_session.classId());
    row->setChat(&m_session.chat());
    // The last argument is the message id, left empty because only an own line has a send that can
    // fail.
    row->bindData(text, MessageType::Chat, headPicture(info.uid), QString());
    showRow(row);
}

void ClassChatHooks::showHelpdeskNotice(const VistrelHelpdeskEntity &entity)
{
    UserList *roster = m_session.roster();
    if (roster == nullptr) {
        qCritical() << "newchat: userList is null.";
        return;
    }
    Utility::UserInfo member;
    roster->getUserByUid(entity.user_id, member);
    // A tag that is not in the table gives an empty reason, not an error.
    const QString reason = reasons().value(entity.issue_tag);
    auto *row = new WidgetChatItem;
    qInfo().noquote() << QStringLiteral("newchat: issueStatus: %1 ").arg(entity.status);
    // Any status other than 2 or 3 leaves this empty, and the row's text then ends after the last
    // dash.
    QString status;
    if (entity.status == 2)
        status = QStringLiteral("The problem has been solved");
    else if (entity.status == 3)
        status = QStringLiteral("The problem is being dealt with");
    // All four places are filled in one call, so a "%2" inside a member's name is not taken for a
    // place. With name Ann, uid 12, tag 3 and status 2 the row reads "Customer Service: Ann 12 -
    // Network - The problem has been solved".
    const QString text
        = QStringLiteral("Customer Service: %1 %2 - %3 - %4").arg(member.name, member.uid, reason, status);
    row->bindData(text, MessageType::Chat, headPicture(entity.user_id), QString());
    // With false the row is added but the whole display is hidden, earlier phrase rows with it,
    // until the next phrase shows it again.
    showRow(row, false);
}

void ClassChatHooks::ownPhraseSent(const QString &content, const QString &msgId)
{
    qInfo().noquote() << QStringLiteral("newchat: content: %1, msgId: %2 ").arg(content, msgId);
    UserList *roster = m_session.roster();
    if (roster == nullptr) {
        qCritical() << "newchat: userList is null.";
        return;
    }
    qInfo().noquote() << QStringLiteral("newchat: curuser headImageUrl is: %1").arg(roster->getCurrentUser().avatar);
    const QString text
        = (m_session.capabilities().chatsInChinese ? QStringLiteral("我: ") : QStringLiteral("Me: ")) + content;
    auto *row = new WidgetChatItem;
    // The own line's row shows the failure mark when its send fails.
    row->setChat(&m_session.chat());
    // The message id ties this row to its send, which is how a failure finds the right row.
    row->bindData(text, MessageType::Chat, headPicture(m_session.chat().ownUid()), msgId);
    showRow(row);
}

QString ClassChatHooks::headPicture(const QString &uid) const
{
    return m_panel != nullptr ? m_panel->getHeadPicPath(uid) : WidgetChatBase::kDefaultHeadPic;
}

void ClassChatHooks::showRow(WidgetChatItem *row, bool showDisplay)
{
    WidgetChatDisplay *display = m_display;
    if (display == nullptr) {
        // Without a display nobody would own the row, so it is deleted here. Callers must not
        // touch the row after this call.
        delete row;
        return;
    }
    // Added before placing, because place() works out the top edge from the display's height.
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
    // For a window of 1200 x 800 and a panel 300 high, the panel goes to x = 600 - 70 = 530 and y
    // = 800 - 300 - 40 = 460.
    QWidget *window = m_widgets.window;
    if (WidgetChatBase *panel = m_panel)
        panel->move(window->width() / 2 - 70, window->height() - panel->height() - 40);
    WidgetChatDisplay *display = m_display;
    if (display == nullptr)
        return;
    QWidget *container = display->parentWidget();
    // The container may start right of the window's edge, so its offset is taken off the width: in
    // a window 1200 wide with the container at 200, the rows get 1200 - 200 - 10 = 990.
    const int left = container != nullptr ? container->mapTo(window, QPoint(0, 0)).x() : 0;
    display->adjustWidth(window->width() - left - 10);
    if (container == nullptr)
        return;
    int bottom = container->height() - 70;
    // The rows stand over the board: where the teacher's tips panel shares the board's column, they end
    // above it and leave its buttons free.
    auto *tips = container->findChild<TeacherNewCourseTips *>();
    // The tips panel may sit deeper inside the container, so its top is mapped to container
    // coordinates first. With a container 700 high the rows end at 630; visible tips at y = 500
    // raise that to 490, and a display 120 high then starts at 370.
    if (tips != nullptr && tips->isVisible())
        bottom = std::min(bottom, tips->mapTo(container, QPoint(0, 0)).y() - 10);
    display->move(0, bottom - display->height());
}

QMap<int, QString> ClassChatHooks::reasons()
{
    // Built on the first call and shared afterwards; the QMap returned shares its data until
    // someone changes the copy.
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
