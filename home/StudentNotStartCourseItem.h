// The card of one booked lesson that has not been held yet: its time, material and teacher, the steps before
// the class (learning material, interactive preview, micro class) with their flags, the cancel link and the
// way into the class.
#pragma once

#include "net/BookedCourseDetail.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class LessonCancelRequest;
class LessonCoverLoader;
class LessonStepTracker;

namespace Ui {
class StudentNotStartCourseItem;
}

class StudentNotStartCourseItem : public QWidget
{
    Q_OBJECT
public:
    // How long the interactive preview must stay open to count as done.
    static constexpr qint64 kPreviewDoneMs = 300000;

    // The card's message dialogs: the text inside the font wrapper, and whether it asks OK / cancel. A
    // handler replaces the dialog and returns the answer (ignored for a one-button message); none restores
    // the dialogs.
    using DialogHandler = std::function<bool(const QString &text, bool question)>;
    static void setDialogHandler(DialogHandler handler);

    explicit StudentNotStartCourseItem(QWidget *parent = nullptr);
    ~StudentNotStartCourseItem() override;

    void setCourseDetail(BookedCourseDetail detail);

    const BookedCourseDetail &courseDetail() const { return m_detail; }
    bool isListeningForMicroFinish() const { return m_listeningMicroFinish; }
    QWidget *previewWindow() const { return m_previewWindow; }

signals:
    void signal_clickedJoinClass(BookedCourseDetail detail);
    void signal_cancelClassItem();
    void signal_clickedMicroClass(bool flag, BookedCourseDetail detail);

public slots:
    void slot_onH5Preview();
    void slot_onOldPreview();
    void slot_onJoinClass();
    void slot_onMicroClass();
    void slot_onClassCancel_clicked();
    void slot_onH5PreviewClosed(QString id);
    void slot_onMicroClassFinishedEvent(QString classID);

private:
    enum Step : int
    {
        MicroClass = 0,
        OldPreview = 1,
        H5Preview = 2,
    };

    void saveStep(Step step);
    void onStepSaved(int step);
    void showMessage(const QString &text);
    void writePreviewEvent(int eventId) const;

    std::unique_ptr<Ui::StudentNotStartCourseItem> ui;
    BookedCourseDetail m_detail;
    LessonCancelRequest *m_cancel = nullptr;
    LessonCoverLoader *m_cover = nullptr;
    LessonStepTracker *m_steps = nullptr;
    qint64 m_previewStartMs = -1; // -1: the stopwatch never ran
    QPointer<QWidget> m_previewWindow;
    bool m_hasMicroClass = false;
    bool m_listeningMicroFinish = false;
};
