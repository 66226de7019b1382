// The one-class download progress bar of the teacher schedule window.
#pragma once

#include <QWidget>

class QProgressBar;

class WidgetSingleClassDownloadResource : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetSingleClassDownloadResource(QWidget *parent = nullptr);
    // Only the value; showing and hiding is the caller's.
    void setProgress(int percent);
    int progress() const;

private:
    QProgressBar *m_bar;
};
