#include "classroom/WidgetLargeVideoGuide.h"

#include "ui_WidgetLargeVideoGuide.h"

WidgetLargeVideoGuide::WidgetLargeVideoGuide(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::WidgetLargeVideoGuide>())
{
    ui->setupUi(this);
    // A child panel: only the overlay's grey, the bubble and the button show.
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
}

WidgetLargeVideoGuide::~WidgetLargeVideoGuide() = default;

void WidgetLargeVideoGuide::moveGuide(int anchorX, int anchorY, int windowX, int windowY)
{
    const int dx = anchorX - windowX;
    const int dy = anchorY - windowY;
    const int bubbleWidth = ui->widgetVdeoGuide->width();
    const int buttonWidth = ui->videoGuideBtn->width();
    // The bubble's right edge 15 px right of the tile's left edge, its top 40 px above the tile; the
    // button centred under it, 100 px below the tile's top.
    ui->widgetVdeoGuide->move(dx - bubbleWidth + 15, dy - 40);
    ui->videoGuideBtn->move(dx - bubbleWidth / 2 - buttonWidth / 2 + 15, dy + 100);
}

void WidgetLargeVideoGuide::resizeGuide(int width, int height)
{
    if (width > 0 && height > 0)
        ui->widgetGray->resize(width, height);
}

void WidgetLargeVideoGuide::on_videoGuideBtn_clicked()
{
    hide();
}
