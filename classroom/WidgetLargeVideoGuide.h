// A one-time guide that points the teacher to the enlarged video: a picture bubble and an "Ok,try it" button
// on a translucent grey patch beside the teacher's video tile. It spans the class window, but only the patch
// shows and takes the mouse: the class goes on around it.
#pragma once

#include <QRect>
#include <QWidget>

#include <memory>

namespace Ui {
class WidgetLargeVideoGuide;
}

class WidgetLargeVideoGuide : public QWidget
{
    Q_OBJECT
public:
    // Between the bubble's bottom and the button's top, as in the form.
    static constexpr int kButtonGap = 9;
    // The grey patch reaches this far around the bubble and the button.
    static constexpr int kBackdropMargin = 8;

    explicit WidgetLargeVideoGuide(QWidget *parent = nullptr);
    ~WidgetLargeVideoGuide() override;

    // Places the bubble and the button by the tile: the tile's and the class window's global top-left.
    void moveGuide(int anchorX, int anchorY, int windowX, int windowY);
    // Resizes the overlay to the class window; a width or height of 0 changes nothing.
    void resizeGuide(int width, int height);
    // Where the bubble and its button lie, in the overlay.
    QRect pointerArea() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private slots:
    // Hides the guide; it lives on until its parent goes.
    void on_videoGuideBtn_clicked();

private:
    // Shows and takes the mouse only where the bubble and the button are.
    void keepToItsPlace();

    std::unique_ptr<Ui::WidgetLargeVideoGuide> ui;
};
