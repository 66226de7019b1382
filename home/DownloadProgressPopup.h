// What both material-download popups hold: a caption, a progress bar and a close button on a styled backing.
#pragma once

#include <QWidget>

class QProgressBar;
class QPushButton;

class DownloadProgressPopup : public QWidget
{
    Q_OBJECT
public:
    // Only the value; showing and hiding is the caller's.
    void setProgress(int percent);
    int progress() const;

protected:
    explicit DownloadProgressPopup(QWidget *parent);

    // The backing the popup's picture is drawn on; the subclass sizes and places it.
    QWidget *backing() const { return m_backing; }
    // Lays the caption at `origin`, the bar `barWidth` wide under it and the close button at `closeAt`.
    QPushButton *addControls(QPoint origin, int barWidth, QPoint closeAt);

private:
    QWidget *m_backing = nullptr;
    QProgressBar *m_bar = nullptr;
};
