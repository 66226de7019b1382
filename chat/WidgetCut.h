// The bar around a screen selection: its size and the save, cancel and send buttons.
#pragma once

#include "widgets/BaseMainWidget.h"

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

namespace Ui {
class WidgetCut;
}

class WidgetCut : public BaseMainWidget
{
    Q_OBJECT
public:
    // The size row above the frame and the button row below it.
    static constexpr int kSizeRowHeight = 20;
    static constexpr int kButtonRowHeight = 25;

    explicit WidgetCut(QWidget *parent = nullptr);
    ~WidgetCut() override;

    void setCutSize(int width, int height);
    // The frozen screen the area is cut from.
    void setScreenPicture(const QPixmap &picture) { m_screen = picture; }
    // The area under the frame, in global coordinates, of the size given to setCutSize (the bar itself is
    // wider when the selection is narrower than its buttons).
    QRect cutArea() const;

signals:
    void signal_move(QPoint topLeft, QPoint bottomRight);
    void signal_quit(QString strFile);

public slots:
    void slot_Save();
    void slot_Send();
    void slot_close();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    QImage cutImage() const;
    void quit(const QString &path);

    std::unique_ptr<Ui::WidgetCut> ui;
    QPixmap m_screen;
    QSize m_cutSize;
    bool m_quit = false;
};
