// The H5 courseware view of the class window (a placeholder panel until the courseware view is built).
#pragma once

#include <QColor>
#include <QWidget>

class AnimationCoursewareView : public QWidget
{
    Q_OBJECT
public:
    explicit AnimationCoursewareView(QWidget *parent = nullptr);

    QColor penColor() const { return m_penColor; }

public slots:
    void slot_setColor(const QColor &color);
    void mouseIn();

private:
    QColor m_penColor;
};
