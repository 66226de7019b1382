/*
 * Keeps one label stretched over the whole widget, from construction through each resize.
 */
#include "widgets/QPeltoShadeWidget.h"

#include "ui_QPeltoShadeWidget.h"
#include "widgets/QPeltoShadeLabel.h"

QPeltoShadeWidget::QPeltoShadeWidget(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::QPeltoShadeWidget>())
{
    ui->setupUi(this);
    // Created after setupUi, so it stacks above the form's own children.
    m_shadeLabel = new QPeltoShadeLabel(this);
    m_shadeLabel->setObjectName(QStringLiteral("labelShade"));
    m_shadeLabel->setGeometry(0, 0, width(), height());
}

// Defined where the Ui class is complete, which unique_ptr needs to delete it.
QPeltoShadeWidget::~QPeltoShadeWidget() = default;

void QPeltoShadeWidget::paintEvent(QPaintEvent *event)
{
    // The veil label does all the drawing.
    Q_UNUSED(event)
}

void QPeltoShadeWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_shadeLabel->setGeometry(0, 0, width(), height());
}
