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

    // Closes every shown window as the program's own close, then returns whether all of them closed.
    // QApplication::closeAllWindows() sends its close events as spontaneous ones, the form the window manager's
    // close (Alt+F4) comes in, so the windows that answer that with their close button's question would ask it
    // on a restart or an upgrade's exit too.
    static bool closeAllWindowsFromProgram();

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
