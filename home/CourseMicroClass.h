// The micro classes of the schedule window's completed and make-up lessons: a card's micro-class click
// writes the enter record and hands the lesson to a MicroClassOpener over the window; one window per
// lesson, one load at a time.
#pragma once

#include "home/MicroClassOpener.h"
#include "net/BookedCourseDetail.h"

#include <QObject>

class CourseMainWidget;

class CourseMicroClass : public QObject
{
    Q_OBJECT
public:
    static inline const QString kNoMicroClassText = MicroClassOpener::kNoMicroClassText;
    static inline const QString kEnterFailedText = MicroClassOpener::kEnterFailedText;

    explicit CourseMicroClass(CourseMainWidget *window);

    bool isIdle() const { return opener->isIdle(); }
    LoadingWidget *loadingPanel() const { return opener->loadingPane(); }
    MicroClassWidget *openWindow(const QString &classId) const { return opener->window(classId); }
    int openWindowCount() const { return opener->windowCount(); }
    BookedCourseDetail clickedLesson() const { return opener->lesson(); }

public slots:
    void slot_clickedMicroClass(bool hasMicroClass, BookedCourseDetail courseInfo);

private:
    // 1 from the completed lessons, 2 from the make-up lessons.
    int source() const;

    CourseMainWidget *window;
    MicroClassOpener *opener;
};
