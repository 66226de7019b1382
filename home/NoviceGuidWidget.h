// Stand-in for the first-use guide overlay until its own issue builds the guide steps: a darkened picture
// of its target with one hint; a click ends the guide and reports it to the hub.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class NoviceGuidWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kCourseMode = 1;

    explicit NoviceGuidWidget(QWidget *parent = nullptr);

    void setTargetWidget(QWidget *target) { m_target = target; }
    // kCourseMode: the course page's steps; any other value: the home page's.
    void setMode(int mode) { m_mode = mode; }
    int mode() const { return m_mode; }
    // Takes the target's picture, darkened by black at alpha 80.
    void takeSnapshot();
    const QPixmap &snapshot() const { return m_snapshot; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QPointer<QWidget> m_target;
    QPixmap m_snapshot;
    int m_mode = 0;
};
