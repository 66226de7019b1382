#include "home/WidgetSingleClassDownloadResource.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

WidgetSingleClassDownloadResource::WidgetSingleClassDownloadResource(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WidgetSingleClassDownloadResource"));
    setMaximumSize(258, 92);
    resize(258, 92);
    // The bubble picture is drawn by the child so the popup itself stays transparent around it.
    auto *bubble = new QWidget(this);
    bubble->setObjectName(QStringLiteral("widget"));
    bubble->setAttribute(Qt::WA_StyledBackground);
    bubble->setGeometry(0, 0, 261, 91);

    auto *caption = new QLabel(tr("Material download"), bubble);
    caption->setObjectName(QStringLiteral("label"));
    caption->setGeometry(20, 30, 105, 14);

    m_bar = new QProgressBar(bubble);
    m_bar->setObjectName(QStringLiteral("progressBar"));
    m_bar->setGeometry(20, 46, 196, 6);
    m_bar->setTextVisible(false);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);

    m_closeButton = new QPushButton(bubble);
    m_closeButton->setObjectName(QStringLiteral("pushButton"));
    m_closeButton->setGeometry(220, 42, 14, 14);
    connect(m_closeButton, &QPushButton::clicked, this, &WidgetSingleClassDownloadResource::on_pushButton_clicked);
}

void WidgetSingleClassDownloadResource::setProgress(int percent)
{
    m_bar->setValue(percent);
}

int WidgetSingleClassDownloadResource::progress() const
{
    return m_bar->value();
}

void WidgetSingleClassDownloadResource::on_pushButton_clicked()
{
    emit signal_stop_download();
}
