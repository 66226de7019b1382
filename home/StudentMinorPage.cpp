/*
 * Runs the home page whose card shows either a banner or one of the child's booked lessons, with
 * buttons for five content pages around it. An answer to requestHomePageData() fills the content
 * addresses and m_lessons, and showLesson() then copies one lesson into m_course. The join,
 * cancel, preview and micro class clicks act on m_course, so it must match what the card displays.
 * A saved step returns through onStepSaved(), which updates the badge if that lesson is still on
 * the card. Open windows are remembered, so a second click raises them instead of opening more.
 */
#include "home/StudentMinorPage.h"

#include "core/ActionLog.h"
#include "core/Clock.h"
#include "core/EventRecord.h"
#include "core/JsonText.h"
#include "core/LogMask.h"
#include "core/ProcessHook.h"
#include "core/SignalQueueMgr.h"
#include "home/ClassPageWindows.h"
#include "home/GlobalAppMgr.h"
#include "home/LessonCancelRequest.h"
#include "home/LessonCardFormat.h"
#include "home/LessonCoverLoader.h"
#include "home/LessonStepTracker.h"
#include "home/MicroClassOpener.h"
#include "home/ReplySlots.h"
#include "home/StudentPreview.h"
#include "media/MicroClassWidget.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/GetHomePageData.h"
#include "net/StudentApis.h"
#include "widgets/StepFlag.h"
#include "widgets/StyleSheetUtil.h"
#include "widgets/ToastWidget.h"
#include "widgets/WebWindowHooks.h"

#include "ui_StudentMinorPage.h"

#include <QDebug>
#include <QEvent>
#include <QJsonDocument>
#include <QPushButton>

#include <utility>

namespace {

struct ContentEntry
{
    MinorTypeEnum type;
    const char *title;
    const char *actionName;
};

// The order is a contract: openContentPage() indexes this table by the enum value, the constructor
// pairs it with the buttons by position, and m_contentUrls is filled in the same order. Moving or
// inserting an entry means changing all of them together.
const std::array<ContentEntry, 5> kEntries {{
    {NaturalSpelling, "自然拼读", "click_natural_spelling"},
    {LiveBrodcast, "外教直播", "click_live_brodcast"},
    {SleepStory, "睡前故事", "click_sleep_story"},
    {EnglishSong, "英语儿歌", "click_english_song"},
    {ParentChildedu, "亲子育儿", "click_parent_childedu"},
}};

// These codes go out with a saved step and come back in onStepSaved(), which takes any type other
// than the first as the H5 preview.
constexpr int kOldPreviewType = 101;
constexpr int kH5PreviewType = 102;

// The card's picture and its dots, in the picture's pixels; a dot button is a little larger than its dot.
constexpr int kPictureWidth = 314;
constexpr int kPictureHeight = 418;
// Dot i has its centre at 40 + 58 * i in the picture, so the first lies at 40, the second at 98
// and the third at 156.
constexpr int kFirstDotX = 40;
constexpr int kDotStepX = 58;
constexpr int kDotY = 396;
// The button keeps this size however large the card is; only its position is scaled. Half of it
// serves both to centre the button on its dot and as the corner radius that makes the ring round.
constexpr int kDotSize = 16;

// Returns a reference, so setDialogHandler() can assign through it while showMessage() and the
// cancel click read it at the time of use.
StudentMinorPage::DialogHandler &dialogHandler()
{
    return processHook<StudentMinorPage, StudentMinorPage::DialogHandler>();
}

} // namespace

void StudentMinorPage::setDialogHandler(DialogHandler handler)
{
    dialogHandler() = std::move(handler);
}

