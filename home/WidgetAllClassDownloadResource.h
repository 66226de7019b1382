// The all-classes download progress bar of the teacher schedule window.
#pragma once

#include <QWidget>

class QProgressBar;

class WidgetAllClassDownloadResource : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetAllClassDownloadResource(QWidget *parent = nullptr);
    // Only the value; showing and hiding is the caller's.
    void setProgress(int percent);
    int progress() const;

private:
    QProgressBar *m_bar;
};
