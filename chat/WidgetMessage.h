// The class's text and picture chat: received and own messages, helpdesk answers, a text input, pictures from
// files or a screen cut.
#pragma once

#include "net/BaseEntity.h"
#include "protocol/ImMsgInfo.h"
#include "protocol/ImageMessage.h"
#include "protocol/TextMessage.h"
#include "protocol/VistrelHelpdeskEntity.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class WidgetMessage;
}
class ClassChat;
struct ClassChatLine;
class QListWidget;
class UserList;
class WidgetScreen;

class WidgetMessage : public QWidget
{
    Q_OBJECT
public:
    // The send key: Ctrl+Enter or Enter alone.
    enum SendKey : int
    {
        EnterKey = 0,
        CtrlEnterKey = 1,
    };

    explicit WidgetMessage(QWidget *parent = nullptr);
    ~WidgetMessage() override;

    // The roster is not owned; without one nothing is sent or shown.
    void setUserList(UserList *userList) { m_userList = userList; }
    // The class's chat: its text, picture and helpdesk lines become rows, and the window sends through it; not owned.
    void setChat(ClassChat *chat);
    void setClassId(const QString &classId) { m_classId = classId; }
    void setIssueNames(const QMap<int, QString> &names) { m_issueNames = names; }
    int sendKey() const { return m_sendKey; }
    QListWidget *messageList() const;

    // Rows kept; the oldest go first.
    static constexpr int kMaxRows = 300;
    void addMessageRow(QWidget *row);
    // Both send through the class's chat, whose new own line becomes the row; the message id whose delivery the
    // row follows, empty when there is no chat.
    QString sendTextMsg(const TextMessage &message);
    QString sendImageMsg(const ImageMessage &message, const QString &localFile);
    void uploadChatPic(const QString &filePath);

signals:
    void signal_hideMessageWidget();
    void signal_clickCutImage();
    void signal_clickCutImageFinish();

public slots:
    void slot_receiveTextMsg(const ImMsgInfo &info, const TextMessage &textData);
    void slot_receiveImageMsg(const ImMsgInfo &info, const ImageMessage &imageData);
    void slot_receiveVistrelHelpdeskMsg(const ImMsgInfo &info, const VistrelHelpdeskEntity &entity);
    void slot_send();
    void slot_SendImage(const QString &imageFile);
    void slot_cutImage();
    void on_btnLogo_clicked();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void slot_messageWidgetHide();
    void on_btnPic_clicked();
    void on_btnCut_clicked();
    void on_btnMenu_clicked();
    void slot_onStart_getChatPicUrl();
    void slot_onFinish_getChatPicUrl();
    // The answer for the last picture chosen.
    void slot_onSuccess_getChatPicUrl(const QString &response);
    void slot_onFailure_getChatPicUrl(const BaseEntity &baseEntity);
    void slot_RadioCtrlEnterClickFruits();
    void slot_RadioEnterClickFruits();

private:
    // A row for a line the chat added: a member's on the left, the own on the right, a helpdesk notice.
    void showLine(const ClassChatLine &line);
    // A message of another member, on the left.
    void addPeerRow(const QString &content, int type, const QString &avatar, const QString &name);
    // Sends the picture of filePath once its upload answered.
    void sendUploadedPicture(const QString &filePath, const QString &response);
    // A row of the user's own message, following the delivery of msgId.
    void addOwnRow(const QString &content, int type, const QString &msgId);

    std::unique_ptr<Ui::WidgetMessage> ui;
    UserList *m_userList = nullptr;
    QPointer<ClassChat> m_chat;
    QString m_classId;
    int m_sendKey = CtrlEnterKey;
    QString m_lastPicturePath;
    // Set while a screen cut runs: the panel is not folded away under it.
    bool m_cutting = false;
    QMap<int, QString> m_issueNames;
    QPointer<WidgetScreen> m_screen;
};
