#include "home/StudentMinorPage.h"

#include "core/ActionLog.h"
#include "core/EventRecord.h"
#include "core/GlobalAppMgr.h"
#include "core/LogMask.h"
#include "core/SignalQueueMgr.h"
#include "home/LessonCardFormat.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/GetHomePageData.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "net/Downloads.h"
#include "net/StudentApis.h"
#include "widgets/StepFlag.h"
#include "widgets/ToastWidget.h"
#include "widgets/WebWindowHooks.h"

#include "ui_StudentMinorPage.h"

#include <QDebug>
#include <QImage>
#include <QJsonDocument>
#include <QPixmap>
#include <QStyle>

namespace {

struct ContentEntry
{
    MinorTypeEnum type;
    const char *title;
    const char *actionName;
};

const std::array<ContentEntry, 5> kEntries {{
    {NaturalSpelling, "自然拼读", "click_natural_spelling"},
    {LiveBrodcast, "外教直播", "click_live_brodcast"},
    {SleepStory, "睡前故事", "click_sleep_story"},
    {EnglishSong, "英语儿歌", "click_english_song"},
    {ParentChildedu, "亲子育儿", "click_parent_childedu"},
}};

StudentMinorPage::Clock &pinnedClock()
{
    static StudentMinorPage::Clock current;
    return current;
}

QDateTime now()
{
    return pinnedClock() ? pinnedClock()() : QDateTime::currentDateTime();
}

// A state the style sheets select on changes: the widget is polished again.
void setLook(QWidget *widget, const char *name, const QVariant &value)
{
    widget->setProperty(name, value);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

bool hasNoTime(const QString &beginTime)
{
    return beginTime.isEmpty() || beginTime == QLatin1String("0");
}

} // namespace

void endRefreshAnimation()
{
    if (GlobalAppMgr::instance()->isRefreshing())
        SignalQueueMgr::instance()->signalRefreshAnimateStop();
}

void StudentMinorPage::setClockForTesting(Clock clock)
{
    pinnedClock() = std::move(clock);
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
    ui->labClassLevel->adjustSize();
    ui->labClassUnit->adjustSize();
    ui->labExperienceLesson->hide();
    ui->WidgetComingSoon->hide();
    setPageMode(0);
    ui->btnTestCourse->hide();
    ui->labWebTest->hide();
    requestHomePageData();

    connect(ui->frmStudy, &QFrameEx::Clicked, this, &StudentMinorPage::slot_onStudyClicked);
    connect(ui->frmPreview, &QFrameEx::Clicked, this, &StudentMinorPage::slot_onPreviewClicked);
    connect(ui->frmClass, &QFrameEx::Clicked, this, &StudentMinorPage::slot_onJoinClassClicked);
    connect(ui->frmMicroClass, &QFrameEx::Clicked, this, &StudentMinorPage::slot_onMircoClassClicked);
    connect(ui->labClassCancel, &QLabelEx::clicked, this, &StudentMinorPage::slot_onClassCancel_clicked);
    connect(ui->btnNaturalSpelling, &QPushButton::clicked, this, &StudentMinorPage::on_btnNaturalSpelling_clicked);
    connect(ui->btnLiveBrodcast, &QPushButton::clicked, this, &StudentMinorPage::on_btnLiveBrodcast_clicked);
    connect(ui->btnSleepStory, &QPushButton::clicked, this, &StudentMinorPage::on_btnSleepStory_clicked);
    connect(ui->btnEnglishSong, &QPushButton::clicked, this, &StudentMinorPage::on_btnEnglishSong_clicked);
    connect(ui->btnParentChildedu, &QPushButton::clicked, this, &StudentMinorPage::on_btnParentChildedu_clicked);
    connect(ui->btnTestCourse, &QPushButton::clicked, this, &StudentMinorPage::on_btnTestCourse_clicked);
    connect(ui->btnScheduleEnter, &QPushButton::clicked, this, &StudentMinorPage::on_btnScheduleEnter_clicked);
}

StudentMinorPage::~StudentMinorPage()
{
    for (const QPointer<QWidget> &window : qAsConst(m_contentWindows))
        delete window.data();
    m_contentWindows.clear();
}

void StudentMinorPage::refresh()
{
    requestHomePageData();
}

void StudentMinorPage::requestHomePageData()
{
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
    endRefreshAnimation();
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(response.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qCritical("parse json error:%d, json:%s", int(error.error), qUtf8Printable(maskSecrets(response)));
        qCritical("fromJson to GetHomePageData Failed");
        return;
    }
    GetHomePageData data;
    fromJsonGetHomePageData(document.object(), data);

    const AssistModules &modules = data.assist_modules;
    m_contentUrls = {modules.phonics, modules.live, modules.stories, modules.songs, modules.rear};

    if (!data.test_lessons.isEmpty() && !ui->btnTestCourse->isVisibleTo(this)) {
        ui->btnTestCourse->show();
        ui->labWebTest->show();
    } else if (data.test_lessons.isEmpty() && ui->btnTestCourse->isVisibleTo(this)) {
        ui->btnTestCourse->hide();
        ui->labWebTest->hide();
    }

    if (!data.lessons.isEmpty()) {
        if (!m_lessonShown) {
            enterLessonLook();
            m_lessonShown = true;
        }
        showCourseDetail(data.lessons.first());
    } else if (m_lessonShown) {
        setPageMode(0);
        m_lessonShown = false;
    }
}

void StudentMinorPage::slot_onFailure_getHomePageData(BaseEntity baseEntity)
{
    Q_UNUSED(baseEntity)
    qCritical("Minor page：Get home page data failed");
    ToastWidget::showToast(QStringLiteral("加载失败，请点击右上角刷新按钮重试"), this, 2000, 2);
    endRefreshAnimation();
}

void StudentMinorPage::enterLessonLook()
{
    ui->labBanner->stop();
    ui->WidgetComingSoon->show();
    ui->labBanner->hide();
    setLook(ui->ComingSoonWight, "pageMode", QStringLiteral("lesson"));
}

void StudentMinorPage::setPageMode(int mode)
{
    if (mode == 0) {
        if (ui->labExperienceLesson->isVisibleTo(this))
            ui->labExperienceLesson->hide();
        ui->WidgetComingSoon->hide();
        ui->labBanner->show();
        setLook(ui->ComingSoonWight, "pageMode", QStringLiteral("banner"));
        if (!ui->labBanner->isRunning())
            ui->labBanner->start();
    } else if (mode == 1) {
        enterLessonLook();
    }
}

void StudentMinorPage::setStepFlag(bool frameShown, QWidget *flag, bool done)
{
    if (!frameShown)
        return;
    if (m_course.free_try == QLatin1String("100")) {
        flag->hide();
        return;
    }
    flag->show();
    setStepFlagState(flag, done ? 0 : 1);
}

void StudentMinorPage::showCourseDetail(const BookedCourseDetail &course)
{
    m_course = course;
    ui->labClassLevel->setText(course.materials.cname);
    ui->labClassUnit->setText(course.materials.mname);
    ui->labTeacherName->setText(course.teacher.nickname);

    if (hasNoTime(course.begin_time)) {
        // A lesson without a chosen time has no clock to show.
        ui->label_date->setText(QStringLiteral("未选时间"));
        ui->label_date->adjustSize();
        ui->label_hms->clear();
    } else {
        showClassTime(QDateTime::fromSecsSinceEpoch(qint64(course.begin_time.toULongLong())));
    }

    ui->frmClass->setVisible(course.can_enter_class);
    ui->frmStudy->setVisible(course.has_old_preview_sys);
    setStepFlag(course.has_old_preview_sys, ui->labStudyFlag, course.lesson_state.old_preview_status);
    const bool hasPreview = !course.preview_url.isEmpty();
    ui->frmPreview->setVisible(hasPreview);
    setStepFlag(hasPreview, ui->labPreviewFlag, course.lesson_state.h5_preview_status);
    ui->frmMicroClass->setVisible(course.has_micro_lesson);
    setStepFlag(course.has_micro_lesson, ui->labMicroClassFlag, course.lesson_state.micro_lesson_status);

    if (course.free_try == QLatin1String("2"))
        ui->labExperienceLesson->show();
    else if (course.free_try == QLatin1String("0") || course.free_try == QLatin1String("100"))
        ui->labExperienceLesson->hide();

    if (course.can_cancel_class == 0) {
        ui->labClassCancel->hide();
    } else {
        ui->labClassCancel->show();
        if (course.can_cancel_class == 1)
            setLook(ui->labClassCancel, "cancelState", QStringLiteral("allowed"));
        else if (course.can_cancel_class == 2)
            setLook(ui->labClassCancel, "cancelState", QStringLiteral("closed"));
    }

    // A cover still on its way belongs to the lesson shown before: it must not land on this one.
    if (m_coverDownload) {
        m_coverDownload->disconnect(this);
        m_coverDownload->abort(true);
        m_coverDownload = nullptr;
    }
    if (course.materials.cover.isEmpty()) {
        qWarning("schedule page: course.materials.cover is null.");
        return;
    }
    m_coverDownload = downloadImage(this, course.materials.cover);
    connect(m_coverDownload, &NetWorkDownloadReplyHolder::signal_onStart, this,
        &StudentMinorPage::onStart_download_CouserCover);
    connect(m_coverDownload, &NetWorkDownloadReplyHolder::signal_onFinish, this,
        &StudentMinorPage::onFinish_download_CouserCover);
    connect(m_coverDownload, &NetWorkDownloadReplyHolder::signal_onSuccess, this,
        &StudentMinorPage::onSuccess_download_CouserCover);
    connect(m_coverDownload, &NetWorkDownloadReplyHolder::signal_onFailure, this,
        &StudentMinorPage::onFailure_download_CouserCover);
}

void StudentMinorPage::onSuccess_download_CouserCover(QString url, QString filePath)
{
    qInfo().noquote() << QStringLiteral("Minor page: url: %1, filePath: %2").arg(url, filePath);
    setLook(ui->label_class_pic, "coverShown", true);
    const QImage image(filePath);
    QPixmap picture;
    if (!image.isNull())
        picture = QPixmap::fromImage(image.scaled(ui->label_class_pic->width(), ui->label_class_pic->height(),
            Qt::KeepAspectRatio, Qt::SmoothTransformation));
    ui->label_class_pic->setAlignment(Qt::AlignTop);
    ui->label_class_pic->setPixmap(picture);
    m_coverFile = filePath;
}

void StudentMinorPage::onFailure_download_CouserCover(int errorCode)
{
    qCritical() << "Minor page: onFailure_download_CouserCover errorCode:" << errorCode;
}

void StudentMinorPage::showClassTime(const QDateTime &begin)
{
    ui->label_date->setText(LessonCardFormat::dateLabelText(begin, now().date()));
    ui->label_date->adjustSize();
    ui->label_hms->setText(LessonCardFormat::timeRangeText(begin));
}

QString StudentMinorPage::contentUrl(MinorTypeEnum type) const
{
    const int index = int(type);
    return index >= 0 && index < int(m_contentUrls.size()) ? m_contentUrls[size_t(index)] : QString();
}

void StudentMinorPage::openContentPage(MinorTypeEnum type)
{
    const ContentEntry &entry = kEntries[size_t(type)];
    const QString url = contentUrl(type);
    QWidget *open = m_contentWindows.value(type);
    if (open) {
        open->showNormal();
        open->raise();
        return;
    }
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

void StudentMinorPage::slot_onStudyClicked()
{
    qInfo("Minor page: learning material asked for class %s", qUtf8Printable(m_course.id));
}

void StudentMinorPage::slot_onPreviewClicked()
{
    qInfo("Minor page: interactive preview asked for class %s", qUtf8Printable(m_course.id));
}

void StudentMinorPage::slot_onMircoClassClicked()
{
    qInfo("Minor page: micro class asked for class %s", qUtf8Printable(m_course.id));
}

void StudentMinorPage::slot_onClassCancel_clicked()
{
    qInfo("Minor page: cancellation asked for class %s", qUtf8Printable(m_course.id));
}
