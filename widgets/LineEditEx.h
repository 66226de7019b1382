// A line edit that reports left clicks and the mouse entering and leaving; used as a read-only picker field.
#pragma once

#include <QLineEdit>

class LineEditEx : public QLineEdit
{
    Q_OBJECT
public:
    explicit LineEditEx(QWidget *parent = nullptr);

signals:
    void clicked();
    void signal_mouseIn();
    void signal_mouseOut();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_mouseInside = false;
};
