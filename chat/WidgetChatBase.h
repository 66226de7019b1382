// Base of the in-class phrase chat panels of both roles (a placeholder with their signals until chat is built).
#pragma once

#include <QWidget>

class WidgetChatBase : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetChatBase(QWidget *parent = nullptr);

signals:
    void signal_sendChatMsg(QString content, QString msgId);
    void signal_closeChatWidget();
};
