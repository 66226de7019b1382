/*
 * Wraps a generated form and passes the caller's text to its label.
 */
#include "home/WidgetNoCourseToBegin.h"

#include "ui_WidgetNoCourseToBegin.h"

WidgetNoCourseToBegin::WidgetNoCourseToBegin(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::WidgetNoCourseToBegin>())
{
    ui->setupUi(this);
}

// Defined here, where the generated form's type is complete, because unique_ptr needs that to
// delete it.
WidgetNoCourseToBegin::~WidgetNoCourseToBegin() = default;

void WidgetNoCourseToBegin::setText(const QString &text)
{
    ui->label_schedule_copywrite->setText(text);
}
