// The speech-bubble popup under a class's details that shows its materials downloading.
#pragma once

#include "home/DownloadProgressPopup.h"

class WidgetSingleClassDownloadResource : public DownloadProgressPopup
{
    Q_OBJECT
public:
    explicit WidgetSingleClassDownloadResource(QWidget *parent = nullptr);

signals:
    // The close button was clicked; the popup stays until the window stops the download and hides it.
    void signal_stop_download();

public slots:
    void on_pushButton_clicked();
};
