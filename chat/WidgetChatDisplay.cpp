#include "chat/WidgetChatDisplay.h"

#include "ui_WidgetChatDisplay.h"

#include <QLayoutItem>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

WidgetChatDisplay::WidgetChatDisplay(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::WidgetChatDisplay>())
{
    ui->setupUi(this);
    // A plain widget paints its sheet's background only when asked to.
    setAttribute(Qt::WA_StyledBackground);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(ui->scrollArea->verticalScrollBar(), &QScrollBar::rangeChanged, this,
        &WidgetChatDisplay::scrollToContentBottom);
}

WidgetChatDisplay::~WidgetChatDisplay() = default;

QScrollArea *WidgetChatDisplay::scrollArea() const
{
    return ui->scrollArea;
}

void WidgetChatDisplay::addItem(QWidget *row)
{
    // The oldest rows go first: a flood of lines must not grow the display without bound.
    while (ui->verticalLayout_2->count() >= kMaxRows) {
        QLayoutItem *oldest = ui->verticalLayout_2->takeAt(0);
        if (QWidget *widget = oldest->widget()) {
            // Later: the row may be the one whose reply button led here.
            widget->hide();
            widget->deleteLater();
        }
        delete oldest;
    }
    ui->verticalLayout_2->addWidget(row);
}

void WidgetChatDisplay::adjustWidth(int width)
{
    if (width > 700)
        setFixedWidth(width - 20);
}

int WidgetChatDisplay::rowCount() const
{
    return ui->verticalLayout_2->count();
}

QWidget *WidgetChatDisplay::row(int index) const
{
    QLayoutItem *item = ui->verticalLayout_2->itemAt(index);
    return item != nullptr ? item->widget() : nullptr;
}

void WidgetChatDisplay::scrollToContentBottom(int min, int max)
{
    Q_UNUSED(min)
    ui->scrollArea->verticalScrollBar()->setValue(max);
}