StudentMinorPage::StudentMinorPage(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::StudentMinorPage>())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    ui->labBanner->hide();
    for (int i = 1; i <= 4; ++i)
        ui->labBanner->addImage(QStringLiteral(":/image/class/minor/banner%1.png").arg(i));
    ui->labBanner->raise();
    ui->WidgetComingSoon->raise();
    // The dots must exist before the event filter is installed and before setPageMode(0) runs,
    // since both lead to placeLessonDots(), which uses every entry of m_dots.
    for (int i = 0; i < kLessonDots; ++i) {
        auto *dot = new QPushButton(ui->ComingSoonWight);
        dot->setObjectName(QStringLiteral("btnLessonDot%1").arg(i));
        dot->setCheckable(true);
        dot->setFlat(true);
        dot->setFocusPolicy(Qt::NoFocus);
        dot->setCursor(Qt::PointingHandCursor);
        dot->setFixedSize(kDotSize, kDotSize);
        dot->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"
                                          "QPushButton:checked{border:2px solid #6BBF45;border-radius:%1px;}")
                               .arg(kDotSize / 2));
        dot->hide();
        connect(dot, &QPushButton::clicked, this, [this, i] { showLesson(i); });
        m_dots[size_t(i)] = dot;
    }
    // The card's own resizes do not reach the page's handlers, so the page watches it to keep the
    // dots on the picture.
    ui->ComingSoonWight->installEventFilter(this);
    ui->labClassLevel->adjustSize();
    ui->labClassUnit->adjustSize();
    ui->labExperienceLesson->hide();
    ui->WidgetComingSoon->hide();
    setPageMode(0);
    ui->btnTestCourse->hide();
    ui->labWebTest->hide();
    m_microClass = new MicroClassOpener(this);
    // The cover loader, cancel request and step tracker are made before the first home page
    // request, because drawing a lesson from its answer already uses m_cover.
    m_cover = new LessonCoverLoader(
        ui->label_class_pic, {"Minor page", "onFailure_download_CouserCover", QtWarningMsg}, this);
    connect(m_cover, &LessonCoverLoader::signal_shown, this, [this](const QString &file) { m_coverFile = file; });
    m_cancel = new LessonCancelRequest(this);
    // After a cancellation the card is not edited locally: the home page data is asked for again
    // and the new list decides what is shown.
    connect(m_cancel, &LessonCancelRequest::signal_cancelled, this, [this] { requestHomePageData(); });
    connect(m_cancel, &LessonCancelRequest::signal_failed, this, [this](const QString &message, bool refused) {
        showMessage(message);
        // A refusal also closes the link's look, while any other failure shows the message and
        // leaves the link as it was.
        if (refused)
            closeCancelLink();
    });
    m_steps = new LessonStepTracker(this);
    connect(m_steps, &LessonStepTracker::signal_stepSaved, this,
        [this](int type, const QString &classId, bool) { onStepSaved(type, classId); });
    requestHomePageData();

    using Page = StudentMinorPage;
    const std::pair<QFrameEx *, void (Page::*)()> steps[]
        = {{ui->frmStudy, &Page::slot_onStudyClicked}, {ui->frmPreview, &Page::slot_onPreviewClicked},
            {ui->frmClass, &Page::slot_onJoinClassClicked}, {ui->frmMicroClass, &Page::slot_onMircoClassClicked}};
    for (const auto &[frame, onClicked] : steps)
        connect(frame, &QFrameEx::Clicked, this, onClicked);
    connect(ui->labClassCancel, &QLabelEx::clicked, this, &StudentMinorPage::slot_onClassCancel_clicked);
    // The cards' pictures leave their title plates empty: each card names its content there.
    const std::array<QPushButton *, 5> contentButtons {
        ui->btnNaturalSpelling, ui->btnLiveBrodcast, ui->btnSleepStory, ui->btnEnglishSong, ui->btnParentChildedu};
    for (size_t i = 0; i < contentButtons.size(); ++i)
        contentButtons[i]->setText(QString::fromUtf8(kEntries[i].title));
    const std::pair<QPushButton *, void (Page::*)()> buttons[] = {
        {ui->btnNaturalSpelling, &Page::on_btnNaturalSpelling_clicked},
        {ui->btnLiveBrodcast, &Page::on_btnLiveBrodcast_clicked}, {ui->btnSleepStory, &Page::on_btnSleepStory_clicked},
        {ui->btnEnglishSong, &Page::on_btnEnglishSong_clicked},
        {ui->btnParentChildedu, &Page::on_btnParentChildedu_clicked},
        {ui->btnTestCourse, &Page::on_btnTestCourse_clicked},
        {ui->btnScheduleEnter, &Page::on_btnScheduleEnter_clicked}};
    for (const auto &[button, onClicked] : buttons)
        connect(button, &QPushButton::clicked, this, onClicked);
}

