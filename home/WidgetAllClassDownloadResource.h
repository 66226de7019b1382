// The grey strip beside the download-all arrow that shows all classes' materials downloading.
#pragma once

#include "home/DownloadProgressPopup.h"

class WidgetAllClassDownloadResource : public DownloadProgressPopup
{
    Q_OBJECT
public:
    explicit WidgetAllClassDownloadResource(QWidget *parent = nullptr);

signals:
    // The close button was clicked; the popup stays until the window stops the download and hides it.
    void signal_stop_download_allres();

public slots:
    void on_pushButton_clicked();
};
