/*
 * Fills the card of one upcoming lesson and turns clicks on it into signals, windows, saved steps
 * and log entries. setCourseDetail stores the lesson in m_detail and the slots read it from there,
 * so it has to run before the clicks mean anything. A step goes through saveStep to the tracker,
 * and the tracker's signal_stepSaved leads to onStepSaved, which marks the step done both in
 * m_detail and on the card. The learning material is saved on its click, the interactive preview
 * after five minutes open, the micro class when the shared signal queue reports its end.
 */
#include "home/StudentNotStartCourseItem.h"

#include "core/ActionLog.h"
#include "core/Clock.h"
#include "core/ProcessHook.h"
#include "core/SignalQueueMgr.h"
#include "home/ClassPageWindows.h"
#include "home/GlobalAppMgr.h"
#include "home/LessonCancelRequest.h"
#include "home/LessonCardFormat.h"
#include "home/LessonCoverLoader.h"
#include "home/LessonStepTracker.h"
#include "home/PreviewChannel.h"
#include "widgets/StepFlag.h"
#include "widgets/StyleSheetUtil.h"

#include "ui_StudentNotStartCourseItem.h"

#include <QDebug>

#include <array>
#include <utility>

namespace {

// One row of kSteps: the type number handed to the tracker and the log lines that go with it.
// saveStep picks the row by the Step value, so the rows must keep the order of the enum:
// OldPreview is 1 and gives type 101.
struct StepTexts
{
    int type;
    LessonStepTracker::Texts lines;
};

// By step: micro class, learning material, interactive preview.
const std::array<StepTexts, 3> kSteps {{
    {100,
        {"Save micro class Finished Eevnt, type: %1, classid: %2",
            "Send to micro class fininshed status failed. Classid: %1, errorCode:%2, errorMsg:%3",
            "Send to micro class event response process error"}},
    {101,
        {"MinorPage Save old preview session completed Eevnt, type: %1, classid: %2",
            "MinorPage Save old preview session completed event failed , classid: %1, errorCode:%2, errorMsg:%3",
            "Save old preview event response process error"}},
    {102,
        {"MinorPage Save h5 preview session completed Eevnt, type: %1, classid: %2",
            "MinorPage Save h5 preview session completed event failed , classid: %1, errorCode:%2, errorMsg:%3",
            "MinorPage Save h5 event response process error"}},
}};

using Item = StudentNotStartCourseItem;

// Returns a reference, so setDialogHandler assigns through it and all cards share the one handler.
Item::DialogHandler &dialogHandler()
{
    return processHook<Item, Item::DialogHandler>();
}

// The field is text, so the test compares with "100" as a string. For such a lesson a click on the
// learning material saves no step and the preview's stopwatch does not start.
bool isTestLesson(const BookedCourseDetail &detail)
{
    return detail.free_try == QLatin1String("100");
}

} // namespace

void StudentNotStartCourseItem::setDialogHandler(DialogHandler handler)
{
    dialogHandler() = std::move(handler);
}

StudentNotStartCourseItem::StudentNotStartCourseItem(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::StudentNotStartCourseItem>())
{
    ui->setupUi(this);
    m_cover = new LessonCoverLoader(
        ui->label_class_pic, {"schedule page", "onFailure_download_CouserCover", QtWarningMsg}, this);
    ui->label_class_level->adjustSize();
    ui->label_class_unit->adjustSize();
    // Each step frame is paired with its slot, so a new step on the card needs one more entry
    // here.
    const std::pair<QFrameEx *, void (Item::*)()> steps[]
        = {{ui->frmStuday, &Item::slot_onOldPreview}, {ui->frmPreview, &Item::slot_onH5Preview},
            {ui->frmClass, &Item::slot_onJoinClass}, {ui->frmMicroClass, &Item::slot_onMicroClass}};
    for (const auto &[frame, onClicked] : steps)
        connect(frame, &QFrameEx::Clicked, this, onClicked);
    connect(ui->labClassCancel, &QLabelEx::clicked, this, &StudentNotStartCourseItem::slot_onClassCancel_clicked);
    m_cancel = new LessonCancelRequest(this);
    connect(m_cancel, &LessonCancelRequest::signal_cancelled, this, [this] { emit signal_cancelClassItem(); });
    // A refused cancel also gives the link its closed look; after other failures the link keeps
    // its look and the message is all that shows.
    connect(m_cancel, &LessonCancelRequest::signal_failed, this, [this](const QString &message, bool refused) {
        showMessage(message);
        if (refused)
            StyleSheetUtil::setLook(ui->labClassCancel, "cancelState", QStringLiteral("closed"));
    });
    // One tracker serves all three steps, and the step number in its signal tells onStepSaved
    // which flag to change.
    m_steps = new LessonStepTracker(this);
    connect(m_steps, &LessonStepTracker::signal_stepSaved, this,
        [this](int step, const QString &, bool) { onStepSaved(step); });
}

