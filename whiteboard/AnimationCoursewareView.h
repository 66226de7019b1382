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
    // What the class window's commands set; the page's drawing and clicking follow them.
    void setPenEnabled(bool enabled) { m_penEnabled = enabled; }
    bool isPenEnabled() const { return m_penEnabled; }
    void setHandControl(bool enabled) { m_handControl = enabled; }
    bool isHandControl() const { return m_handControl; }
    // 0-based.
    int currentPageIndex() const { return m_currentPage; }
    void setCurrentPageIndex(int page) { m_currentPage = page; }

public slots:
    void slot_setColor(const QColor &color);
    void mouseIn();

private:
    QColor m_penColor;
    bool m_penEnabled = true;
    bool m_handControl = false;
    int m_currentPage = 0;
};
