// Stand-in for the student's course page until its own issue builds it: today's lessons with their join
// buttons, all lessons as cards, the way back to the home page, and the old preview request it is asked for.
#pragma once

#include "net/BookedCourseDetail.h"

#include <QString>
#include <QWidget>

class StudentLessonCards;
class TodayLessonList;

class StudentCoursePage : public QWidget
{
    Q_OBJECT
public:
    explicit StudentCoursePage(QWidget *parent = nullptr);

    // Loads the lists again; ends with the hub's refresh-animation stop.
    void refresh();
    TodayLessonList *lessonList() const { return m_lessons; }
    StudentLessonCards *lessonCards() const { return m_cards; }
    QString oldPreviewClassId() const { return m_previewClassId; }
    int oldPreviewCourseType() const { return m_previewCourseType; }

signals:
    void signal_returnHomePage();
    void signal_clickedJoinClass(BookedCourseDetail courseInfo);

public slots:
    // Keeps which lesson's old preview was asked for; the old preview window comes with its own issue.
    void slot_onOldPreView(QString classID, QString mid, int courseType);

private:
    void slot_onReloaded();

    TodayLessonList *m_lessons = nullptr;
    StudentLessonCards *m_cards = nullptr;
    bool m_refreshing = false;
    QString m_previewClassId;
    int m_previewCourseType = 0;
};
