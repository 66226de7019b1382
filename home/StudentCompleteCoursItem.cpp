/*
 * Runs one lesson card: setCourseDetail shows or hides the step rows from the lesson record, and
 * the click slots open page windows or raise signals. A step counted as done goes through saveStep
 * to the tracker, whose signal_stepSaved returns to onStepSaved, where the flag, the stored record
 * and perhaps the praise text change. All slots share m_detail and read its status fields to avoid
 * saving a step twice, so it must be filled before clicks arrive. m_completedList decides the type
 * numbers, the event source and whether there is a replay row.
 */
#include "home/StudentCompleteCoursItem.h"

#include "core/ActionLog.h"
#include "core/Clock.h"
#include "core/EventRecord.h"
#include "core/ProcessHook.h"
#include "core/SignalQueueMgr.h"
#include "home/ClassPageWindows.h"
#include "home/GlobalAppMgr.h"
#include "home/LessonCardFormat.h"
#include "home/LessonCoverLoader.h"
#include "home/LessonStepTracker.h"
#include "home/PreviewChannel.h"
#include "widgets/CustomMessageDialog.h"
#include "widgets/StepFlag.h"
#include "widgets/StyleSheetUtil.h"

#include "ui_StudentCompleteCoursItem.h"

#include <QDebug>
#include <QRandomGenerator>
#include <QTime>

#include <array>
#include <utility>

namespace {

// The flag pictures' states; homework "finished", "unFinish" and "notSend" map to 0, 1 and 2.
constexpr int kFlagDone = 0;
constexpr int kFlagNotDone = 1;
constexpr int kFlagGenerating = 2;

// What saving one step needs: completedType for a card in the completed list, makeUpType for the
// others, and the tracker's log lines.
struct StepTexts
{
    int completedType;
    int makeUpType;
    LessonStepTracker::Texts lines;
};

// By step: micro class, learning material, interactive preview, replay.
const std::array<StepTexts, 4> kSteps {{
    {100, 1,
        {"Save micro class Finished Eevnt, type: %1, classid: %2",
            "Send to micro class fininshed status failed. Classid: %1, errorCode:%2, errorMsg:%3",
            "Send to micro class event response process error"}},
    {101, 3,
        {"Save old preview completed Eevnt, type: %1, classid: %2",
            "Send to old preview status failed. Classid: %1, errorCode:%2, errorMsg:%3",
            "Send to old preview event response process error."}},
    {102, 4,
        {"Save h5 preview Finished Eevnt, type: %1, classid: %2",
            "Send to h5 preview status failed. Classid: %1, errorCode:%2, errorMsg:%3",
            "Send to h5 preview event response process error"}},
    {104, 104,
        {"Save video replay completed Eevnt, type: %1, classid: %2",
            "Send to video replay status failed. Classid: %1, errorCode:%2, errorMsg:%3",
            "Send to video replay event response process error"}},
}};

using Item = StudentCompleteCoursItem;

// While this is empty, showGenerating builds a real dialog.
Item::DialogHandler &dialogHandler()
{
    return processHook<Item, Item::DialogHandler>();
}

Item::RandomSource &randomSource()
{
    // While this is empty, randomCompleteMessage draws from a generator seeded by the clock.
    return processHook<Item, Item::RandomSource>();
}

} // namespace

void StudentCompleteCoursItem::setDialogHandler(DialogHandler handler)
{
    dialogHandler() = std::move(handler);
}

void StudentCompleteCoursItem::setRandomSourceForTesting(RandomSource source)
{
    randomSource() = std::move(source);
}

QStringList StudentCompleteCoursItem::praiseTexts()
{
    return {QStringLiteral("真棒！学习闭环全部完成！"), QStringLiteral("闭环完成，学习效果棒棒哒！"),
        QStringLiteral("闭环完成，继续保持哦！")};
}

