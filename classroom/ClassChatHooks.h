// The class window's side of the preset-phrase chat and of the helpdesk button: feeds the chat panel at class
// start, toggles it, builds the rows of sent, received and replied phrases and places panel and display.
#pragma once

#include "protocol/ChatMessage.h"
#include "protocol/ImMsgInfo.h"
#include "protocol/VistrelHelpdeskEntity.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

class ClassSession;
struct ClassChatLine;
class WidgetChatBase;
class WidgetChatDisplay;
class WidgetInteraction;
class QWidget;
class WidgetChatItem;

// Owned by the class window; follows the session's chat requests and the window's resizes.
class ClassChatHooks : public QObject
{
    Q_OBJECT
public:
    struct Widgets
    {
        QWidget *window = nullptr; // the chat panel's parent; panel and rows are placed in it
        QWidget *boardArea = nullptr; // the row display's parent
    };
    // What the window makes later in its init: the tool bar shows the chat's state, the board the helpdesk.
    struct Tools
    {
        WidgetInteraction *toolBar = nullptr;
        QWidget *board = nullptr;
        // The tool bar's chat button is wired here when the window is not the tool bar's host itself.
        bool wireChatButton = false;
    };

    ClassChatHooks(ClassSession &session, const Widgets &widgets);

    void setTools(const Tools &tools);
    // The role's chat panel, made by the window, and the row display over the board, both hidden; the window
    // keeps and deletes them.
    WidgetChatBase *takeChat(WidgetChatBase *chat);
    WidgetChatDisplay *createDisplay();
    // The chat panel's signals and the class chat's lines, once, when the window makes the panel; the panel sends
    // through the session's chat.
    void connectChat(WidgetChatBase *chat);
    // At class start, while the window joins the video channel: class data, roster and phrases.
    void startClass();
    void toggleChat();
    void chatClosed();
    void helpdesk();
    // The row of a phrase or an "OK" reply of the own user.
    void ownPhraseSent(const QString &content, const QString &msgId);
    void place();

    bool isChatOpen() const { return m_chatOpen; }
    // The helpdesk notice's issue tags and the reason each stands for.
    static QMap<int, QString> reasons();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A row for a line the chat added: a member's phrase, an own one, or the monitoring service's helpdesk notice
    // (677) as a customer-service row, which leaves the display hidden.
    void showLine(const ClassChatLine &line);
    void showPhrase(const ImMsgInfo &info, const ChatMessage &message);
    void showHelpdeskNotice(const VistrelHelpdeskEntity &entity);
    void fillPhrases();
    void addPhraseRows();
    void showRow(WidgetChatItem *row, bool showDisplay = true);
    // The member's picture as the panel has it; the default one before the panel is made.
    QString headPicture(const QString &uid) const;

    ClassSession &m_session;
    Widgets m_widgets;
    QPointer<WidgetInteraction> m_toolBar;
    QPointer<QWidget> m_board;
    QPointer<WidgetChatBase> m_panel;
    QPointer<WidgetChatDisplay> m_display;
    bool m_chatOpen = false;
};
