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
    // The counter floats over its form: it takes the width its text needs and keeps its right edge.
    const int right = geometry().right();
    ensurePolished();
    ui->label->ensurePolished();
    adjustSize();
    if (parentWidget() && isVisible())
        move(right - width() + 1, y());
}

QString WidgetWordCount::text() const
{
    return ui->label->text();
}
