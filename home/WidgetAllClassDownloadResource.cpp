#include "home/WidgetAllClassDownloadResource.h"

#include <QHBoxLayout>
#include <QProgressBar>

WidgetAllClassDownloadResource::WidgetAllClassDownloadResource(QWidget *parent)
    : QWidget(parent)
    , m_bar(new QProgressBar(this))
{
    setObjectName(QStringLiteral("WidgetAllClassDownloadResource"));
    m_bar->setObjectName(QStringLiteral("progressAllClassDownload"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_bar);
}

void WidgetAllClassDownloadResource::setProgress(int percent)
{
    m_bar->setValue(percent);
}

int WidgetAllClassDownloadResource::progress() const
{
    return m_bar->value();
}