StudentMinorPage::~StudentMinorPage()
{
    // The map holds guarded pointers, so a window destroyed earlier reads as null here, and
    // deleting null does nothing.
    for (const QPointer<QWidget> &window : qAsConst(m_contentWindows))
        delete window.data();
    m_contentWindows.clear();
    delete m_oldPreviewWindow.data();
    if (m_h5PreviewWindow)
        m_h5PreviewWindow->deleteLater();
}

void StudentMinorPage::refresh()
{
    requestHomePageData();
}

void StudentMinorPage::requestHomePageData()
{
    // A refresh replaces a request that is still running rather than adding a second one, so the
    // page holds one home page request at a time.
    if (m_homePageRequest) {
        m_homePageRequest->abort();
        m_homePageRequest->deleteLater();
        m_homePageRequest = nullptr;
    }
    m_homePageRequest = StudentApis::instance()->getHomePageData(this);
    // Every refresh asks again: an ended request goes, so they do not pile up on the page.
    m_homePageRequest->setAutoDelete(true);
    connect(m_homePageRequest, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &StudentMinorPage::slot_onSuccess_getHomePageData);
    connect(m_homePageRequest, &EntityNetworkReplyHolder::signal_onFailure, this,
        &StudentMinorPage::slot_onFailure_getHomePageData);
}

void StudentMinorPage::slot_onSuccess_getHomePageData(QString response)
{
    // The refresh animation is stopped before parsing, so an unreadable answer, which returns
    // early, does not leave it turning.
    if (GlobalAppMgr::instance()->isRefreshing())
        emit signal_refreshAnimateStop();
    QJsonParseError error {};
    const QJsonDocument document = parseJsonText(response.toUtf8(), &error);
    // On a parse error the lessons, addresses and card stay as the last good answer left them. The
    // response is logged only after passing through maskSecrets().
    if (error.error != QJsonParseError::NoError) {
        qCritical("parse json error:%d, json:%s", int(error.error), qUtf8Printable(maskSecrets(response)));
        qCritical("fromJson to GetHomePageData Failed");
        return;
    }
    GetHomePageData data;
    fromJsonGetHomePageData(document.object(), data);

    const AssistModules &modules = data.assist_modules;
    // Listed in the order of kEntries, because contentUrl() picks an address by the enum value
    // alone.
    m_contentUrls = {modules.phonics, modules.live, modules.stories, modules.songs, modules.rear};

    // isVisibleTo(this) tells whether the button would show if the page did. isVisible() would be
    // false while the page itself is hidden, and the hide branch would then be skipped.
    if (!data.test_lessons.isEmpty() && !ui->btnTestCourse->isVisibleTo(this)) {
        ui->btnTestCourse->show();
        ui->labWebTest->show();
    } else if (data.test_lessons.isEmpty() && ui->btnTestCourse->isVisibleTo(this)) {
        ui->btnTestCourse->hide();
        ui->labWebTest->hide();
    }

    // The card stays on the lesson the child chose by its dot while that lesson is still listed.
    const QString shownId = m_lessonShown ? m_course.id : QString();
    // Lessons beyond the number of dots are cut off, as no dot could select them. The id of the
    // lesson on display was copied just before, since showLesson() overwrites m_course.
    m_lessons = data.lessons.mid(0, kLessonDots);
    if (!data.lessons.isEmpty()) {
        if (!m_lessonShown) {
            enterLessonLook();
            m_lessonShown = true;
        }
        // Index 0 is the fallback when nothing was shown before or the shown lesson has gone. If
        // lesson B was on the card and the new list is X, A, B, the loop gives 2 and the card
        // stays on B; if the list is X, A, it moves to X.
        int index = 0;
        for (int i = 0; i < m_lessons.size(); ++i) {
            if (!shownId.isEmpty() && m_lessons.at(i).id == shownId)
                index = i;
        }
        showLesson(index);
    } else if (m_lessonShown) {
        setPageMode(0);
        m_lessonShown = false;
    }
    // Needed after every good answer: the number of lessons can change without a change of look,
    // and enterLessonLook() does not place the dots itself.
    placeLessonDots();
}

