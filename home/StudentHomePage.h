// The student's home page (a plain window with who signed in and today's lessons until the real one is built).
#pragma once

#include "home/BaseCourseMainWidget.h"

class TodayLessonList;

class StudentHomePage : public BaseCourseMainWidget
{
    Q_OBJECT
public:
    explicit StudentHomePage(QWidget *parent = nullptr);

    TodayLessonList *todayLessons() const { return m_todayLessons; }

private:
    TodayLessonList *m_todayLessons = nullptr;
};
