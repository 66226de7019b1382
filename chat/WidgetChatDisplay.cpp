#include "chat/WidgetChatDisplay.h"

#include <QLayoutItem>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

WidgetChatDisplay::WidgetChatDisplay(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WidgetChatDisplay"));
    setAttribute(Qt::WA_StyledBackground);
    resize(750, 60);
    setMinimumHeight(60);
    setMaximumHeight(69);
    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrollArea"));
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    auto *contents = new QWidget;
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    contents->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    contents->setMinimumWidth(700);
    m_rows = new QVBoxLayout(contents);
    m_rows->setObjectName(QStringLiteral("verticalLayout_2"));
    m_rows->setSpacing(0);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_scroll->setWidget(contents);
    column->addWidget(m_scroll);

    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &WidgetChatDisplay::scrollToContentBottom);
}

WidgetChatDisplay::~WidgetChatDisplay() = default;

void WidgetChatDisplay::addItem(QWidget *row)
{
    // The oldest rows go first: a flood of lines must not grow the display without bound.
    while (m_rows->count() >= kMaxRows) {
        QLayoutItem *oldest = m_rows->takeAt(0);
        if (QWidget *widget = oldest->widget()) {
            // Later: the row may be the one whose reply button led here.
            widget->hide();
            widget->deleteLater();
        }
        delete oldest;
    }
    m_rows->addWidget(row);
}

void WidgetChatDisplay::adjustWidth(int width)
{
    if (width > 700)
        setFixedWidth(width - 20);
}

int WidgetChatDisplay::rowCount() const
{
    return m_rows->count();
}

QWidget *WidgetChatDisplay::row(int index) const
{
    QLayoutItem *item = m_rows->itemAt(index);
    return item != nullptr ? item->widget() : nullptr;
}

void WidgetChatDisplay::scrollToContentBottom(int min, int max)
{
    Q_UNUSED(min)
    m_scroll->verticalScrollBar()->setValue(max);
}