StudentCompleteCoursItem::StudentCompleteCoursItem(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::StudentCompleteCoursItem>())
{
    ui->setupUi(this);
    m_cover = new LessonCoverLoader(
        ui->label_class_pic, {"schedule page", "onFailure_download_ClassCover", QtCriticalMsg}, this);
    // Each raise() puts a widget above its siblings, so the order decides the stacking and the
    // praise label comes last.
    ui->closeLoopWidget->raise();
    ui->layoutWidget->raise();
    ui->labCompleteMsg->raise();
    ui->label_class_level->adjustSize();
    ui->label_class_unit->adjustSize();
    // Stays hidden until setCourseDetail gets a finished lesson or showLoopComplete runs.
    ui->labCompleteMsg->hide();
    const std::pair<QFrameEx *, void (Item::*)()> steps[] = {{ui->frmStuday, &Item::slot_onStudyClicked},
        {ui->frmPreview, &Item::slot_onPreviewClicked}, {ui->frmVideoReplay, &Item::slot_onVideoReplayClicked},
        {ui->frmHomeTested, &Item::slot_onHomeTestedClicked}, {ui->frmMicroClass, &Item::slot_onMicroClassClicked},
        {ui->frmExercise, &Item::slot_onExerciseClicked}};
    for (const auto &[frame, onClicked] : steps)
        connect(frame, &QFrameEx::Clicked, this, onClicked);
    m_steps = new LessonStepTracker(this);
    connect(m_steps, &LessonStepTracker::signal_stepSaved, this,
        [this](int step, const QString &, bool lessonDone) { onStepSaved(step, lessonDone); });
    // Must not be empty, because randomCompleteMessage divides by its size.
    m_completeMessages = praiseTexts();
}

StudentCompleteCoursItem::~StudentCompleteCoursItem()
{
    // Page windows still open are released with the card whose slots they report to.
    ClassPageWindows::release(m_previewWindow);
    ClassPageWindows::release(m_replayWindow);
    ClassPageWindows::release(m_exerciseWindow);
    ClassPageWindows::release(m_homeTestingWindow);
}

void StudentCompleteCoursItem::setCourseDetail(BookedCourseDetail detail, bool completedList)
{
    m_detail = std::move(detail);
    m_completedList = completedList;
    // The argument has been moved from, so everything below reads the stored copy.
    const BookedCourseDetail &d = m_detail;

    if (d.lesson_final_state) {
        StyleSheetUtil::setLook(ui->widget, "loopComplete", true);
        ui->labCompleteMsg->setText(randomCompleteMessage());
        ui->labCompleteMsg->show();
    }

    ui->label_class_level->setText(d.materials.cname);
    ui->label_class_unit->setText(LessonCardFormat::elidedUnitName(d.materials.mname));
    // Refits the label to the new text, as the constructor sized it for the old one.
    ui->label_class_unit->adjustSize();
    // The label may show a shortened name, so the tooltip carries the full one.
    ui->label_class_unit->setToolTip(d.materials.mname);
    setClassTime();

    if (d.has_old_preview_sys) {
        setStepFlagDone(ui->labStudayFlag, d.lesson_state.old_preview_status);
    } else {
        ui->frmStuday->hide();
        ui->labRow1->hide();
    }

    if (!d.preview_url.isEmpty()) {
        setStepFlagDone(ui->labPreviewFlag, d.lesson_state.h5_preview_status);
    } else {
        ui->frmPreview->hide();
        ui->labRow2->hide();
    }

    if (m_completedList) {
        qInfo().noquote() << QStringLiteral("schedule page: has_play_back_video: %1").arg(d.has_play_back_video);
        const int playBack = d.has_play_back_video.toInt(); // not a number reads as 0
        // "1" makes the replay ready; "0", an empty string or "abc" shows it as generating.
        // Another number, such as "2", leaves both the flag and m_replayReady as they were.
        if (playBack == 1) {
            m_replayReady = true;
            setStepFlagDone(ui->labVideoReplayFlag, d.lesson_state.watch_lesson_rec_video_status);
        } else if (playBack == 0) {
            m_replayReady = false;
            setStepFlagState(ui->labVideoReplayFlag, kFlagGenerating);
        }
    } else {
        ui->frmVideoReplay->hide();
        ui->labRow5->hide();
    }

    if (d.has_micro_lesson) {
        m_hasMicroClass = true;
        // Only the undone state is written; for a done step the flag keeps the look it has.
        if (!d.lesson_state.micro_lesson_status)
            setStepFlagDone(ui->labMicroClassFlag, false);
    } else {
        m_hasMicroClass = false;
        ui->frmMicroClass->hide();
        ui->labRow4->hide();
    }

    // Only "notSend" blocks the click, through m_exerciseReady. The other two values change just
    // the flag, and an unknown value changes nothing.
    if (d.homework_status == QLatin1String("notSend")) {
        m_exerciseReady = false;
        setStepFlagState(ui->labExerciseFlag, kFlagGenerating);
    } else if (d.homework_status == QLatin1String("unFinish")) {
        setStepFlagState(ui->labExerciseFlag, kFlagNotDone);
    } else if (d.homework_status == QLatin1String("finished")) {
        setStepFlagState(ui->labExerciseFlag, kFlagDone);
    }

    // cmc is the address the click opens, so without one the row has no use.
    if (d.cmc.isEmpty()) {
        ui->frmHomeTested->hide();
        ui->labRow3->hide();
    } else if (!d.lesson_state.cmc_status) {
        setStepFlagDone(ui->labHomeTestedFlag, false);
    }

    m_cover->load(d.materials.cover);
}

