// The scrolling list of chat rows over the class window's board (a placeholder until chat is built).
#pragma once

#include <QWidget>

class WidgetChatDisplay : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetChatDisplay(QWidget *parent = nullptr);
};
