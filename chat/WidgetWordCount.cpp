#include "chat/WidgetWordCount.h"

#include "ui_WidgetWordCount.h"

WidgetWordCount::WidgetWordCount(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::WidgetWordCount>())
{
    ui->setupUi(this);
}

WidgetWordCount::~WidgetWordCount() = default;

void WidgetWordCount::setText(const QString &text)
{
    ui->label->setText(text);
}

QString WidgetWordCount::text() const
{
    return ui->label->text();
}
