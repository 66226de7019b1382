// The class window's side of the preset-phrase chat and of the helpdesk button: feeds the chat panel at class
// start, toggles it, builds the rows of sent, received and replied phrases and places panel and display.
#pragma once

#include "core/LogSummary.h"
#include "protocol/ChatMessage.h"
#include "protocol/ImMsgInfo.h"
#include "protocol/VistrelHelpdeskEntity.h"

#include <QMap>
#include <QString>

class ClassWidget;
class WidgetChatBase;
class WidgetChatDisplay;
class QWidget;
class WidgetChatItem;

class ClassChatHooks
{
public:
    explicit ClassChatHooks(ClassWidget &window);

    // The chat button of the tool bar, when the window is not the tool bar's host itself.
    void connectChatButton(QWidget *toolBar);
    // The role's chat panel and the row display over the board, hidden; the window keeps and deletes them.
    WidgetChatBase *createChat();
    WidgetChatDisplay *createDisplay(QWidget *board);
    // The chat panel's and the dispatcher's chat signals, once, when the window makes the panel.
    void connectChat(WidgetChatBase *chat);
    // At class start, while the window joins the video channel: class data, roster and phrases.
    void startClass();
    void toggleChat();
    void chatClosed();
    // The chat counts as closed; nothing is written.
    void chatClosedQuietly() { m_chatOpen = false; }
    void helpdesk();
    void receivePhrase(const ImMsgInfo &info, const ChatMessage &message);
    // The monitoring service's helpdesk notice (677) as a customer-service row; the display stays hidden.
    void receiveHelpdeskNotice(const ImMsgInfo &info, const VistrelHelpdeskEntity &entity);
    // A phrase or an "OK" reply of the own user.
    void ownPhraseSent(const QString &content, const QString &msgId);
    void place();

    bool isChatOpen() const { return m_chatOpen; }
    // The helpdesk notice's issue tags and the reason each stands for.
    static QMap<int, QString> reasons();

private:
    void fillPhrases();
    void addPhraseRows();
    void showRow(WidgetChatItem *row, bool showDisplay = true);

    ClassWidget &m_window;
    // Lines about dropped chat: a flood from one sender writes a few a second and a count.
    LogSummary m_droppedLog {QStringLiteral("newchat dropped phrases"), QtWarningMsg};
    bool m_chatOpen = false;
};
