// One phrase row of the class window's chat display: head picture, text and, for a line that asks for it,
// an "OK" button that replies once.
#pragma once

#include "chat/WidgetMessageItemBase.h"

class QLabel;
class QPushButton;

class WidgetChatItem : public WidgetMessageItemBase
{
    Q_OBJECT
public:
    explicit WidgetChatItem(QWidget *parent = nullptr);
    ~WidgetChatItem() override;

    // Only the phrase type (3) is shown; the text is plain text whatever it holds.
    void bindData(const QString &text, int msgType, const QString &headPicPath, const QString &msgId);
    void setOkButtonVisible(bool visible);
    void setSenderUid(const QString &uid) { m_senderUid = uid; }
    void setClassId(const QString &classId) { m_classId = classId; }

    QString senderUid() const { return m_senderUid; }
    QLabel *messageLabel() const { return m_labelMessage; }
    QLabel *headLabel() const { return m_labelHead; }
    QPushButton *okButton() const { return m_btnOk; }

public slots:
    void on_btnOk_clicked();

private:
    QLabel *m_labelHead = nullptr;
    QLabel *m_labelMessage = nullptr;
    QPushButton *m_btnOk = nullptr;
    QString m_senderUid;
    QString m_classId;
};