void StudentMinorPage::showLesson(int index)
{
    if (index < 0 || index >= m_lessons.size())
        return;
    showCourseDetail(m_lessons.at(index));
    // Every dot is set, not just the new one, because a checkable button toggles itself when
    // clicked. Clicking the current dot would otherwise leave it unchecked while its lesson is
    // still displayed.
    for (int i = 0; i < kLessonDots; ++i)
        m_dots[size_t(i)]->setChecked(i == index);
}

void StudentMinorPage::placeLessonDots()
{
    // Where the card's picture (314 x 418) draws its five dots, scaled to the card.
    const QWidget *card = ui->ComingSoonWight;
    // With a single lesson there is nothing to choose between, so no dots are shown.
    const bool shown = m_lessonShown && m_lessons.size() > 1;
    for (int i = 0; i < kLessonDots; ++i) {
        QPushButton *dot = m_dots[size_t(i)];
        // Multiplying before dividing keeps the integer result accurate. On a card of 628 x 836,
        // twice the picture's size, the second dot has its centre at 628 * 98 / 314 = 196 and 836
        // * 396 / 418 = 792, so the 16 pixel button moves to 188, 784.
        const int x = card->width() * (kFirstDotX + kDotStepX * i) / kPictureWidth;
        const int y = card->height() * kDotY / kPictureHeight;
        dot->move(x - kDotSize / 2, y - kDotSize / 2);
        dot->setVisible(shown && i < m_lessons.size());
        dot->raise();
    }
}

bool StudentMinorPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->ComingSoonWight && event->type() == QEvent::Resize)
        placeLessonDots();
    // The event is only observed: passing it to the base class lets the card go on to handle its
    // own resize.
    return QWidget::eventFilter(watched, event);
}

void StudentMinorPage::slot_onFailure_getHomePageData(BaseEntity baseEntity)
{
    Q_UNUSED(baseEntity)
    qCritical("Minor page：Get home page data failed");
    // Only a toast reports the failure; the lesson or banner already on the card stays, and so do
    // the stored content addresses.
    ToastWidget::showToast(QStringLiteral("加载失败，请点击右上角刷新按钮重试"), this, 2000, 2);
    if (GlobalAppMgr::instance()->isRefreshing())
        emit signal_refreshAnimateStop();
}

void StudentMinorPage::enterLessonLook()
{
    ui->labBanner->stop();
    ui->WidgetComingSoon->show();
    ui->labBanner->hide();
    StyleSheetUtil::setLook(ui->ComingSoonWight, "pageMode", QStringLiteral("lesson"));
}

// Mode 0 is the banner and mode 1 the lesson look; any other value only places the dots again. The
// lesson look stops the banner, so going back to mode 0 has to start it, but one already running
// is not started again.
void StudentMinorPage::setPageMode(int mode)
{
    if (mode == 0) {
        if (ui->labExperienceLesson->isVisibleTo(this))
            ui->labExperienceLesson->hide();
        ui->WidgetComingSoon->hide();
        ui->labBanner->show();
        StyleSheetUtil::setLook(ui->ComingSoonWight, "pageMode", QStringLiteral("banner"));
        if (!ui->labBanner->isRunning())
            ui->labBanner->start();
    } else if (mode == 1) {
        enterLessonLook();
    }
    placeLessonDots();
}

