// The student's home page proper: the next lesson's card or the rotating banner, the H5 content entries, and
// the ways to the schedule and into the class.
#pragma once

#include "net/BaseEntity.h"
#include "net/BookedCourseDetail.h"
#include "widgets/MinorTypeEnum.h"

#include <QDateTime>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class EntityNetworkReplyHolder;
class NetWorkDownloadReplyHolder;

namespace Ui {
class StudentMinorPage;
}

// Stops the home window's refresh animation when one runs; the flag itself is the home window's to clear.
void endRefreshAnimation();

class StudentMinorPage : public QWidget
{
    Q_OBJECT
public:
    // The local time "today" is taken from; tests pin it.
    using Clock = std::function<QDateTime()>;
    static void setClockForTesting(Clock clock);

    explicit StudentMinorPage(QWidget *parent = nullptr);
    ~StudentMinorPage() override;

    // Asks for the home page data again.
    void refresh();
    // At most one request runs: a new one aborts the one before.
    void requestHomePageData();
    void showCourseDetail(const BookedCourseDetail &course);
    // 0 banner, 1 lesson; other values change nothing.
    void setPageMode(int mode);
    void showClassTime(const QDateTime &begin);

    const BookedCourseDetail &courseDetail() const { return m_course; }
    bool isLessonShown() const { return m_lessonShown; }
    QString coverFile() const { return m_coverFile; }
    QString contentUrl(MinorTypeEnum type) const;
    // The open content window of the entry, or null.
    QWidget *contentWindow(MinorTypeEnum type) const { return m_contentWindows.value(type); }

signals:
    void signal_enterCoursePage();
    void signal_clickedJoinClass(BookedCourseDetail courseInfo);

public slots:
    void slot_onSuccess_getHomePageData(QString response);
    void slot_onFailure_getHomePageData(BaseEntity baseEntity);
    void onStart_download_CouserCover() { }
    void onFinish_download_CouserCover() { }
    void onSuccess_download_CouserCover(QString url, QString filePath);
    void onFailure_download_CouserCover(int errorCode);
    void slot_onJoinClassClicked();
    void on_btnNaturalSpelling_clicked();
    void on_btnLiveBrodcast_clicked();
    void on_btnSleepStory_clicked();
    void on_btnEnglishSong_clicked();
    void on_btnParentChildedu_clicked();
    void slot_onWebPageClosed(MinorTypeEnum type, QString url);
    void on_btnScheduleEnter_clicked();
    void on_btnTestCourse_clicked();
    // The lesson entries; their windows come with the lesson entry windows, until then they only log.
    void slot_onStudyClicked();
    void slot_onPreviewClicked();
    void slot_onMircoClassClicked();
    void slot_onClassCancel_clicked();

private:
    void openContentPage(MinorTypeEnum type);
    void enterLessonLook();
    void setStepFlag(bool frameShown, QWidget *flag, bool done);

    std::unique_ptr<Ui::StudentMinorPage> ui;
    QPointer<EntityNetworkReplyHolder> m_homePageRequest;
    BookedCourseDetail m_course;
    QPointer<NetWorkDownloadReplyHolder> m_coverDownload;
    QString m_coverFile;
    std::array<QString, 5> m_contentUrls;
    bool m_lessonShown = false;
    QMap<MinorTypeEnum, QPointer<QWidget>> m_contentWindows;
};