// The preview window may still be open when the card goes. The QPointer is null if the window has
// gone already.
StudentNotStartCourseItem::~StudentNotStartCourseItem()
{
    if (m_previewWindow)
        m_previewWindow->deleteLater();
}

void StudentNotStartCourseItem::setCourseDetail(BookedCourseDetail detail)
{
    m_detail = std::move(detail);
    // Bound to the member, not to the parameter, which has been moved from.
    const BookedCourseDetail &d = m_detail;
    ui->label_class_level->setText(d.materials.cname);
    ui->label_class_unit->setText(d.materials.mname);
    ui->label_teacher_name->setText(d.teacher.nickname);

    LessonCardFormat::showUpcomingTime(ui->label_date, ui->label_hms, d.begin_time, Clock::program().now().date());

    const bool test = isTestLesson(d);
    LessonCardFormat::showStep(
        ui->frmStuday, ui->labStudayFlag, d.has_old_preview_sys, d.lesson_state.old_preview_status, test);
    LessonCardFormat::showStep(
        ui->frmPreview, ui->labPreviewFlag, !d.preview_url.isEmpty(), d.lesson_state.h5_preview_status, test);
    // Kept because slot_onMicroClass passes it on with its signal.
    m_hasMicroClass = d.has_micro_lesson;
    LessonCardFormat::showStep(
        ui->frmMicroClass, ui->labMicroClassFlag, d.has_micro_lesson, d.lesson_state.micro_lesson_status, test);
    ui->frmClass->setVisible(d.can_enter_class);

    // The kind label: "2" is a trial, "0" has no label, "100" is a test lesson. Another value
    // leaves the label as it stands.
    if (d.free_try == QLatin1String("2"))
        StyleSheetUtil::setLook(ui->labCurseLabel, "lessonKind", QStringLiteral("trial"));
    else if (d.free_try == QLatin1String("0"))
        ui->labCurseLabel->hide();
    else if (test)
        StyleSheetUtil::setLook(ui->labCurseLabel, "lessonKind", QStringLiteral("test"));

    LessonCardFormat::showCancelLink(ui->labClassCancel, d.can_cancel_class);

    m_cover->load(d.materials.cover);
}

void StudentNotStartCourseItem::slot_onJoinClass()
{
    emit signal_clickedJoinClass(m_detail);
    ActionLog::instance()->actionClick(
        QStringLiteral("click_unstart_join_class"), QStringLiteral("classid:%1").arg(m_detail.id));
}

void StudentNotStartCourseItem::showMessage(const QString &text)
{
    LessonCancelRequest::showMessage(text, GlobalAppMgr::instance()->mainWidget(), dialogHandler());
}

void StudentNotStartCourseItem::slot_onClassCancel_clicked()
{
    // The outcome comes back later through signal_cancelled or signal_failed, connected in the
    // constructor. The click is logged below whatever the outcome.
    m_cancel->onLinkClicked(
        m_detail.can_cancel_class, m_detail.id, GlobalAppMgr::instance()->mainWidget(), dialogHandler());
    ActionLog::instance()->actionClick(
        QStringLiteral("click_unstart_class_cancel"), QStringLiteral("classId:%1").arg(m_detail.id));
}

void StudentNotStartCourseItem::writePreviewEvent(int eventId) const
{
    PreviewChannel::writePreviewEvent(eventId, m_detail, PreviewChannel::UpcomingCard);
}

void StudentNotStartCourseItem::slot_onOldPreview()
{
    qDebug().noquote()
        << QStringLiteral("Enter old preview process; classid: %1, mid: %2").arg(m_detail.id, m_detail.materials.mid);
    SignalQueueMgr::instance()->signalOldPreviewClicked(m_detail.id, m_detail.materials.mid, 3);
    // Opening the material is enough to count it as done, with no stopwatch as for the interactive
    // preview. A step already marked done is not sent again.
    if (!isTestLesson(m_detail) && !m_detail.lesson_state.old_preview_status)
        saveStep(OldPreview);
    writePreviewEvent(422);
    ActionLog::instance()->actionClick(
        QStringLiteral("click_unstart_old_preview"), QStringLiteral("classId:%1").arg(m_detail.id));
}

