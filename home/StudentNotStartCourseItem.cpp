#include "home/StudentNotStartCourseItem.h"

#include "core/ActionLog.h"
#include "core/SignalQueueMgr.h"
#include "home/GlobalAppMgr.h"
#include "home/LessonCardFormat.h"
#include "home/PreviewChannel.h"
#include "net/Downloads.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "net/StudentApis.h"
#include "net/SuccessEntity.h"
#include "widgets/CustomMessageDialog.h"
#include "widgets/CustomMessageDialogEx.h"
#include "widgets/StepFlag.h"
#include "widgets/StyleSheetUtil.h"
#include "widgets/WebWindowHooks.h"

#include "ui_StudentNotStartCourseItem.h"

#include <QDebug>
#include <QImage>
#include <QPixmap>

#include <array>

namespace {

constexpr int kSuccessCode = 200;

const QString kFontWrapper
    = QStringLiteral("<font style = 'font-family:MicrosoftYaHei; font-size:22px; color:#525252;'>%1</font>");

struct StepTexts
{
    int type;
    const char *startLine;
    const char *failureLine;
    const char *unreadableLine;
};

// By step: micro class, learning material, interactive preview.
const std::array<StepTexts, 3> kSteps {{
    {100, "Save micro class Finished Eevnt, type: %1, classid: %2",
        "Send to micro class fininshed status failed. Classid: %1, errorCode:%2, errorMsg:%3",
        "Send to micro class event response process error"},
    {101, "MinorPage Save old preview session completed Eevnt, type: %1, classid: %2",
        "MinorPage Save old preview session completed event failed , classid: %1, errorCode:%2, errorMsg:%3",
        "Save old preview event response process error"},
    {102, "MinorPage Save h5 preview session completed Eevnt, type: %1, classid: %2",
        "MinorPage Save h5 preview session completed event failed , classid: %1, errorCode:%2, errorMsg:%3",
        "MinorPage Save h5 event response process error"},
}};

StudentNotStartCourseItem::Clock &pinnedClock()
{
    static StudentNotStartCourseItem::Clock current;
    return current;
}

qint64 nowMs()
{
    return pinnedClock() ? pinnedClock()() : QDateTime::currentMSecsSinceEpoch();
}

StudentNotStartCourseItem::DialogHandler &dialogHandler()
{
    static StudentNotStartCourseItem::DialogHandler handler;
    return handler;
}

bool isTestLesson(const BookedCourseDetail &detail)
{
    return detail.free_try == QLatin1String("100");
}

// A step frame and its flag: shown with the server's state, the flag hidden on a test lesson.
void showStep(QWidget *frame, QWidget *flag, bool shown, bool done, bool testLesson)
{
    frame->setVisible(shown);
    if (!shown)
        return;
    if (testLesson) {
        flag->hide();
        return;
    }
    flag->show();
    setStepFlagDone(flag, done);
}

} // namespace

void StudentNotStartCourseItem::setClockForTesting(Clock clock)
{
    pinnedClock() = std::move(clock);
}

void StudentNotStartCourseItem::setDialogHandler(DialogHandler handler)
{
    dialogHandler() = std::move(handler);
}

StudentNotStartCourseItem::StudentNotStartCourseItem(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::StudentNotStartCourseItem>())
{
    ui->setupUi(this);
    ui->label_class_level->adjustSize();
    ui->label_class_unit->adjustSize();
    connect(ui->frmStuday, &QFrameEx::Clicked, this, &StudentNotStartCourseItem::slot_onOldPreview);
    connect(ui->frmPreview, &QFrameEx::Clicked, this, &StudentNotStartCourseItem::slot_onH5Preview);
    connect(ui->frmClass, &QFrameEx::Clicked, this, &StudentNotStartCourseItem::slot_onJoinClass);
    connect(ui->frmMicroClass, &QFrameEx::Clicked, this, &StudentNotStartCourseItem::slot_onMicroClass);
    connect(ui->labClassCancel, &QLabelEx::clicked, this, &StudentNotStartCourseItem::slot_onClassCancel_clicked);
}

StudentNotStartCourseItem::~StudentNotStartCourseItem()
{
    if (m_previewWindow)
        m_previewWindow->deleteLater();
}

