// The lesson list of the student's schedule window: the upcoming lessons two cards a row, then the
// completed and make-up lessons under two tabs, three cards a row, paged as the list is scrolled.
// Upcoming lessons always stay above the tab header, whichever answer comes first.
#pragma once

#include "net/BaseEntity.h"
#include "net/BookedCourseDetail.h"

#include <QObject>
#include <QPointer>
#include <QVector>

class CourseCompleteHeader;
class CourseMainWidget;
class CourseSaveComplete;
class CourseSaveUnstarted;
class EntityNetworkReplyHolder;
class QListWidget;
class QListWidgetItem;

class CourseScheduleLists : public QObject
{
    Q_OBJECT
public:
    enum Tab : int
    {
        Completed = 0,
        Missed = 1
    };

    // The client sends no page size: after a tab switch a server page is counted as this many lessons,
    // and the local API server pages by the same number.
    static constexpr int kPageLessons = 20;
    static constexpr int kUnstartedPerRow = 2;
    static constexpr int kUnstartedCardWidth = 418;
    static constexpr int kCompletePerRow = 3;
    static constexpr int kCompleteCardWidth = 306;
    static inline const QString kNoUnstartedText = QStringLiteral("做的真棒！预约的课程已经完成了！");
    static inline const QString kNoCompletedText = QStringLiteral("还没有已经上过的课程哦！");
    static inline const QString kNoMissedText = QStringLiteral("还没有需要补的课哦！");

    CourseScheduleLists(CourseMainWidget *window, QListWidget *list);

    void loadScheduleLists();
    void resetScheduleState();
    void createRowContainers();

    bool isCompletedTabSelected() const { return completedSelected; }
    bool isLoading() const { return loading; }
    bool isLoadFailed() const { return loadFailed; }
    bool hasMissedLessons() const { return hasMissed; }
    bool isPageHeld() const { return pageHeld; }
    int pageIndex(Tab tab) const { return tabs[tab].pageIndex; }
    int totalPages(Tab tab) const { return tabs[tab].totalPages; }
    QVector<BookedCourseDetail> cache(Tab tab) const { return tabs[tab].cache; }
    EntityNetworkReplyHolder *request(Tab tab) const;
    EntityNetworkReplyHolder *unstartedRequest() const;
    int headerRow() const { return headerRowIndex; }
    CourseCompleteHeader *header() const;

public slots:
    void slot_onStart_getUnstartClassList() { }
    void slot_onFinish_getUnstartClassList() { }
    void slot_onSuccess_getUnstartClassList(QString response);
    void slot_onFailure_getUnstartClassList(BaseEntity baseEntity);
    void slot_onStart_getCompleteClassList();
    void slot_onStart_getMissedClassList();
    void slot_onFinish_getCompleteClassList() { }
    void slot_onFinish_getMissedClassList() { }
    void slot_onSuccess_getCompleteClassList(QString response);
    void slot_onSuccess_getMissedClassList(QString response);
    void slot_onFailure_getCompleteClassList(BaseEntity baseEntity);
    void slot_onFailure_getMissedClassList(BaseEntity baseEntity);
    void slot_onSuccess_CheckMissedClass(QString response);
    void slot_onFailure_CheckMissedClasst(BaseEntity baseEntity);
    void onSliderChanged(int value);
    void onUpdateSchedule();
    void slot_UnstartCompleteCourceSwitch(int idx);

    bool showNextCachedPage();
    void showScheduleLoadFail();

private:
    struct TabState
    {
        int pageIndex = 0;
        int totalPages = 0;
        QVector<BookedCourseDetail> cache;
        QPointer<EntityNetworkReplyHolder> reply;
    };

    Tab selectedTab() const { return completedSelected ? Completed : Missed; }
    void onPage(Tab tab, const QString &response);
    void onPageFailure(Tab tab, const BaseEntity &baseEntity);
    void requestPage(Tab tab, int page);
    void connectTab(Tab tab, EntityNetworkReplyHolder *holder);
    void disconnectTab(Tab tab);
    void disconnectCheck();
    void showHeldPage();
    void addCompleteHeader();
    void setHeaderStateFor(int idx);
    void addEmptyRow(const QString &text);
    QListWidgetItem *addRow(QWidget *container);
    void buildUnstartedRows(const QVector<BookedCourseDetail> &lessons);
    void buildCompleteRows(const QVector<BookedCourseDetail> &lessons);
    void addCompleteCard(const BookedCourseDetail &lesson);
    void newCompleteContainer();
    void refillCompleteTab();
    // Logs the answer; true when it is dropped because the failure row shows.
    bool droppedWhileFailed(const QString &response);
    // A list answer that is not a page: logged, then the failure row.
    bool readPage(const QString &response, ClassListPage &page, const char *what);
    static QString emptyText(Tab tab);

    CourseMainWidget *window;
    QListWidget *list;
    QPointer<CourseSaveUnstarted> unstartedRow;
    int unstartedCount = 0;
    bool unstartedRowPlaced = false;
    QPointer<CourseSaveComplete> completeRow;
    int completeCount = 0;
    bool completeRowPlaced = false;
    ClassListPage heldPage;
    bool pageHeld = false;
    bool unstartedAnswered = false;
    TabState tabs[2];
    bool appendPage = false;
    bool loadFailed = false;
    bool completedSelected = true;
    int headerRowIndex = -1;
    QPointer<CourseCompleteHeader> completeHeader;
    bool hasMissed = false;
    bool headerPresent = false;
    bool loading = false;
    QPointer<EntityNetworkReplyHolder> unstartedReply;
    QPointer<EntityNetworkReplyHolder> checkReply;
};