void StudentNotStartCourseItem::slot_onH5Preview()
{
    qDebug().noquote()
        << QStringLiteral("Enter preview process; classid: %1, mid: %2").arg(m_detail.id, m_detail.materials.mid);
    // On false the slot ends here, so the stopwatch is not restarted and event 424 is not written
    // a second time for a window that is already open.
    if (!ClassPageWindows::openOrRaise(m_previewWindow, this, &Item::slot_onH5PreviewClosed, m_detail.id,
            QStringLiteral("互动预习"), m_detail.preview_url))
        return;
    if (!isTestLesson(m_detail) && !m_detail.lesson_state.h5_preview_status)
        m_previewStartMs = Clock::program().nowMs();
    ActionLog::instance()->actionClick(QStringLiteral("click_unstart_h5_preview"),
        QStringLiteral("classId:%1, previewUrl:%2").arg(m_detail.id, m_detail.preview_url));
    writePreviewEvent(424);
}

void StudentNotStartCourseItem::slot_onH5PreviewClosed(QString id)
{
    Q_UNUSED(id)
    ClassPageWindows::release(m_previewWindow);
    // A stopwatch that never ran counts as 0 ms, so nothing is saved for it. Opened at 1000000 and
    // closed at 1299999 gives 299999, one short of kPreviewDoneMs; closed at 1300000 the step is
    // saved.
    const qint64 openMs = m_previewStartMs < 0 ? 0 : Clock::program().nowMs() - m_previewStartMs;
    if (!m_detail.lesson_state.h5_preview_status && openMs >= kPreviewDoneMs)
        saveStep(H5Preview);
    writePreviewEvent(425);
}

void StudentNotStartCourseItem::slot_onMicroClass()
{
    // The signal goes out on each click, but the listening and the action log entry below happen
    // once until the lesson's finish arrives.
    emit signal_clickedMicroClass(m_hasMicroClass, m_detail);
    if (m_listeningMicroFinish)
        return;
    connect(SignalQueueMgr::instance(), &SignalQueueMgr::signal_microClassFinished, this,
        &StudentNotStartCourseItem::slot_onMicroClassFinishedEvent, Qt::UniqueConnection);
    m_listeningMicroFinish = true;
    ActionLog::instance()->actionClick(
        QStringLiteral("click_cours_page_micro_class"), QStringLiteral("classid:%1").arg(m_detail.id));
}

void StudentNotStartCourseItem::slot_onMicroClassFinishedEvent(QString classID)
{
    // The queue is shared, so finishes of other lessons arrive here too; the card goes on
    // listening for its own.
    if (classID != m_detail.id)
        return;
    // The flag and the connection are dropped together, so the next click on the micro class
    // listens afresh.
    m_listeningMicroFinish = false;
    saveStep(MicroClass);
    disconnect(SignalQueueMgr::instance(), &SignalQueueMgr::signal_microClassFinished, this,
        &StudentNotStartCourseItem::slot_onMicroClassFinishedEvent);
}

void StudentNotStartCourseItem::saveStep(Step step)
{
    const StepTexts &texts = kSteps[size_t(step)];
    m_steps->save(step, texts.type, m_detail.id, texts.lines);
}

void StudentNotStartCourseItem::onStepSaved(int step)
{
    QWidget *flag = nullptr;
    switch (Step(step)) {
    case MicroClass:
        flag = ui->labMicroClassFlag;
        // The stored lesson is updated along with the flag; for the two previews this keeps the
        // next click or close from saving the step again.
        m_detail.lesson_state.micro_lesson_status = true;
        break;
    case OldPreview:
        flag = ui->labStudayFlag;
        m_detail.lesson_state.old_preview_status = true;
        break;
    case H5Preview:
        flag = ui->labPreviewFlag;
        m_detail.lesson_state.h5_preview_status = true;
        break;
    }
    setStepFlagDone(flag, true);
    // The pointer is still null for a step without a case above, so a new Step value needs its own
    // case.
    flag->show();
}