void StudentNotStartCourseItem::setCourseDetail(BookedCourseDetail detail)
{
    m_detail = std::move(detail);
    const BookedCourseDetail &d = m_detail;
    ui->label_class_level->setText(d.materials.cname);
    ui->label_class_unit->setText(d.materials.mname);
    ui->label_teacher_name->setText(d.teacher.nickname);

    if (d.begin_time.isEmpty() || d.begin_time == QLatin1String("0")) {
        // No time chosen yet: say so rather than show the first day of 1970.
        ui->label_date->setText(QStringLiteral("未选时间"));
        ui->label_date->adjustSize();
        ui->label_hms->clear();
    } else {
        setClassTime(QDateTime::fromSecsSinceEpoch(qint64(d.begin_time.toULongLong())));
    }

    const bool test = isTestLesson(d);
    showStep(ui->frmStuday, ui->labStudayFlag, d.has_old_preview_sys, d.lesson_state.old_preview_status, test);
    showStep(ui->frmPreview, ui->labPreviewFlag, !d.preview_url.isEmpty(), d.lesson_state.h5_preview_status, test);
    m_hasMicroClass = d.has_micro_lesson;
    showStep(ui->frmMicroClass, ui->labMicroClassFlag, d.has_micro_lesson, d.lesson_state.micro_lesson_status, test);
    ui->frmClass->setVisible(d.can_enter_class);

    if (d.free_try == QLatin1String("2"))
        StyleSheetUtil::setLook(ui->labCurseLabel, "lessonKind", QStringLiteral("trial"));
    else if (d.free_try == QLatin1String("0"))
        ui->labCurseLabel->hide();
    else if (test)
        StyleSheetUtil::setLook(ui->labCurseLabel, "lessonKind", QStringLiteral("test"));

    if (d.can_cancel_class == 0) {
        ui->labClassCancel->hide();
    } else {
        ui->labClassCancel->show();
        if (d.can_cancel_class == 1)
            StyleSheetUtil::setLook(ui->labClassCancel, "cancelState", QStringLiteral("allowed"));
        else if (d.can_cancel_class == 2)
            StyleSheetUtil::setLook(ui->labClassCancel, "cancelState", QStringLiteral("closed"));
    }

    // A cover still on its way belongs to the record set before.
    if (m_coverDownload) {
        m_coverDownload->disconnect(this);
        m_coverDownload->abort(true);
        m_coverDownload = nullptr;
    }
    if (d.materials.cover.isEmpty()) {
        qWarning("schedule page: course.materials.cover is null.");
        return;
    }
    m_coverDownload = downloadImage(this, d.materials.cover);
    connect(m_coverDownload, &NetWorkDownloadReplyHolder::signal_onStart, this,
        &StudentNotStartCourseItem::onStart_download_CouserCover);
    connect(m_coverDownload, &NetWorkDownloadReplyHolder::signal_onFinish, this,
        &StudentNotStartCourseItem::onFinish_download_CouserCover);
    connect(m_coverDownload, &NetWorkDownloadReplyHolder::signal_onSuccess, this,
        &StudentNotStartCourseItem::onSuccess_download_CouserCover);
    connect(m_coverDownload, &NetWorkDownloadReplyHolder::signal_onFailure, this,
        &StudentNotStartCourseItem::onFailure_download_CouserCover);
}

void StudentNotStartCourseItem::setClassTime(const QDateTime &begin)
{
    const QDate today = QDateTime::fromMSecsSinceEpoch(nowMs()).date();
    ui->label_date->setText(LessonCardFormat::dateLabelText(begin, today));
    ui->label_date->adjustSize();
    ui->label_hms->setText(LessonCardFormat::timeRangeText(begin));
}

void StudentNotStartCourseItem::onSuccess_download_CouserCover(QString url, QString filePath)
{
    qInfo().noquote() << QStringLiteral("schedule page: url: %1, filePath: %2").arg(url, filePath);
    StyleSheetUtil::setLook(ui->label_class_pic, "coverShown", true);
    const QImage image(filePath);
    QPixmap picture;
    if (!image.isNull())
        picture = QPixmap::fromImage(image.scaled(ui->label_class_pic->width(), ui->label_class_pic->height(),
            Qt::KeepAspectRatio, Qt::SmoothTransformation));
    ui->label_class_pic->setAlignment(Qt::AlignTop);
    ui->label_class_pic->setPixmap(picture);
}

void StudentNotStartCourseItem::onFailure_download_CouserCover(int errorCode)
{
    qCritical() << "schedule page: onFailure_download_CouserCover errorCode:" << errorCode;
}

void StudentNotStartCourseItem::slot_onJoinClass()
{
    emit signal_clickedJoinClass(m_detail);
    ActionLog::instance()->actionClick(
        QStringLiteral("click_unstart_join_class"), QStringLiteral("classid:%1").arg(m_detail.id));
}

