// The trophy bubble a student tile shows when the teacher has not praised that student for a while.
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
    void mousePressEvent(QMouseEvent *event) override;
};