void StudentCompleteCoursItem::setClassTime()
{
    const QString &begin = m_detail.begin_time;
    if (begin.isEmpty() || begin == QLatin1String("0")) {
        // A make-up lesson whose time is not chosen yet: say so rather than show the first day of 1970.
        ui->label_class_time->setText(QStringLiteral("未选时间"));
        return;
    }
    ui->label_class_time->setText(LessonCardFormat::dateTimeText(LessonCardFormat::startOf(begin)));
}

int StudentCompleteCoursItem::eventSource() const
{
    // Gives 1 for a card in the completed list and 2 otherwise, written as the preview events'
    // source.
    return m_completedList ? PreviewChannel::CompletedCard : PreviewChannel::MissedCard;
}

void StudentCompleteCoursItem::writeEvent(int eventId) const
{
    // Preview events carry the source and the material id, recording events only the lesson id.
    // 444 belongs to neither group and is built here. Any other id writes nothing.
    switch (eventId) {
    case 422:
    case 424:
    case 425:
        PreviewChannel::writePreviewEvent(eventId, m_detail, eventSource());
        break;
    case 442:
    case 443:
        PreviewChannel::writeRecordEvent(eventId, m_detail);
        break;
    case 444:
        EventRecord(444, QStringLiteral("homework_leave")).text(QStringLiteral("room"), m_detail.id).write();
        break;
    default:
        break;
    }
}

void StudentCompleteCoursItem::showGenerating(const QString &text)
{
    const QString html = QStringLiteral("<p style='line-height:40%'>") + text + QStringLiteral("</p>");
    // The handler gets the finished HTML, the same text the dialog would show.
    if (dialogHandler()) {
        dialogHandler()(html);
        return;
    }
    auto *dialog = new CustomMessageDialog(GlobalAppMgr::instance()->mainWidget());
    // Modality has to be set before show(), as Qt does not apply it to a window already visible.
    dialog->setAttribute(Qt::WA_ShowModal);
    // show() returns at once and no pointer is kept, so the dialog deletes itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setText(html);
    dialog->show();
}

void StudentCompleteCoursItem::slot_onStudyClicked()
{
    // The card opens no window for this step; it only announces the click through the signal
    // queue.
    SignalQueueMgr::instance()->signalOldPreviewClicked(m_detail.id, m_detail.materials.mid, 1);
    // Saved on the click itself, with no viewing time asked for, unlike the interactive preview.
    if (!m_detail.lesson_state.old_preview_status)
        saveStep(OldPreview);
    ActionLog::instance()->actionClick(
        QStringLiteral("click_course_page_old_preview"), QStringLiteral("classid:%1").arg(m_detail.id));
    writeEvent(422);
}

