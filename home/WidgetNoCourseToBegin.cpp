#include "home/WidgetNoCourseToBegin.h"

#include <QLabel>
#include <QVBoxLayout>

WidgetNoCourseToBegin::WidgetNoCourseToBegin(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WidgetNoCourseToBegin"));
    setWindowTitle(QStringLiteral("Form"));
    setFixedSize(910, 128);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setContentsMargins(24, 0, 0, 0);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("label_schedule_copywrite"));
    m_label->setMinimumSize(123, 28);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setStyleSheet(QStringLiteral("font-weight:600;font-size:20px;background-color:rgb(253,253,253);"
                                          "border-radius:18px;color:#758B8E;"));
    layout->addWidget(m_label);
}

void WidgetNoCourseToBegin::setText(const QString &text)
{
    m_label->setText(text);
}
