/*
 * Lays out a fixed 206 by 32 strip on the popup base class and turns a click on its close button
 * into a signal, leaving the download itself to the listener.
 */
#include "home/WidgetAllClassDownloadResource.h"

#include <QPushButton>
#include <QVBoxLayout>

WidgetAllClassDownloadResource::WidgetAllClassDownloadResource(QWidget *parent)
    : DownloadProgressPopup(parent)
{
    setObjectName(QStringLiteral("WidgetAllClassDownloadResource"));
    setFixedSize(206, 32);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The same size as the popup, with no margins or spacing, so the backing fills the strip
    // completely.
    backing()->setFixedSize(206, 32);
    layout->addWidget(backing());
    QPushButton *close = addControls({7, 0}, 160, {180, 10});
    connect(close, &QPushButton::clicked, this, &WidgetAllClassDownloadResource::on_pushButton_clicked);
}

void WidgetAllClassDownloadResource::on_pushButton_clicked()
{
    emit signal_stop_download_allres();
}
