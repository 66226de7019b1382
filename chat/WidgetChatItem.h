// One phrase row of the class window's chat display: head picture, text and, for a line that asks for it,
// an "OK" button that replies once. A row of the user's own line shows the failure mark when its send fails.
#pragma once

#include "chat/WidgetMessageItemBase.h"

#include <QPointer>

#include <memory>

namespace Ui {
class WidgetChatItem;
}
class ClassChat;
class QLabel;
class QPushButton;

class WidgetChatItem : public WidgetMessageItemBase
{
    Q_OBJECT
public:
    explicit WidgetChatItem(QWidget *parent = nullptr);
    ~WidgetChatItem() override;

    // Only the phrase type (3) is shown; the text is plain text whatever it holds. msgId is the own line's message,
    // whose send failure the row shows; empty for a received line.
    void bindData(const QString &text, int msgType, const QString &headPicPath, const QString &msgId);
    void setOkButtonVisible(bool visible);
    void setSenderUid(const QString &uid) { m_senderUid = uid; }
    void setClassId(const QString &classId) { m_classId = classId; }
    // The class's chat the "OK" reply goes through and whose send results the row follows; not owned.
    void setChat(ClassChat *chat);

    QString senderUid() const { return m_senderUid; }
    QString msgId() const { return m_msgId; }
    bool sendFailed() const { return m_sendFailed; }
    QLabel *messageLabel() const;
    QLabel *headLabel() const;
    QPushButton *okButton() const;
    QLabel *sendStateLabel() const;

public slots:
    void on_btnOk_clicked();
    void slot_onMessageSendError(const QString &msgId, int ecode);

private:
    QPointer<ClassChat> m_chat;
    std::unique_ptr<Ui::WidgetChatItem> ui;
    QString m_senderUid;
    QString m_classId;
    QString m_msgId;
    bool m_sendFailed = false;
};
