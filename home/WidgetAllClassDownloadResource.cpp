#include "home/WidgetAllClassDownloadResource.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

WidgetAllClassDownloadResource::WidgetAllClassDownloadResource(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WidgetAllClassDownloadResource"));
    setFixedSize(206, 32);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("widget"));
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setFixedSize(206, 32);
    layout->addWidget(strip);

    auto *caption = new QLabel(tr("Material download"), strip);
    caption->setObjectName(QStringLiteral("label"));
    caption->setGeometry(7, 0, 105, 14);

    m_bar = new QProgressBar(strip);
    m_bar->setObjectName(QStringLiteral("progressBar"));
    m_bar->setGeometry(7, 16, 160, 6);
    m_bar->setTextVisible(false);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);

    m_closeButton = new QPushButton(strip);
    m_closeButton->setObjectName(QStringLiteral("pushButton"));
    m_closeButton->setGeometry(180, 10, 14, 14);
    connect(m_closeButton, &QPushButton::clicked, this, &WidgetAllClassDownloadResource::on_pushButton_clicked);
}

void WidgetAllClassDownloadResource::setProgress(int percent)
{
    m_bar->setValue(percent);
}

int WidgetAllClassDownloadResource::progress() const
{
    return m_bar->value();
}

void WidgetAllClassDownloadResource::on_pushButton_clicked()
{
    emit signal_stop_download_allres();
}
