#include "home/WidgetSingleClassDownloadResource.h"

#include <QPushButton>

WidgetSingleClassDownloadResource::WidgetSingleClassDownloadResource(QWidget *parent)
    : DownloadProgressPopup(parent)
{
    setObjectName(QStringLiteral("WidgetSingleClassDownloadResource"));
    setMaximumSize(258, 92);
    resize(258, 92);
    // The bubble picture is drawn by the child so the popup itself stays transparent around it.
    backing()->setGeometry(0, 0, 261, 91);
    QPushButton *close = addControls({20, 30}, 196, {220, 42});
    connect(close, &QPushButton::clicked, this, &WidgetSingleClassDownloadResource::on_pushButton_clicked);
}

void WidgetSingleClassDownloadResource::on_pushButton_clicked()
{
    emit signal_stop_download();
}
