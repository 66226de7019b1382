// The student's upcoming, completed and missed lessons as cards in rows, on the course page until its
// schedule lists come: headers, rows of cards, the empty notice and the reload page.
#pragma once

#include "net/BaseEntity.h"
#include "net/BookedCourseDetail.h"

#include <QPointer>
#include <QWidget>

class CourseCompleteHeader;
class EntityNetworkReplyHolder;
class QVBoxLayout;

class StudentLessonCards : public QWidget
{
    Q_OBJECT
public:
    explicit StudentLessonCards(QWidget *parent = nullptr);

    // Asks the server for the three lists again.
    void reload();
    // Which list the completed header shows: 0 completed, 1 missed.
    int recordTab() const { return m_recordTab; }

signals:
    void signal_clickedJoinClass(BookedCourseDetail courseInfo);
    void signal_clickedMicroClass(bool hasMicroClass, BookedCourseDetail courseInfo);

private:
    enum List : int
    {
        Upcoming = 0,
        Completed = 1,
        Missed = 2,
        ListCount = 3
    };

    void request(int list);
    void slot_onAnswer(int list, const QString &response);
    void slot_onFailure(int list, const BaseEntity &baseEntity);
    void slot_onHeaderClicked(int idx);
    void rebuild();
    void clearContent();
    void addUpcoming();
    void addRecords();

    QPointer<EntityNetworkReplyHolder> m_replies[ListCount];
    QVector<BookedCourseDetail> m_lessons[ListCount];
    bool m_answered[ListCount] = {false, false, false};
    bool m_failed = false;
    int m_recordTab = 0;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    CourseCompleteHeader *m_recordHeader = nullptr;
};