void StudentMinorPage::showCourseDetail(const BookedCourseDetail &course)
{
    // This copy is what the click handlers use from now on, so a lesson must reach the card
    // through here and not by setting the labels alone.
    m_course = course;
    ui->labClassLevel->setText(course.materials.cname);
    ui->labClassUnit->setText(course.materials.mname);
    ui->labTeacherName->setText(course.teacher.nickname);

    LessonCardFormat::showUpcomingTime(ui->label_date, ui->label_hms, course.begin_time, Clock::program().now().date());

    ui->frmClass->setVisible(course.can_enter_class);
    const bool test = course.free_try == QLatin1String("100");
    // Each step is described by whether the lesson has it and whether it is done. The H5 preview
    // has no flag of its own: a lesson has that step when its preview_url is not empty.
    LessonCardFormat::showStep(
        ui->frmStudy, ui->labStudyFlag, course.has_old_preview_sys, course.lesson_state.old_preview_status, test);
    LessonCardFormat::showStep(
        ui->frmPreview, ui->labPreviewFlag, !course.preview_url.isEmpty(), course.lesson_state.h5_preview_status, test);
    LessonCardFormat::showStep(ui->frmMicroClass, ui->labMicroClassFlag, course.has_micro_lesson,
        course.lesson_state.micro_lesson_status, test);

    if (course.free_try == QLatin1String("2"))
        ui->labExperienceLesson->show();
    else if (course.free_try == QLatin1String("0") || course.free_try == QLatin1String("100"))
        ui->labExperienceLesson->hide();

    LessonCardFormat::showCancelLink(ui->labClassCancel, course.can_cancel_class);

    m_cover->load(course.materials.cover);
}

QString StudentMinorPage::contentUrl(MinorTypeEnum type) const
{
    const int index = int(type);
    // The index is checked against the list before use, and a type outside it yields an empty
    // string.
    return index >= 0 && index < int(m_contentUrls.size()) ? m_contentUrls[size_t(index)] : QString();
}

void StudentMinorPage::openContentPage(MinorTypeEnum type)
{
    const ContentEntry &entry = kEntries[size_t(type)];
    const QString url = contentUrl(type);
    // value() gives null both for a type never opened and for a window since destroyed, and either
    // way a new one is opened. A window that is only raised returns before the click log and the
    // enter event.
    QWidget *open = m_contentWindows.value(type);
    if (open) {
        open->showNormal();
        open->raise();
        return;
    }
    // The callback is held outside the page and may run after the page has gone, so it goes
    // through a guarded pointer instead of a plain this.
    QPointer<StudentMinorPage> self(this);
    QWidget *window = WebWindowHooks::openContentPage(
        type, QString::fromUtf8(entry.title), url, [self](MinorTypeEnum closedType, const QString &closedUrl) {
            if (self)
                self->slot_onWebPageClosed(closedType, closedUrl);
        });
    if (window)
        m_contentWindows.insert(type, window);
    ActionLog::instance()->actionClick(QLatin1String(entry.actionName), QStringLiteral("url:%1").arg(url));
    EventRecord(440, QStringLiteral("common_h5_enter")).text(QStringLiteral("url"), url).write();
}

void StudentMinorPage::on_btnNaturalSpelling_clicked()
{
    openContentPage(NaturalSpelling);
}

void StudentMinorPage::on_btnLiveBrodcast_clicked()
{
    openContentPage(LiveBrodcast);
}

void StudentMinorPage::on_btnSleepStory_clicked()
{
    openContentPage(SleepStory);
}

void StudentMinorPage::on_btnEnglishSong_clicked()
{
    openContentPage(EnglishSong);
}

void StudentMinorPage::on_btnParentChildedu_clicked()
{
    openContentPage(ParentChildedu);
}

void StudentMinorPage::slot_onWebPageClosed(MinorTypeEnum type, QString url)
{
    const auto it = m_contentWindows.find(type);
    if (it != m_contentWindows.end()) {
        // deleteLater lets the window finish the close that is being reported before it is
        // destroyed. Removing the entry makes the next click on this content open a new window;
        // the leave event is written even if no entry was found.
        if (it.value())
            it.value()->deleteLater();
        m_contentWindows.erase(it);
    }
    EventRecord(441, QStringLiteral("common_h5_leave")).text(QStringLiteral("url"), url).write();
}

void StudentMinorPage::on_btnScheduleEnter_clicked()
{
    emit signal_enterCoursePage();
    EventRecord(432, QStringLiteral("homepage_click_schedule")).write();
}

void StudentMinorPage::on_btnTestCourse_clicked()
{
    // Leads to the same course page as the schedule button; only the recorded event tells the two
    // clicks apart.
    emit signal_enterCoursePage();
    EventRecord(433, QStringLiteral("homepage_click_test_class")).write();
}

