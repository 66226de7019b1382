// The student's schedule page: the upcoming lessons four cards a row, then a header with the completed and
// the make-up tabs and the chosen list's cards, fetched a server page at a time as the list is scrolled to its
// end; a load-failed row replaces everything when a list cannot be had.
#pragma once

#include "net/BaseEntity.h"
#include "net/BookedCourseDetail.h"

#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

#include <memory>

class CoursePageLessonWindows;
class CourseCompleteHeader;
class CourseNotStartedHeader;
class CourseSaveUnstarted;
class EntityNetworkReplyHolder;
class QListWidget;

namespace Ui {
class StudentCoursePage;
}

class StudentCoursePage : public QWidget
{
    Q_OBJECT
public:
    // Lessons per server page; the cache shows the same number per step.
    static constexpr int kPageSize = 20;
    // Card rows of upcoming lessons.
    static constexpr int kCardsPerRow = 4;
    static constexpr int kCardWidth = 240;
    static constexpr int kCardRowHeight = 370;

    explicit StudentCoursePage(QWidget *parent = nullptr);
    ~StudentCoursePage() override;

    // Asks for the lists again; the list is rebuilt when the answers are in.
    void reloadSchedule();

    QListWidget *listWidget() const;
    CoursePageLessonWindows *lessonWindows() const { return m_lessonWindows; }
    bool isShowingCompleted() const { return showingCompleted; }
    bool isHistoryLoading() const { return historyLoading; }
    bool isLoadFailedShown() const { return loadFailedShown; }
    // A further history page has been asked for and is not shown yet.
    bool isAppendingPage() const { return appendingPage; }
    bool hasMissed() const { return hasMissedLessons; }
    int shownPage() const { return history(showingCompleted).page; }
    int cachedCount(bool completed) const { return history(completed).lessons.size(); }
    CourseCompleteHeader *historyHeader() const;
    int historyHeaderRow() const { return headerRow; }

signals:
    // A refresh the home page animates has ended here.
    void signal_refreshAnimateStop();
    void signal_returnHomePage();
    void signal_clickedJoinClass(BookedCourseDetail courseInfo);
    void signal_updateCompletedSchedule();
    void signal_setAllCourse();

public slots:
    void on_btnReturnHome_clicked();
    void slot_clickedJoinClass(BookedCourseDetail courseInfo);
    void slot_onCancelClass();
    void onSliderChanged(int value);
    void onUpdateSchedule();
    void slot_onSetAllCourse();
    void slot_onUpdateAllSchedule();
    void slot_UnstartCompleteCourceSwitch(int idx);
    void slot_onStart_getUnstartClassList() { }
    void slot_onFinish_getUnstartClassList() { }
    void slot_onSuccess_getUnstartClassList(QString response);
    void slot_onFailure_getUnstartClassList(BaseEntity baseEntity);
    void slot_onStart_getCompleteClassList();
    void slot_onFinish_getCompleteClassList() { }
    void slot_onSuccess_getCompleteClassList(QString response);
    void slot_onFailure_getCompleteClassList(BaseEntity baseEntity);
    void slot_onStart_getMissedClassList();
    void slot_onFinish_getMissedClassList() { }
    void slot_onSuccess_getMissedClassList(QString response);
    void slot_onFailure_getMissedClassList(BaseEntity baseEntity);
    void slot_onSuccess_CheckMissedClass(QString response);
    void slot_onFailure_CheckMissedClasst(BaseEntity baseEntity);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // One history list: its request, the pages shown of it, its lessons fetched so far and its last answer.
    struct History
    {
        QPointer<EntityNetworkReplyHolder> reply;
        int page = 0;
        int pageCount = 0;
        QVector<BookedCourseDetail> lessons;
        QString response;
        bool received = false;
    };
    History &history(bool completed) { return completed ? completedHistory : missedHistory; }
    const History &history(bool completed) const { return completed ? completedHistory : missedHistory; }

    void requestSchedule();
    EntityNetworkReplyHolder *requestHistory(bool completed, int page);
    void connectProbe(EntityNetworkReplyHolder *reply);
    void disconnectProbe();
    // False (the load-failed row and its toast shown) when the answer cannot be read.
    bool readPage(const QString &response, ClassListPageResponse &page);
    bool dropWhileFailed(bool historyList);
    void freeListWidget();
    void resetListState();
    void showUnstartedList();
    void addUnstartedCards(const QVector<BookedCourseDetail> &lessons);
    void showHistoryList(bool completed);
    // The answer of a completed (true) or make-up page.
    void onHistoryPage(bool completed, const QString &response);
    void onHistoryFailure(bool completed, const BaseEntity &baseEntity);
    void applyPendingHistory();
    // The header's make-up tab as the probe found it.
    void showMissedState();
    void addHistoryHeader();
    void addHistoryCards(const QVector<BookedCourseDetail> &lessons);
    void showNoHistory();
    bool showNextCachedPage();
    void restoreSwitchedList();
    void applyHeaderState(int idx);
    void showLoadFailed();
    void addRow(QWidget *widget, const QSize &sizeHint);

    std::unique_ptr<Ui::StudentCoursePage> ui;
    int m_wheelRemainder = 0; // part of a wheel notch not yet scrolled (fine-grained wheels and touchpads)
    QPointer<EntityNetworkReplyHolder> unstartedReply;
    QPointer<CourseSaveUnstarted> curUnstartCourseObj;
    // The lessons' micro class, old preview and home testing windows.
    CoursePageLessonWindows *m_lessonWindows = nullptr;
    int cardsInRow = 0;
    CourseNotStartedHeader *unstartedHeader = nullptr;
    QPointer<CourseCompleteHeader> completedHeader;
    int headerRow = 0;
    ClassListPageResponse pendingHistory;
    bool historyPending = false;
    bool bUnStartCourseMsg = false;
    bool appendingPage = false;
    bool loadFailedShown = false;
    bool showingCompleted = true;
    bool hasMissedLessons = false;
    bool headerKept = false;
    bool historyLoading = false;
    bool isDoingFreeListWidget = false;
    QString unstartedResponse;
    bool unstartedReceived = false;
    // The completed list and the make-up list; the make-up list's request also carries the check whether
    // there are make-up lessons.
    History completedHistory;
    History missedHistory;
};
