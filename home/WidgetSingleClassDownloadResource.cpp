#include "home/WidgetSingleClassDownloadResource.h"

#include <QHBoxLayout>
#include <QProgressBar>

WidgetSingleClassDownloadResource::WidgetSingleClassDownloadResource(QWidget *parent)
    : QWidget(parent)
    , m_bar(new QProgressBar(this))
{
    setObjectName(QStringLiteral("WidgetSingleClassDownloadResource"));
    m_bar->setObjectName(QStringLiteral("progressSingleClassDownload"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_bar);
}

void WidgetSingleClassDownloadResource::setProgress(int percent)
{
    m_bar->setValue(percent);
}

int WidgetSingleClassDownloadResource::progress() const
{
    return m_bar->value();
}
