// The signed-in student's lessons of today with a join button each, shown by the student main windows
// until their schedule pages come.
#pragma once

#include "net/BaseEntity.h"
#include "net/BookedCourseDetail.h"

#include <QPointer>
#include <QWidget>

class EntityNetworkReplyHolder;
class QListWidget;

class TodayLessonList : public QWidget
{
    Q_OBJECT
public:
    explicit TodayLessonList(QWidget *parent = nullptr);

    // Asks the server for the lessons of the local day that holds dayStart (epoch seconds).
    void reload(qint64 dayStart);
    QListWidget *list() const { return m_list; }

signals:
    void signal_clickedJoinClass(BookedCourseDetail courseInfo);
    // A reload has ended, answered or failed.
    void signal_reloaded();

private:
    void slot_onSuccess_getBookedClass(const QString &response);
    void slot_onFailure_getBookedClass(const BaseEntity &baseEntity);
    void addLesson(const BookedCourseDetail &lesson);

    QListWidget *m_list = nullptr;
    QPointer<EntityNetworkReplyHolder> m_reply;
};
