// A frame that reports a press of any button as a click.
#pragma once

#include <QFrame>

class QFrameEx : public QFrame
{
    Q_OBJECT
public:
    explicit QFrameEx(QWidget *parent = nullptr);

signals:
    void Clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
