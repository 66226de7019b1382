// The speech-bubble popup under a class's details that shows its materials downloading.
#pragma once

#include <QWidget>

class QProgressBar;
class QPushButton;

class WidgetSingleClassDownloadResource : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetSingleClassDownloadResource(QWidget *parent = nullptr);
    // Only the value; showing and hiding is the caller's.
    void setProgress(int percent);
    int progress() const;

signals:
    // The close button was clicked; the popup stays until the window stops the download and hides it.
    void signal_stop_download();

public slots:
    void on_pushButton_clicked();

private:
    QProgressBar *m_bar = nullptr;
    QPushButton *m_closeButton = nullptr;
};
