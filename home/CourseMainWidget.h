// The student's schedule window: name and picture, refresh, help, settings and the member centre, the
// upcoming, completed and make-up lessons in one list (CourseScheduleLists), their micro classes
// (CourseMicroClass), the close question, the supervision entry, today's video downloads and the
// update prompt's host.
#pragma once

#include "home/BaseCourseMainWidget.h"
#include "home/StudentStartupAnswers.h"
#include "home/TodayVideoDownloads.h"
#include "net/BaseEntity.h"
#include "net/BookedCourseDetail.h"
#include "session/StudentUserInfo.h"

#include <QPointer>
#include <QVector>

#include <memory>

namespace Ui {
class CourseMainWidget;
}

class CourseMicroClass;
class CourseScheduleLists;
class EntityNetworkReplyHolder;
class LoadingWidget;
class QListWidget;
class QTimer;

class CourseMainWidget : public BaseCourseMainWidget
{
    Q_OBJECT
public:
    static inline const QString kTodayResourceId = TodayVideoDownloads::kResourceId;
    static constexpr int kRefreshIntervalMs = 300000;
    static constexpr int kSupervisionDelayMs = 100;

    explicit CourseMainWidget(Hooks hooks, QWidget *parent = nullptr);
    ~CourseMainWidget() override;

    void initMenu() override;

    // Tests: the refresh timer's interval (0 or less restores the default) and the scheduler of the
    // supervision start (an empty one restores QTimer::singleShot).
    static void setRefreshIntervalMs(int ms);
    static void setSupervisionScheduler(SingleShot scheduler);

    QListWidget *courseList() const;
    CourseScheduleLists *scheduleLists() const { return lists; }
    CourseMicroClass *microClass() const { return micro; }
    QTimer *refreshTimer() const { return updateTimer; }
    LoadingWidget *courseLoading() const { return courseLoadingWidget; }
    QVector<BookedCourseDetail> lessonsOfToday() const { return today.lessons(); }
    QAction *memberCenterAction() const { return memberCenter; }
    bool isClearingList() const { return bClearingList; }

signals:
    void signal_updateCompletedSchedule();

public slots:
    void on_closePushButton_clicked();
    void on_pushButtonMin_clicked();
    void on_pushButtonUpClass_clicked();
    void on_pushButtonHelp_clicked();
    void on_btnSetting_clicked();
    void on_pushButton_2_clicked();
    void slot_memberCenter_triggered(bool checked);
    void class_widget_closed();
    void slot_supervisionClass();
    void slot_onPreAppconfigGetted();
    void slot_onUpdateAllSchedule();
    void timerUpdataClassList();
    void slot_showMainMaximized() { }
    void loadClassList(bool) { }
    void slot_onStart_getBookedCourseDetails() { }
    void slot_onFinish_getBookedCourseDetails() { }
    void slot_onFailure_getBookedCourseDetails() { }
    void slot_onSuccess_getBookedCourseDetails(QString response);

    void slot_clickedJoinClass(BookedCourseDetail courseInfo);

protected:
    void askToClose() override { on_closePushButton_clicked(); }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Empties the list and loads it again; refused while the base clears a list.
    void reloadLists(const char *refusal);
    void requestBookedCourseDetails();
    void showAvatar();
    void hostUpdatePrompts();

    std::unique_ptr<Ui::CourseMainWidget> ui;
    StudentUserInfo userInfo;
    QAction *memberCenter = nullptr;
    CourseScheduleLists *lists = nullptr;
    CourseMicroClass *micro = nullptr;
    LoadingWidget *courseLoadingWidget = nullptr;
    QTimer *updateTimer = nullptr;
    QPointer<EntityNetworkReplyHolder> bookedCoursesReply;
    StudentStartupAnswers::Requests startupRequests;
    TodayVideoDownloads::TodayLessons today;
};
