/*
 * Builds and fills the card of a missed lesson on top of the shared record card. setCourseInfo
 * turns the status strings of the lesson into texts, badge and button looks, and keeps a copy for
 * later presses. The beforePreviewEvent hook reports the first preview to the server, and a
 * successful answer updates that copy so that further presses stay silent.
 */
#include "home/CourseMissedItem.h"

#include "core/ActionLog.h"
#include "home/LessonCardFormat.h"
#include "home/PreviewChannel.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/StudentApis.h"
#include "widgets/StyleSheetUtil.h"

#include <QLabel>
#include <QPushButton>

CourseMissedItem::CourseMissedItem(QWidget *parent)
    : CourseRecordCardBase(parent, QStringLiteral("CourseMissedItem"), PreviewChannel::MissedCard, 0, 191)
{
    // A blank place-holder button that keeps the grid's shape; it does nothing.
    addButton("btnPlaceholder", 0, 3, QString());
    m_btnPreview = addButton("btn_preview", 1, 1, tr("预习"));
    m_btnMicroClass = addButton("btn_micro_class", 1, 3, tr("微课堂"));
    m_labCourseStatus = addBadge("labCourseStatus", 226);

    connectCardButtons();
}

void CourseMissedItem::setCourseInfo(const BookedCourseDetail &courseInfo)
{
    m_hasMicroLesson = courseInfo.has_micro_lesson;
    // Without a micro lesson the button says that it is being generated. Nothing here sets the
    // text back, so the card expects to be filled once.
    if (!m_hasMicroLesson) {
        m_btnMicroClass->setText(tr("微课堂生成中..."));
        StyleSheetUtil::setLook(m_btnMicroClass, "generating", true);
    }
    m_hasH5Preview = !courseInfo.preview_url.isEmpty();
    fillNames(courseInfo);
    // An empty or "0" begin time means that no time was chosen; converted as a number it would
    // show a date in 1970. Other values are seconds since the epoch.
    if (courseInfo.begin_time.isEmpty() || courseInfo.begin_time == QLatin1String("0"))
        setTimeText(tr("未选时间"));
    else
        fillTime(QDateTime::fromSecsSinceEpoch(qint64(courseInfo.begin_time.toUInt())));

    m_courseInfo = courseInfo;
    // Status "0" hides the make-up badge and "1" shows it; with another value it stays as it was.
    if (courseInfo.status == QLatin1String("0"))
        m_labCourseStatus->hide();
    else if (courseInfo.status == QLatin1String("1"))
        m_labCourseStatus->show();
    if (courseInfo.preview_status == QLatin1String("1"))
        StyleSheetUtil::setLook(m_btnPreview, "stepDone", true);
    // A micro lesson that is still being generated never gets the done look, even if its status is
    // "1".
    if (m_hasMicroLesson && courseInfo.micro_lesson_status == QLatin1String("1"))
        StyleSheetUtil::setLook(m_btnMicroClass, "stepDone", true);
    loadCover(courseInfo.materials.cover);
}

void CourseMissedItem::beforePreviewEvent()
{
    // Only "0" triggers a report. After a failed report the value is still "0", so the next press
    // tries again.
    if (m_courseInfo.preview_status == QLatin1String("0"))
        dottingMakeupCourse();
}

void CourseMissedItem::dottingMakeupCourse()
{
    qInfo("Start preview clase dottingMakeupCourse");
    // One report at a time: a new press replaces a report still under way.
    if (m_makeupReply) {
        m_makeupReply->abort();
        m_makeupReply->deleteLater();
    }
    m_makeupReply = StudentApis::instance()->saveMakeUpEvents(this, 2, m_courseInfo.id);
    connect(m_makeupReply, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &CourseMissedItem::slot_onSuccess_saveMakeupEvent);
    connect(m_makeupReply, &EntityNetworkReplyHolder::signal_onFailure, this,
        &CourseMissedItem::slot_onFailure_saveMakeupEvent);
}

void CourseMissedItem::slot_onSuccess_saveMakeupEvent(QString response)
{
    qInfo("slot_onSuccess_saveMakeupEvent, response: %s", qUtf8Printable(response));
    // Changes only the card's own copy; the look of the preview button is not touched here.
    m_courseInfo.preview_status = QStringLiteral("1");
}

void CourseMissedItem::slot_onFailure_saveMakeupEvent(BaseEntity baseEntity)
{
    ActionLog::instance()->actionError(
        QStringLiteral("saveMakeupEvent_failure"), QStringLiteral("{code%1:}").arg(baseEntity.errorCode));
    qCritical("slot_onFailure_saveMakeupEvent failed, errorCode:%d, errorMsg:%s", baseEntity.errorCode,
        qUtf8Printable(baseEntity.errorMsg));
}
