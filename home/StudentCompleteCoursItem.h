// The card of one lesson already held, in the completed or the make-up list of the course page: the lesson's
// six-step learning loop with a flag per step, each step opening its material, page or recording, and the
// praise shown once the whole loop is done.
#pragma once

#include "net/BookedCourseDetail.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class LessonCoverLoader;
class LessonStepTracker;

namespace Ui {
class StudentCompleteCoursItem;
}

class StudentCompleteCoursItem : public QWidget
{
    Q_OBJECT
public:
    // How long the interactive preview must stay open to count as done.
    static constexpr qint64 kPreviewDoneMs = 300000;
    // The one-button "being generated" messages; a handler replaces the dialog, none restores it.
    using DialogHandler = std::function<void(const QString &text)>;
    static void setDialogHandler(DialogHandler handler);
    // The draw behind the praise text; by default seeded with the milliseconds of the time of day.
    using RandomSource = std::function<quint32()>;
    static void setRandomSourceForTesting(RandomSource source);

    explicit StudentCompleteCoursItem(QWidget *parent = nullptr);
    ~StudentCompleteCoursItem() override;

    // completedList: true in the completed list, false in the make-up list.
    void setCourseDetail(BookedCourseDetail detail, bool completedList);

    const BookedCourseDetail &courseDetail() const { return m_detail; }
    bool isCompletedList() const { return m_completedList; }
    bool isReplayReady() const { return m_replayReady; }
    bool isExerciseReady() const { return m_exerciseReady; }
    QWidget *previewWindow() const { return m_previewWindow; }
    QWidget *replayWindow() const { return m_replayWindow; }
    QWidget *exerciseWindow() const { return m_exerciseWindow; }
    QWidget *homeTestingWindow() const { return m_homeTestingWindow; }
    // The three praise texts, in the order the draw picks from.
    static QStringList praiseTexts();

signals:
    void signal_clickedMicroClass(bool flag, BookedCourseDetail detail);

public slots:
    void slot_onStudyClicked();
    void slot_onPreviewClicked();
    void slot_onVideoReplayClicked();
    void slot_onMicroClassClicked();
    void slot_onExerciseClicked();
    void slot_onHomeTestedClicked();
    void slot_onMicroClassFinishedEvent(QString classID);
    void slot_onH5PreviewClosed(QString id);
    void slot_onReplayViewClosed(QString id);
    void slot_onHomeworkViewClosed(QString id);
    void slot_onHomeTestingViewClosed(QString id);

private:
    enum Step : int
    {
        MicroClass = 0,
        OldPreview = 1,
        H5Preview = 2,
        VideoReplay = 3,
    };

    void setClassTime();
    void saveStep(Step step);
    void onStepSaved(int step, bool lessonDone);
    QString randomCompleteMessage() const;
    void showLoopComplete();
    void showGenerating(const QString &text);
    int eventSource() const;
    void writeEvent(int eventId) const;

    std::unique_ptr<Ui::StudentCompleteCoursItem> ui;
    bool m_completedList = true;
    bool m_hasMicroClass = false;
    bool m_replayReady = false;
    bool m_exerciseReady = true;
    LessonCoverLoader *m_cover = nullptr;
    BookedCourseDetail m_detail;
    QStringList m_completeMessages;
    LessonStepTracker *m_steps = nullptr;
    qint64 m_previewStartMs = -1; // -1: the stopwatch never ran
    QPointer<QWidget> m_previewWindow;
    QPointer<QWidget> m_replayWindow;
    QPointer<QWidget> m_exerciseWindow;
    QPointer<QWidget> m_homeTestingWindow;
};
