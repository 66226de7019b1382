// The grey strip beside the download-all arrow that shows all classes' materials downloading.
#pragma once

#include <QWidget>

class QProgressBar;
class QPushButton;

class WidgetAllClassDownloadResource : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetAllClassDownloadResource(QWidget *parent = nullptr);
    // Only the value; showing and hiding is the caller's.
    void setProgress(int percent);
    int progress() const;

signals:
    // The close button was clicked; the popup stays until the window stops the download and hides it.
    void signal_stop_download_allres();

public slots:
    void on_pushButton_clicked();

private:
    QProgressBar *m_bar = nullptr;
    QPushButton *m_closeButton = nullptr;
};