void StudentMinorPage::slot_onJoinClassClicked()
{
    emit signal_clickedJoinClass(m_course);
    ActionLog::instance()->actionClick(
        QStringLiteral("click_minor_page_join_class"), QStringLiteral("classid:%1").arg(m_course.id));
    EventRecord(431, QStringLiteral("homepage_click_class_enter")).text(QStringLiteral("room"), m_course.id).write();
}

// ---- the lesson's cancel link ----

void StudentMinorPage::showMessage(const QString &text)
{
    LessonCancelRequest::showMessage(text, window(), dialogHandler());
}

void StudentMinorPage::closeCancelLink()
{
    StyleSheetUtil::setLook(ui->labClassCancel, "cancelState", QStringLiteral("closed"));
}

void StudentMinorPage::slot_onClassCancel_clicked()
{
    // The lesson's permission to cancel is passed along and not tested here, so the request object
    // decides what a click on a closed link does.
    m_cancel->onLinkClicked(m_course.can_cancel_class, m_course.id, window(), dialogHandler());
    ActionLog::instance()->actionClick(
        QStringLiteral("click_minor_page_class_cancel"), QStringLiteral("classId:%1").arg(m_course.id));
}

// ---- learning material (old preview) ----

StudentPreview *StudentMinorPage::oldPreviewWindow() const
{
    return m_oldPreviewWindow.data();
}

void StudentMinorPage::slot_onStudyClicked()
{
    requestOldPreviewData();
    // The old preview is saved as soon as it is clicked, without waiting for the material to
    // arrive, and only if it is not yet marked done. The H5 preview differs: it is saved on
    // closing, after enough time open.
    if (!m_course.lesson_state.old_preview_status)
        saveOldPreviewEvent();
    ActionLog::instance()->actionClick(
        QStringLiteral("click_minor_page_old_preview"), QStringLiteral("classid:%1").arg(m_course.id));
    EventRecord(430, QStringLiteral("homepage_click_class_preview")).id(QStringLiteral("room"), m_course.id).write();
}

void StudentMinorPage::requestOldPreviewData()
{
    // One window and one request at a time: an open window is raised, a running request answers for both.
    if (m_oldPreviewWindow) {
        m_oldPreviewWindow->showNormal();
        m_oldPreviewWindow->raise();
        return;
    }
    if (m_oldPreviewRequest)
        return;
    // The class id is kept from the moment of asking, because a refresh or a dot click may put
    // another lesson into m_course before the answer builds the window.
    m_oldPreviewClassId = m_course.id;
    m_oldPreviewRequest = StudentApis::instance()->getOldVersionPreviewMaterials(this, m_course.materials.mid.toInt());
    m_oldPreviewRequest->setAutoDelete(true);
    connectReply(m_oldPreviewRequest, this, &StudentMinorPage::slot_onStart_getOldPreviewData,
        &StudentMinorPage::slot_onFinish_getOldPreviewData, &StudentMinorPage::slot_onSuccess_getOldPreviewData,
        &StudentMinorPage::slot_onFailure_getOldPreviewData);
}

void StudentMinorPage::slot_onSuccess_getOldPreviewData(QString response)
{
    // Cleared here and on failure alike, since requestOldPreviewData() refuses to ask while a
    // request is set. If no window can be made from the answer, the next click therefore asks
    // again.
    m_oldPreviewRequest = nullptr;
    StudentPreview *preview = newOldPreviewWindow(m_oldPreviewClassId, 0, response);
    if (!preview)
        return;
    connect(preview, &StudentPreview::signalPreviewClosed, this, &StudentMinorPage::slot_onOldPreviewClosed);
    m_oldPreviewWindow = preview;
    preview->show();
}

void StudentMinorPage::slot_onFailure_getOldPreviewData(BaseEntity baseEntity)
{
    Q_UNUSED(baseEntity)
    m_oldPreviewRequest = nullptr;
    qCritical("Get old preview data failed.");
}

void StudentMinorPage::slot_onOldPreviewClosed(QString classid)
{
    Q_UNUSED(classid)
    // The window that reported its close is the one to close, whichever the page holds.
    auto *closing = qobject_cast<StudentPreview *>(sender());
    // sender() is null when the slot is called directly and not through a signal; the window held
    // by the page is then the one to close.
    if (!closing)
        closing = m_oldPreviewWindow;
    // The pointer is cleared only if it is this window's, so a late close from another window does
    // not make the page forget the one it holds.
    if (closing == m_oldPreviewWindow)
        m_oldPreviewWindow = nullptr;
    if (closing)
        closing->close();
}

