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

signals:
    void signal_close();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    FrameLess *m_frameLess;
};
