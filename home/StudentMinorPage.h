// Stand-in for the student's home page proper until its own issue builds it: today's lessons with their
// join buttons and the way to the course page.
#pragma once

#include "net/BookedCourseDetail.h"

#include <QWidget>

class TodayLessonList;

class StudentMinorPage : public QWidget
{
    Q_OBJECT
public:
    explicit StudentMinorPage(QWidget *parent = nullptr);

    // Loads today's lessons again; ends with the hub's refresh-animation stop.
    void refresh();
    TodayLessonList *lessonList() const { return m_lessons; }

signals:
    void signal_enterCoursePage();
    void signal_clickedJoinClass(BookedCourseDetail courseInfo);

private:
    void slot_onReloaded();

    TodayLessonList *m_lessons = nullptr;
    bool m_refreshing = false;
};