// ---- interactive (H5) preview ----

void StudentMinorPage::slot_onPreviewClicked()
{
    qDebug().noquote() << QStringLiteral("Enter minor page preview process, classid: %1, mid: %2")
                              .arg(m_course.id, m_course.materials.mid);
    // A false result ends the click here: the start time already running is not reset, and neither
    // the click nor the event is recorded.
    if (!ClassPageWindows::openOrRaise(m_h5PreviewWindow, this, &StudentMinorPage::slot_onH5PreviewClosed, m_course.id,
            QStringLiteral("互动预习"), m_course.preview_url))
        return;
    // The clock is started only for a preview not yet done. For a finished one the start stays as
    // it was, and a negative value means that no timing is running.
    if (!m_course.lesson_state.h5_preview_status)
        m_h5PreviewStartMs = Clock::program().nowMs();
    ActionLog::instance()->actionClick(QStringLiteral("click_minor_page_h5_preview"),
        QStringLiteral("classid:%1, previewUrl:%2").arg(m_course.id, m_course.preview_url));
    EventRecord(430, QStringLiteral("homepage_click_class_preview")).id(QStringLiteral("room"), m_course.id).write();
}

void StudentMinorPage::slot_onH5PreviewClosed(QString id)
{
    Q_UNUSED(id)
    const qint64 openMs = m_h5PreviewStartMs < 0 ? 0 : Clock::program().nowMs() - m_h5PreviewStartMs;
    m_h5PreviewStartMs = -1;
    if (!m_course.lesson_state.h5_preview_status && openMs >= kPreviewDoneMs)
        saveH5PreviewEvent();
    ClassPageWindows::release(m_h5PreviewWindow);
}

// ---- recorded steps ----

void StudentMinorPage::saveOldPreviewEvent()
{
    // Nothing on the card changes yet: the badge is set in onStepSaved(), once the tracker reports
    // that the step was saved.
    m_steps->save(kOldPreviewType, kOldPreviewType, m_course.id,
        {"MinorPage Save old preview session completed Eevnt, type: %1, classid: %2",
            "MinorPage Save old preview session completed event failed , classid: %1, errorCode:%2, errorMsg:%3",
            "Save old preview event response process error"});
}

void StudentMinorPage::saveH5PreviewEvent()
{
    m_steps->save(kH5PreviewType, kH5PreviewType, m_course.id,
        {"MinorPage Save h5 preview session completed Eevnt, type: %1, classid: %2",
            "MinorPage Save h5 preview session completed event failed , classid: %1, errorCode:%2, errorMsg:%3",
            "MinorPage Save h5 event response process error"});
}

void StudentMinorPage::onStepSaved(int type, const QString &classId)
{
    // A refresh may have put another lesson on the card meanwhile: its badge is not this one's.
    if (classId != m_course.id)
        return;
    QWidget *flag = nullptr;
    if (type == kOldPreviewType) {
        flag = ui->labStudyFlag;
        // The status is also set in m_course, so another click on the same card does not save the
        // step a second time before the next refresh.
        m_course.lesson_state.old_preview_status = true;
    } else {
        flag = ui->labPreviewFlag;
        m_course.lesson_state.h5_preview_status = true;
    }
    setStepFlagDone(flag, true);
    flag->show();
}

// ---- micro class ----

void StudentMinorPage::slot_onMircoClassClicked()
{
    qInfo().noquote() << QStringLiteral("Enter minor page mirco class process, classid: %1, mid: %2")
                             .arg(m_course.id, m_course.materials.mid);
    // One micro class window serves the whole page: if any is open it is raised, even when the
    // card now shows a different lesson.
    if (MicroClassWidget *open = m_microClass->anyWindow()) {
        open->showNormal();
        open->raise();
        return;
    }
    // While the opener is still busy with an earlier click, a further click starts nothing.
    if (m_microClass->isIdle())
        m_microClass->open(m_course);
}
