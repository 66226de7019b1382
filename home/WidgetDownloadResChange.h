// The 22 x 22 box behind the download-all arrow, in which a blue bar grows step by step while all
// classes' materials download.
#pragma once

#include <QWidget>

class WidgetDownloadResChange : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetDownloadResChange(QWidget *parent = nullptr);

    // One step on a progress report: the bar grows by 2 px up to 12, then starts again at 2.
    void advance();
    // A stopped bar is erased; the next advance paints it again.
    void setStopped(bool stopped);
    int barHeight() const { return m_barHeight; }
    bool isStopped() const { return m_stopped; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_barHeight = 0;
    bool m_stopped = false;
};
