// Stand-in for the student's schedule window until it is built: who signed in, the account menu,
// today's lessons, the student start-up answers and the lesson card clicks.
#pragma once

#include "home/BaseCourseMainWidget.h"
#include "home/StudentStartupAnswers.h"

class TodayLessonList;

class CourseMainWidget : public BaseCourseMainWidget
{
    Q_OBJECT
public:
    explicit CourseMainWidget(QWidget *parent = nullptr);

    TodayLessonList *todayLessons() const { return m_todayLessons; }

public slots:
    void slot_onLoginCsTsCheckStart();
    void slot_onLoginCsTsCheckFinish();
    void slot_onLoginCsTsCheckSuccess(QString response);
    void slot_onLoginCsTsCheckFailure(BaseEntity baseEntity);
    void slot_onLoginCsTsCheckAbort();
    void slot_onLateCountDownStart() { }
    void slot_onLateCountDownFinish() { }
    void slot_onLateCountDownSuccess(QString response);
    void slot_onLateCountDownFailure(BaseEntity baseEntity);
    void slot_onLateCountDownAbort() { }
    void slot_onClassMsgForStuStart() { }
    void slot_onClassMsgForStuFinish() { }
    void slot_onClassMsgForStuSuccess(QString response);
    void slot_onClassMsgForStuFailure(BaseEntity baseEntity);
    void slot_clickedJoinClass(BookedCourseDetail courseInfo);
    void slot_clickedVideoPlayback(bool hasVideoPlayback, BookedCourseDetail courseInfo);

private:
    TodayLessonList *m_todayLessons = nullptr;
    StudentStartupAnswers::Requests m_startupRequests;
};
