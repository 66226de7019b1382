// Base of the main windows and most dialogs: frameless, movable and resizable, reports closing.
#pragma once

#include <QFrame>

class FrameLess;

class BaseMainWidget : public QFrame
{
    Q_OBJECT
public:
    explicit BaseMainWidget(QWidget *parent = nullptr);
    ~BaseMainWidget() override;

    // Windows of a fixed size pass false.
    void setResizable(bool resizable);
    void setDragArea(int areaWidth, int areaHeight, int margin, int spareMargin);
    // A window nobody placed opens centred over its parent window or on the screen, not where the
    // window manager's first free corner is. The place is decided before the native window exists.
    void setVisible(bool visible) override;

signals:
    void signal_close();

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    FrameLess *m_frameLess;
    bool m_placed = false;
    // Where the window was put as it was last shown, until the window manager's first report of it.
    QPoint m_shownAt;
    bool m_awaitingFirstReport = false;
};
