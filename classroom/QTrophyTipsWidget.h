// The trophy bubble a student tile shows over its lower left part while a praise tip is due.
#pragma once

#include <QWidget>

class QTrophyTipsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QTrophyTipsWidget(QWidget *parent = nullptr);

signals:
    void signal_toSendPressMsg();

protected:
    // Any button; the press stays with the bubble and never reaches the tile beneath.
    void mousePressEvent(QMouseEvent *event) override;
};