void StudentNotStartCourseItem::showMessage(const QString &text)
{
    if (dialogHandler()) {
        dialogHandler()(text, false);
        return;
    }
    auto *dialog = new CustomMessageDialog(GlobalAppMgr::instance()->mainWidget());
    dialog->setAttribute(Qt::WA_ShowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setCenterAligned(true);
    dialog->setText(kFontWrapper.arg(text));
    dialog->setButtonText(QStringLiteral("确定"));
    dialog->show();
}

void StudentNotStartCourseItem::slot_onClassCancel_clicked()
{
    if (m_detail.can_cancel_class == 2) {
        showMessage(QStringLiteral("两小时内课程无法取消"));
    } else if (m_detail.can_cancel_class == 1) {
        const QString question = QStringLiteral("是否确定取消课程？");
        if (dialogHandler()) {
            slot_onEnterCancelResult(dialogHandler()(question, true));
        } else {
            auto *dialog = new CustomMessageDialogEx(GlobalAppMgr::instance()->mainWidget());
            dialog->setAttribute(Qt::WA_ShowModal);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setCenterAligned(true);
            dialog->setText(kFontWrapper.arg(question));
            connect(dialog, &CustomMessageDialogEx::signal_SelectResult, this,
                &StudentNotStartCourseItem::slot_onEnterCancelResult);
            dialog->show();
        }
    }
    ActionLog::instance()->actionClick(
        QStringLiteral("click_unstart_class_cancel"), QStringLiteral("classId:%1").arg(m_detail.id));
}

void StudentNotStartCourseItem::slot_onEnterCancelResult(bool cancel)
{
    if (!cancel)
        return;
    if (m_cancelRequest) {
        m_cancelRequest->disconnect(this);
        m_cancelRequest->abort();
        m_cancelRequest->deleteLater();
        m_cancelRequest = nullptr;
    }
    m_cancelAnswered = false;
    m_cancelRequest = StudentApis::instance()->cancelClass(this, m_detail.id);
    // The reply holder reports a refusal as a failure: the server's envelope tells it from a lost connection.
    connect(m_cancelRequest, &EntityNetworkReplyHolder::signal_onRawSuccess, this, [this](const QString &response) {
        BaseEntity envelope;
        m_cancelAnswered = parseBaseEntity(response, envelope) && envelope.errorCode != 0;
    });
    connect(m_cancelRequest, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &StudentNotStartCourseItem::slot_onSuccess_postCancelClass);
    connect(m_cancelRequest, &EntityNetworkReplyHolder::signal_onFailure, this,
        &StudentNotStartCourseItem::slot_onFailure_postCancelClass);
}

void StudentNotStartCourseItem::slot_onSuccess_postCancelClass(QString response)
{
    SuccessEntity entity;
    parseSuccessResponse(response, entity);
    if (entity.isEmpty()) {
        qCritical("Post cancel class event response process error");
        return;
    }
    if (entity.errorCode == kSuccessCode) {
        emit signal_cancelClassItem();
        return;
    }
    showMessage(QStringLiteral("两小时内课程无法取消"));
    StyleSheetUtil::setLook(ui->labClassCancel, "cancelState", QStringLiteral("closed"));
}

void StudentNotStartCourseItem::slot_onFailure_postCancelClass(BaseEntity baseEntity)
{
    qCritical().noquote() << QStringLiteral("Post cancel class failed: errorCode: %1, errorMsg: %2")
                                 .arg(baseEntity.errorCode)
                                 .arg(baseEntity.errorMsg);
    if (m_cancelAnswered) {
        showMessage(QStringLiteral("两小时内课程无法取消"));
        StyleSheetUtil::setLook(ui->labClassCancel, "cancelState", QStringLiteral("closed"));
        return;
    }
    showMessage(QStringLiteral("请求网络失败，请重新再试"));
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
    if (!isTestLesson(m_detail) && !m_detail.lesson_state.old_preview_status)
        saveOldPreviewEvent();
    writePreviewEvent(422);
    ActionLog::instance()->actionClick(
        QStringLiteral("click_unstart_old_preview"), QStringLiteral("classId:%1").arg(m_detail.id));
}

void StudentNotStartCourseItem::slot_onH5Preview()
{
    qDebug().noquote()
        << QStringLiteral("Enter preview process; classid: %1, mid: %2").arg(m_detail.id, m_detail.materials.mid);
    if (m_previewWindow) {
        m_previewWindow->showNormal();
        m_previewWindow->raise();
        return;
    }
    QPointer<StudentNotStartCourseItem> self(this);
    m_previewWindow = WebWindowHooks::openClassPage(
        m_detail.id, QStringLiteral("互动预习"), m_detail.preview_url, [self](const QString &classId) {
            if (self)
                self->slot_onH5PreviewClosed(classId);
        });
    if (!isTestLesson(m_detail) && !m_detail.lesson_state.h5_preview_status)
        m_previewStartMs = nowMs();
    ActionLog::instance()->actionClick(QStringLiteral("click_unstart_h5_preview"),
        QStringLiteral("classId:%1, previewUrl:%2").arg(m_detail.id, m_detail.preview_url));
    writePreviewEvent(424);
}

void StudentNotStartCourseItem::slot_onH5PreviewClosed(QString id)
{
    Q_UNUSED(id)
    if (m_previewWindow)
        m_previewWindow->deleteLater();
    m_previewWindow = nullptr;
    const qint64 openMs = m_previewStartMs < 0 ? 0 : nowMs() - m_previewStartMs;
    if (!m_detail.lesson_state.h5_preview_status && openMs >= kPreviewDoneMs)
        savePreviewEvent();
    writePreviewEvent(425);
}

void StudentNotStartCourseItem::slot_onMicroClass()
{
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
    if (classID != m_detail.id)
        return;
    m_listeningMicroFinish = false;
    saveMicroClassEvent();
    disconnect(SignalQueueMgr::instance(), &SignalQueueMgr::signal_microClassFinished, this,
        &StudentNotStartCourseItem::slot_onMicroClassFinishedEvent);
}

void StudentNotStartCourseItem::saveOldPreviewEvent()
{
    saveStep(OldPreview);
}

void StudentNotStartCourseItem::savePreviewEvent()
{
    saveStep(H5Preview);
}

void StudentNotStartCourseItem::saveMicroClassEvent()
{
    saveStep(MicroClass);
}

void StudentNotStartCourseItem::saveStep(Step step)
{
    const StepTexts &texts = kSteps[size_t(step)];
    qInfo().noquote() << QString::fromLatin1(texts.startLine).arg(texts.type).arg(m_detail.id);
    EntityNetworkReplyHolder *holder = StudentApis::instance()->saveLessonEvents(this, texts.type, m_detail.id);
    switch (step) {
    case MicroClass:
        m_microClassSave = holder;
        connect(holder, &EntityNetworkReplyHolder::signal_onSuccess, this,
            &StudentNotStartCourseItem::slot_onSuccess_saveMicroClassEvent);
        connect(holder, &EntityNetworkReplyHolder::signal_onFailure, this,
            &StudentNotStartCourseItem::slot_onFailure_saveMicroClassEvent);
        break;
    case OldPreview:
        m_oldPreviewSave = holder;
        connect(holder, &EntityNetworkReplyHolder::signal_onSuccess, this,
            &StudentNotStartCourseItem::slot_onSuccess_saveOldPreviewEvent);
        connect(holder, &EntityNetworkReplyHolder::signal_onFailure, this,
            &StudentNotStartCourseItem::slot_onFailure_saveOldPreviewEvent);
        break;
    case H5Preview:
        m_previewSave = holder;
        connect(holder, &EntityNetworkReplyHolder::signal_onSuccess, this,
            &StudentNotStartCourseItem::slot_onSuccess_savePreviewEvent);
        connect(holder, &EntityNetworkReplyHolder::signal_onFailure, this,
            &StudentNotStartCourseItem::slot_onFailure_savePreviewEvent);
        break;
    }
}

void StudentNotStartCourseItem::onStepSaved(Step step, const QString &response)
{
    StatusEntity entity;
    parseStatusResponse(response, entity);
    if (entity.isEmpty()) {
        qCritical("%s", kSteps[size_t(step)].unreadableLine);
        return;
    }
    if (entity.errorCode != kSuccessCode)
        return;
    QWidget *flag = nullptr;
    switch (step) {
    case MicroClass:
        flag = ui->labMicroClassFlag;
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
    flag->show();
}

void StudentNotStartCourseItem::onStepFailed(Step step, const BaseEntity &baseEntity)
{
    qCritical().noquote() << QString::fromLatin1(kSteps[size_t(step)].failureLine)
                                 .arg(m_detail.id)
                                 .arg(baseEntity.errorCode)
                                 .arg(baseEntity.errorMsg);
}

void StudentNotStartCourseItem::slot_onSuccess_saveOldPreviewEvent(QString response)
{
    onStepSaved(OldPreview, response);
}

void StudentNotStartCourseItem::slot_onFailure_saveOldPreviewEvent(BaseEntity baseEntity)
{
    onStepFailed(OldPreview, baseEntity);
}

void StudentNotStartCourseItem::slot_onSuccess_savePreviewEvent(QString response)
{
    onStepSaved(H5Preview, response);
}

void StudentNotStartCourseItem::slot_onFailure_savePreviewEvent(BaseEntity baseEntity)
{
    onStepFailed(H5Preview, baseEntity);
}

void StudentNotStartCourseItem::slot_onSuccess_saveMicroClassEvent(QString response)
{
    onStepSaved(MicroClass, response);
}

void StudentNotStartCourseItem::slot_onFailure_saveMicroClassEvent(BaseEntity baseEntity)
{
    onStepFailed(MicroClass, baseEntity);
}
