// The student's home page proper: the next lesson's card or the rotating banner, the H5 content entries, and
// the ways to the schedule and into the class.
#pragma once

#include "net/BaseEntity.h"
#include "net/BookedCourseDetail.h"
#include "widgets/MinorTypeEnum.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class EntityNetworkReplyHolder;
class QPushButton;
class LessonCancelRequest;
class LessonCoverLoader;
class LessonStepTracker;
class MicroClassOpener;
class StudentPreview;

namespace Ui {
class StudentMinorPage;
}

class StudentMinorPage : public QWidget
{
    Q_OBJECT
public:
    // How long the interactive preview must stay open to count as done.
    static constexpr qint64 kPreviewDoneMs = 300000;

    // The page's message dialogs: the text inside the font wrapper, and whether it asks OK / cancel. A
    // handler replaces the dialog and returns the answer (ignored for a one-button message); none restores
    // the dialogs.
    using DialogHandler = std::function<bool(const QString &text, bool question)>;
    static void setDialogHandler(DialogHandler handler);

    explicit StudentMinorPage(QWidget *parent = nullptr);
    ~StudentMinorPage() override;

    // Asks for the home page data again.
    void refresh();
    // At most one request runs: a new one aborts the one before.
    void requestHomePageData();
    void showCourseDetail(const BookedCourseDetail &course);
    // 0 banner, 1 lesson; other values change nothing.
    void setPageMode(int mode);

    const BookedCourseDetail &courseDetail() const { return m_course; }
    // The card's dots, one per lesson of the home data (at most five, as the card's picture draws): a click
    // shows that lesson on the card.
    static constexpr int kLessonDots = 5;
    QPushButton *lessonDot(int index) const { return index >= 0 && index < kLessonDots ? m_dots[index] : nullptr; }
    void showLesson(int index);
    bool isLessonShown() const { return m_lessonShown; }
    QString coverFile() const { return m_coverFile; }
    QString contentUrl(MinorTypeEnum type) const;
    // The open content window of the entry, or null.
    QWidget *contentWindow(MinorTypeEnum type) const { return m_contentWindows.value(type); }
    StudentPreview *oldPreviewWindow() const;
    QWidget *h5PreviewWindow() const { return m_h5PreviewWindow; }
    MicroClassOpener *microClass() const { return m_microClass; }

    void requestOldPreviewData();
    void saveOldPreviewEvent();
    void saveH5PreviewEvent();

signals:
    // A refresh the home page animates has ended here.
    void signal_refreshAnimateStop();
    void signal_enterCoursePage();
    void signal_clickedJoinClass(BookedCourseDetail courseInfo);

public slots:
    void slot_onSuccess_getHomePageData(QString response);
    void slot_onFailure_getHomePageData(BaseEntity baseEntity);
    void slot_onJoinClassClicked();
    void on_btnNaturalSpelling_clicked();
    void on_btnLiveBrodcast_clicked();
    void on_btnSleepStory_clicked();
    void on_btnEnglishSong_clicked();
    void on_btnParentChildedu_clicked();
    void slot_onWebPageClosed(MinorTypeEnum type, QString url);
    void on_btnScheduleEnter_clicked();
    void on_btnTestCourse_clicked();
    void slot_onClassCancel_clicked();
    void slot_onStudyClicked();
    void slot_onStart_getOldPreviewData() { }
    void slot_onFinish_getOldPreviewData() { }
    void slot_onSuccess_getOldPreviewData(QString response);
    void slot_onFailure_getOldPreviewData(BaseEntity baseEntity);
    void slot_onOldPreviewClosed(QString classid);
    void slot_onPreviewClicked();
    void slot_onH5PreviewClosed(QString id);
    void slot_onMircoClassClicked();

private:
    void openContentPage(MinorTypeEnum type);
    void enterLessonLook();
    void showMessage(const QString &text);
    void closeCancelLink();
    // Lays the dot buttons over the dots of the card's picture and shows those that have a lesson.
    void placeLessonDots();
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The answer to a recorded step (101 learning material, 102 interactive preview) of classId.
    void onStepSaved(int type, const QString &classId);

    std::unique_ptr<Ui::StudentMinorPage> ui;
    QPointer<EntityNetworkReplyHolder> m_homePageRequest;
    BookedCourseDetail m_course;
    QVector<BookedCourseDetail> m_lessons; // the home data's, as many as the card has dots
    std::array<QPushButton *, kLessonDots> m_dots {};
    QString m_coverFile;
    std::array<QString, 5> m_contentUrls;
    bool m_lessonShown = false;
    QMap<MinorTypeEnum, QPointer<QWidget>> m_contentWindows;

    LessonCancelRequest *m_cancel = nullptr;
    QPointer<EntityNetworkReplyHolder> m_oldPreviewRequest;
    QString m_oldPreviewClassId; // the lesson the running request asks for
    QPointer<StudentPreview> m_oldPreviewWindow;
    QPointer<QWidget> m_h5PreviewWindow;
    qint64 m_h5PreviewStartMs = -1; // -1: the stopwatch did not run
    LessonStepTracker *m_steps = nullptr;
    LessonCoverLoader *m_cover = nullptr;
    MicroClassOpener *m_microClass = nullptr;
};