void StudentCompleteCoursItem::slot_onPreviewClicked()
{
    // When openOrRaise returns false the click ends here, leaving the start time, the click log
    // and event 424 untouched.
    if (!ClassPageWindows::openOrRaise(m_previewWindow, this, &Item::slot_onH5PreviewClosed, m_detail.id,
            QStringLiteral("互动预习"), m_detail.preview_url))
        return;
    // Timed only while the step is undone. Each new opening starts afresh, so short viewings do
    // not add up.
    if (!m_detail.lesson_state.h5_preview_status)
        m_previewStartMs = Clock::program().nowMs();
    ActionLog::instance()->actionClick(QStringLiteral("click_course_page_h5_preview"),
        QStringLiteral("classid:%1, previewUrl:%2").arg(m_detail.id, m_detail.preview_url));
    writeEvent(424);
}

void StudentCompleteCoursItem::slot_onH5PreviewClosed(QString id)
{
    Q_UNUSED(id)
    ClassPageWindows::release(m_previewWindow);
    // A negative start means no opening was timed and counts as 0 ms. Opened at 5000 and closed at
    // 25000 gives 20000 ms, which is compared with kPreviewDoneMs; reaching the limit exactly is
    // enough.
    const qint64 openMs = m_previewStartMs < 0 ? 0 : Clock::program().nowMs() - m_previewStartMs;
    // The status is read again because the answer to an earlier save may have come while the
    // window was open.
    if (!m_detail.lesson_state.h5_preview_status && openMs >= kPreviewDoneMs)
        saveStep(H5Preview);
    // Written however short the viewing was.
    writeEvent(425);
}

void StudentCompleteCoursItem::slot_onVideoReplayClicked()
{
    // Leaves before anything is opened, saved or logged, so a click on a replay still being made
    // leaves no record.
    if (!m_replayReady) {
        showGenerating(QStringLiteral("录屏生成中，请耐心等待哦！"));
        return;
    }
    if (!ClassPageWindows::openOrRaise(m_replayWindow, this, &Item::slot_onReplayViewClosed, m_detail.id,
            QStringLiteral("录屏回放"), m_detail.play_back_url))
        return;
    // Opening the replay is enough to save the step; how long it is watched plays no part.
    if (!m_detail.lesson_state.watch_lesson_rec_video_status)
        saveStep(VideoReplay);
    ActionLog::instance()->actionClick(QStringLiteral("click_course_page_video_replay"),
        QStringLiteral("classid:%1, replayUrl:%2").arg(m_detail.id, m_detail.play_back_url));
    writeEvent(442);
}

void StudentCompleteCoursItem::slot_onReplayViewClosed(QString id)
{
    Q_UNUSED(id)
    ClassPageWindows::release(m_replayWindow);
    writeEvent(443);
}

void StudentCompleteCoursItem::slot_onHomeTestedClicked()
{
    // This click saves no step and writes no event record: kSteps has no entry for it, and its
    // flag is set only from the lesson record.
    if (!ClassPageWindows::openOrRaise(m_homeTestingWindow, this, &Item::slot_onHomeTestingViewClosed, m_detail.id,
            QStringLiteral("出门闯关"), m_detail.cmc))
        return;
    ActionLog::instance()->actionClick(QStringLiteral("click_course_page_homeTesting"),
        QStringLiteral("classid:%1, :%2").arg(m_detail.id, m_detail.cmc));
}

void StudentCompleteCoursItem::slot_onHomeTestingViewClosed(QString id)
{
    ClassPageWindows::release(m_homeTestingWindow);
    qInfo().noquote() << QStringLiteral("Close out of testing widget, class id:%1").arg(id);
}

void StudentCompleteCoursItem::slot_onExerciseClicked()
{
    if (!m_exerciseReady) {
        showGenerating(QStringLiteral("课后练习生成中，请耐心等待哦！"));
        return;
    }
    if (!ClassPageWindows::openOrRaise(m_exerciseWindow, this, &Item::slot_onHomeworkViewClosed, m_detail.id,
            QStringLiteral("课后练习"), m_detail.homework_url, true))
        return;
    // openOrRaise fills the pointer by reference, so it is checked before the window is fixed at
    // 1024 x 666.
    if (m_exerciseWindow)
        m_exerciseWindow->setFixedSize(1024, 666);
    ActionLog::instance()->actionClick(QStringLiteral("click_cours_page_homework"),
        QStringLiteral("classid:%1, homeworkUrl:%2").arg(m_detail.id, m_detail.homework_url));
}

