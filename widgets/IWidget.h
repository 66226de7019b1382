// Base of child panels that react to the mouse entering, leaving and double-clicking.
#pragma once

#include <QWidget>

class IWidget : public QWidget
{
    Q_OBJECT
public:
    explicit IWidget(QWidget *parent = nullptr);

public slots:
    // Each runs when its signal is emitted; subclasses override what they need.
    virtual void mouseIn() { }
    virtual void mouseOut() { }
    virtual void mouseDoubleClick() { }

signals:
    void signal_mouseIn();
    void signal_mouseOut();
    void signal_mouseDoubleClick();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool m_mouseInside = false;
};
