// The student's main window after every sign-in: day or night background, name and picture, the home and
// course pages, the tool bar with refresh, the first-use guides, today's video downloads and the
// supervision entry.
#pragma once

#include "home/BaseCourseMainWidget.h"
#include "home/StudentStartupAnswers.h"
#include "home/TodayVideoDownloads.h"
#include "net/BaseEntity.h"
#include "net/BookedCourseDetail.h"
#include "session/StudentUserInfo.h"

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QVector>

#include <memory>

namespace Ui {
class StudentHomePage;
}

class EntityNetworkReplyHolder;
class NetWorkDownloadReplyHolder;
class NoviceGuidWidget;
class StudentCoursePage;
class StudentMinorPage;
class QTimer;

class StudentHomePage : public BaseCourseMainWidget
{
    Q_OBJECT
public:
    static inline const QString kDayBackground = QStringLiteral(":/image/class/maindaybg.png");
    static inline const QString kNightBackground = QStringLiteral(":/image/class/mainnightbg.png");
    static inline const QString kTodayResourceId = TodayVideoDownloads::kResourceId;
    static constexpr int kDayNightCheckMs = 60000;
    static constexpr int kCourseGuideDelayMs = 2000;
    // A list or supervision answer that never comes is given up after this long.
    static constexpr int kRequestTimeoutMs = 15000;
    static constexpr int kRefreshStepDegrees = 20;
    static constexpr int kRefreshStepMs = 40;
    // The refresh animation ends by itself when no page reports its refresh done within this time.
    static constexpr int kRefreshCapMs = 30000;

    explicit StudentHomePage(Hooks hooks, QWidget *parent = nullptr);
    ~StudentHomePage() override;

    // Tests shorten the clock re-check and the refresh animation's pace and cap; 0 or less restores
    // the default.
    static void setDayNightCheckIntervalMs(int ms);
    static void setRefreshStepIntervalMs(int ms);
    static void setRefreshCapMs(int ms);

    // 6:00 to 17:59 local time is day.
    static bool isDayHour(int hour) { return hour >= 6 && hour <= 17; }

    bool isDayShown() const { return isDay; }
    bool isBackgroundFromServer() const { return bgFromServer; }
    QString backgroundPath() const { return bgImagePath; }
    QTimer *dayNightCheck() const { return dayNightTimer; }
    QTimer *courseGuideDelay() const { return courseGuideTimer; }
    bool isOnHomePage() const { return onHomePage; }
    StudentMinorPage *homePageProper() const { return minorPage; }
    StudentCoursePage *coursePageWidget() const { return coursePage; }
    NoviceGuidWidget *guide() const { return noviceGuide; }
    QVector<BookedCourseDetail> lessonsOfToday() const { return today.lessons(); }
    bool isRefreshAnimating() const;
    int refreshAngle() const { return refreshAngleDegrees; }

    // Refresh of the page shown; also the refresh label's click.
    void on_btnRefresh_clicked();

public slots:
    void on_btnMin_clicked();
    void on_btnClose_clicked();
    void on_btnDeviceDetection_clicked();
    void on_btnHelp_clicked();
    void on_btnSetting_clicked();
    void on_btnMemberCenter_clicked();
    void slot_enterCoursePage();
    void slot_returnHomePage();
    void slot_onFailure_getMemberCenterUrl(BaseEntity baseEntity);
    void slot_onSuccess_getAppBgImgs(QString response);
    void slot_onFailure_getAppBgImgs(BaseEntity baseEntity);
    void slot_onStart_getBookedCourseDetails();
    void slot_onSuccess_getBookedCourseDetails(QString response);
    void slot_onFailure_getBookedCourseDetails();
    void slot_onFinish_getBookedCourseDetails() { }

    void slot_clickedJoinClass(BookedCourseDetail courseInfo);

    void slot_onPreAppconfigGetted();
    void slot_onReplaceBgTimeout();
    void class_widget_closed();
    void slot_supervisionClass();
    void slot_onStartMinorNoviceGuid();
    void slot_onStartCourseNoviceGuid();
    void onStart_download_BackgroundImageCover() { }
    void onFinish_download_BackgroundImageCover() { }
    void onSuccess_download_BackgroundImageCover(QString url, QString filePath);
    void onFailure_download_BackgroundImageCover(int errorCode);
    void slot_rotateAnimation();
    void slot_onMinorGuidDown();
    void slot_onCourseGuidDown();
    void slot_refreshAnimationStop();
    void slot_onCheckUserbookSuccess(QString response);
    void slot_onCheckUserbookFailure(BaseEntity baseEntity);

protected:
    void askToClose() override { on_btnClose_clicked(); }
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startDayNightTimer();
    void showNoviceGuide(int mode);
    void showUserInfo();
    void loadBackgroundAndHomePage();
    void requestBookedCourseDetails(uint dayStart);
    void useBackgroundOfTheClock();
    void setBackground(const QString &path);
    void drawRefreshFrame();
    void setRefreshLook(bool turning);
    static void replaceHolder(QPointer<EntityNetworkReplyHolder> &slot);
    int localHour() const;

    std::unique_ptr<Ui::StudentHomePage> ui;
    QString bgImagePath;
    QPixmap bgPixmap;
    StudentUserInfo userInfo;
    StudentMinorPage *minorPage = nullptr;
    StudentCoursePage *coursePage = nullptr;
    QPointer<EntityNetworkReplyHolder> bgImgsReply;
    QPointer<EntityNetworkReplyHolder> userBookReply;
    QPointer<EntityNetworkReplyHolder> bookedCoursesReply;
    StudentStartupAnswers::Requests startupRequests;
    QTimer *dayNightTimer = nullptr;
    bool isDay = true;
    bool bgFromServer = false;
    TodayVideoDownloads::TodayLessons today;
    bool onHomePage = true;
    NoviceGuidWidget *noviceGuide = nullptr;
    bool courseGuideDone = false;
    // The home guide is due but the device check lies over the window; it starts when the check closes.
    bool homeGuideWaits = false;
    QPointer<NetWorkDownloadReplyHolder> bgDownloadReply;
    bool bRefreshing = false;
    QTimer *courseGuideTimer = nullptr;
    QTimer *refreshStepTimer = nullptr;
    QTimer *refreshCapTimer = nullptr;
    int refreshAngleDegrees = 0;
};