void StudentCompleteCoursItem::slot_onHomeworkViewClosed(QString id)
{
    Q_UNUSED(id)
    ClassPageWindows::release(m_exerciseWindow);
    // Closing the homework saves no step; its flag changes only when setCourseDetail gets a new
    // homework status.
    writeEvent(444);
}

void StudentCompleteCoursItem::slot_onMicroClassClicked()
{
    emit signal_clickedMicroClass(m_hasMicroClass, m_detail);
    // The card listens only from a click until its class is finished. Qt::UniqueConnection keeps
    // repeated clicks from adding connections, which would save the step once for each; it works
    // because the slot is a member function, not a lambda.
    connect(SignalQueueMgr::instance(), &SignalQueueMgr::signal_microClassFinished, this,
        &StudentCompleteCoursItem::slot_onMicroClassFinishedEvent, Qt::UniqueConnection);
    ActionLog::instance()->actionClick(
        QStringLiteral("click_cours_page_micro_class"), QStringLiteral("classid:%1").arg(m_detail.id));
}

void StudentCompleteCoursItem::slot_onMicroClassFinishedEvent(QString classID)
{
    // The queue is shared by the whole process, so other lessons' classes are reported here too.
    if (classID != m_detail.id)
        return;
    saveStep(MicroClass);
    // Stops listening, so a repeated report does not save the step again; the next click connects
    // anew.
    disconnect(SignalQueueMgr::instance(), &SignalQueueMgr::signal_microClassFinished, this,
        &StudentCompleteCoursItem::slot_onMicroClassFinishedEvent);
}

QString StudentCompleteCoursItem::randomCompleteMessage() const
{
    quint32 draw = 0;
    if (randomSource()) {
        draw = randomSource()();
    } else {
        // The seed is the millisecond part of the time, 0 to 999, so two draws within the same
        // millisecond give the same text.
        QRandomGenerator generator(quint32(QTime::currentTime().msec()));
        draw = generator.generate();
    }
    // The remainder is taken unsigned, so the index cannot be negative. With three texts, a draw
    // of 7 gives index 1, the second text.
    return m_completeMessages.at(int(draw % quint32(m_completeMessages.size())));
}

void StudentCompleteCoursItem::showLoopComplete()
{
    ui->labCompleteMsg->setText(randomCompleteMessage());
    ui->labCompleteMsg->show();
    StyleSheetUtil::setLook(ui->widget, "loopComplete", true);
    // Marks the lesson finished, so saves answered later do not draw another praise text.
    m_detail.lesson_final_state = true;
}

void StudentCompleteCoursItem::saveStep(Step step)
{
    // The step's value is the index, so the order of kSteps must match the Step enum. OldPreview,
    // for example, is saved as type 101 from the completed list and as type 3 otherwise.
    const StepTexts &texts = kSteps[size_t(step)];
    m_steps->save(step, m_completedList ? texts.completedType : texts.makeUpType, m_detail.id, texts.lines);
}

void StudentCompleteCoursItem::onStepSaved(int step, bool lessonDone)
{
    // The number is the one saveStep handed to the tracker. Each case updates the stored status
    // along with the flag, because the click slots look at the status to decide whether to save.
    switch (Step(step)) {
    case MicroClass:
        setStepFlagDone(ui->labMicroClassFlag, true);
        m_detail.lesson_state.micro_lesson_status = true;
        break;
    case OldPreview:
        setStepFlagDone(ui->labStudayFlag, true);
        m_detail.lesson_state.old_preview_status = true;
        break;
    case H5Preview:
        setStepFlagDone(ui->labPreviewFlag, true);
        m_detail.lesson_state.h5_preview_status = true;
        break;
    case VideoReplay:
        setStepFlagDone(ui->labVideoReplayFlag, true);
        m_detail.lesson_state.watch_lesson_rec_video_status = true;
        break;
    }
    // Comes after the step's own update, and the first test limits the praise to the moment the
    // lesson becomes complete.
    if (!m_detail.lesson_final_state && lessonDone)
        showLoopComplete();
}
