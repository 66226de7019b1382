#include "classroom/WidgetLargeVideoGuide.h"

#include "ui_WidgetLargeVideoGuide.h"

#include <QPainter>
#include <QRegion>
#include <QStyle>
#include <QStyleOption>

WidgetLargeVideoGuide::WidgetLargeVideoGuide(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::WidgetLargeVideoGuide>())
{
    ui->setupUi(this);
    // A child panel: only the overlay's grey, the bubble and the button show.
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    keepToItsPlace();
}

void WidgetLargeVideoGuide::paintEvent(QPaintEvent *event)
{
    // The sheet's 80 % grey is painted behind the bubble and the button (a plain widget draws no sheet
    // background): without it the bubble and the white-lettered button would float on the page.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    QWidget::paintEvent(event);
}

WidgetLargeVideoGuide::~WidgetLargeVideoGuide() = default;

void WidgetLargeVideoGuide::moveGuide(int anchorX, int anchorY, int windowX, int windowY)
{
    const int dx = anchorX - windowX;
    const int dy = anchorY - windowY;
    const int bubbleWidth = ui->widgetVdeoGuide->width();
    const int buttonWidth = ui->videoGuideBtn->width();
    // The bubble's right edge 15 px right of the tile's left edge, its top 40 px above the tile; the
    // button centred under it, as close below it as the form has it, so the two read as one.
    ui->widgetVdeoGuide->move(dx - bubbleWidth + 15, dy - 40);
    ui->videoGuideBtn->move(
        dx - bubbleWidth / 2 - buttonWidth / 2 + 15, dy - 40 + ui->widgetVdeoGuide->height() + kButtonGap);
    keepToItsPlace();
}

QRect WidgetLargeVideoGuide::pointerArea() const
{
    const QRect bubble = ui->widgetVdeoGuide->geometry();
    const QRect button = ui->videoGuideBtn->geometry();
    return bubble.united(button)
        .adjusted(-kBackdropMargin, -kBackdropMargin, kBackdropMargin, kBackdropMargin)
        .translated(ui->widgetGray->pos());
}

void WidgetLargeVideoGuide::keepToItsPlace()
{
    // The grey lies only behind the bubble and its button, which alone take clicks: the rest of the class
    // window shows undimmed and takes the teacher's strokes while the guide is up.
    QRect backdrop = pointerArea();
    backdrop = backdrop.intersected(rect());
    setMask(backdrop.isEmpty() ? QRegion(0, 0, 1, 1) : QRegion(backdrop));
}

void WidgetLargeVideoGuide::resizeGuide(int width, int height)
{
    if (width > 0 && height > 0)
        ui->widgetGray->resize(width, height);
    keepToItsPlace();
}

void WidgetLargeVideoGuide::on_videoGuideBtn_clicked()
{
    hide();
}
