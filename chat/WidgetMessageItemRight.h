// A chat row of the user's own message, with its send state: sending (animated), failed (click re-sends), sent.
#pragma once

#include "chat/WidgetMessageItemBase.h"

#include <QPointer>
#include <QTimer>

#include <memory>

namespace Ui {
class WidgetMessageItemRight;
}
class ClassChat;

class WidgetMessageItemRight : public WidgetMessageItemBase
{
    Q_OBJECT
public:
    enum SendState : int
    {
        Sending = 0,
        Failed = 1,
        Sent = 2,
    };

    explicit WidgetMessageItemRight(QWidget *parent = nullptr);
    ~WidgetMessageItemRight() override;

    // type: 1 text, 2 picture (content is the local file); msgId is the message whose delivery the row follows.
    void bindData(const QString &content, int type, const QString &headUrl, const QString &msgId);
    void setSendState(int state, const QString &msgId);
    // The class's chat whose send results the row follows and which sends a failed line again; not owned.
    void setChat(ClassChat *chat);

    int sendState() const { return m_sendState; }
    QString msgId() const { return m_msgId; }
    QString pictureSource() const { return m_pictureSource; }
    bool isAnimating() const { return m_timer.isActive(); }

public slots:
    void slot_onMessageSendError(const QString &msgId, int ecode);
    void slot_onMessageSendSuccess(const QString &msgId);
    void slot_showLoadingImage();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showFrame(int frame);

    std::unique_ptr<Ui::WidgetMessageItemRight> ui;
    QPointer<ClassChat> m_chat;
    QString m_pictureSource;
    QString m_msgId;
    int m_sendState = Sending;
    QTimer m_timer;
};
