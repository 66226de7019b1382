/*
 * Dims what lies beneath by painting itself black at alpha 100 of 255, about 39 percent.
 */
#include "widgets/IMaskWidget.h"

#include "ui_IMaskWidget.h"

#include <QPainter>

IMaskWidget::IMaskWidget(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::IMaskWidget>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    // Without this the area would start opaque and nothing beneath would show through the dimming.
    setAttribute(Qt::WA_TranslucentBackground);
}

IMaskWidget::~IMaskWidget() = default;

void IMaskWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 100));
}
