// The moving activity bar on the all-classes download button.
#pragma once

#include <QWidget>

class WidgetDownloadResChange : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetDownloadResChange(QWidget *parent = nullptr);

    // One step further (2 to 14, then from 2 again); a stopped bar starts moving.
    void advance();
    // A stopped bar is painted empty.
    void setStopped(bool stopped);
    int step() const { return m_step; }
    bool isStopped() const { return m_stopped; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_step = 0;
    bool m_stopped = true;
};
