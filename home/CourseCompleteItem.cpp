/*
 * Fills a completed-lesson card and plays its screen recording through a socket. setCourseInfo
 * decides the button and badge looks and keeps a copy of the lesson, which the later socket slots
 * read. A click on the recording button starts the viewing, the connected slot sends the playback
 * address, the receive slot records the end and the disconnect slot releases the connection.
 */
#include "home/CourseCompleteItem.h"

#include "core/Translatelanguage.h"
#include "home/LessonCardFormat.h"
#include "home/PreviewChannel.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/StyleSheetUtil.h"

#include <QLabel>
#include <QPushButton>
#include <QTcpSocket>

CourseCompleteItem::CourseCompleteItem(QWidget *parent)
    : CourseRecordCardBase(parent, QStringLiteral("CourseCompleteItem"), PreviewChannel::CompletedCard, 3, 194)
{
    // A blank place-holder button that keeps the grid's shape; it does nothing.
    addButton("btnPlaceholder", 0, 1, QString());
    m_btnMicroClass = addButton("btn_micro_class", 0, 3, QString());
    m_btnScreenRecord = addButton("btnScreenRecord", 1, 1, tr("查看录屏"));
    m_btnPreview = addButton("btn_preview", 1, 3, tr("预习"));
    m_labCurseLabel = addBadge("labCurseLabel", 24);

    connectCardButtons();
    connect(m_btnScreenRecord, &QPushButton::clicked, this, &CourseCompleteItem::on_btnScreenRecord_clicked);
}

void CourseCompleteItem::setCourseInfo(const BookedCourseDetail &courseInfo)
{
    m_hasMicroLesson = courseInfo.has_micro_lesson;
    // Without a micro lesson the button says it is being made.
    if (!m_hasMicroLesson)
        StyleSheetUtil::setLook(m_btnMicroClass, "generating", true);
    m_hasH5Preview = !courseInfo.preview_url.isEmpty();
    fillNames(courseInfo);
    fillTime(LessonCardFormat::startOf(courseInfo.begin_time));

    qInfo("schedule page: has_play_back_video: %s", qUtf8Printable(courseInfo.has_play_back_video));
    // Text that is not a number reads as 0, as the field has always been read.
    const int recording = courseInfo.has_play_back_video.toInt();
    // "1" makes the recording playable; "0", empty text or "abc" marks it as still being
    // generated. Another number, such as 2, leaves the flag and the button as they were.
    if (recording == 1) {
        m_hasRecording = true;
        StyleSheetUtil::setLook(m_btnScreenRecord, "generating", false);
        m_btnScreenRecord->setText(tr("查看录屏"));
    } else if (recording == 0) {
        m_hasRecording = false;
        m_btnScreenRecord->setText(tr("录屏生成中..."));
        StyleSheetUtil::setLook(m_btnScreenRecord, "generating", true);
    }

    // The click and socket slots run after this call returns, so they need their own copy of the
    // lesson.
    m_courseInfo = courseInfo;
    // A trial lesson loses its micro lesson button even when has_micro_lesson is set. Kind "0"
    // shows no badge, and a kind not listed here leaves the badge untouched.
    if (courseInfo.free_try == QLatin1String("2")) {
        m_btnMicroClass->hide();
        StyleSheetUtil::setLook(m_labCurseLabel, "lessonKind", QStringLiteral("trial"));
    } else if (courseInfo.free_try == QLatin1String("0")) {
        m_labCurseLabel->hide();
    } else if (courseInfo.free_try == QLatin1String("100")) {
        StyleSheetUtil::setLook(m_labCurseLabel, "lessonKind", QStringLiteral("test"));
    }
    loadCover(courseInfo.materials.cover);
}

void CourseCompleteItem::on_btnScreenRecord_clicked()
{
    // Without a ready recording the click ends at the message: no connection is started and no
    // event is written.
    if (!m_hasRecording) {
        MessageBoxGate::about(
            this, Translatelanguage::instance()->translate(QStringLiteral("pelto"), 0), tr("录屏生成中，请耐心等待"));
        return;
    }
    qInfo("Start playback video.");
    // The three slots find their socket through sender(), so they work only when called by that
    // socket's signals.
    m_videoSocket = PreviewChannel::startViewing(this, &CourseCompleteItem::slot_videoConnected,
        &CourseCompleteItem::slot_videoDisConnected, &CourseCompleteItem::slot_videoReceiveMsg);
    PreviewChannel::writeRecordEvent(442, m_courseInfo);
}

void CourseCompleteItem::slot_videoConnected()
{
    // The suffix starts with "&", so play_back_url must already carry a query: "page?id=5" is sent
    // as "page?id=5&type=windows".
    PreviewChannel::writePayload(
        qobject_cast<QTcpSocket *>(sender()), m_courseInfo.play_back_url + QStringLiteral("&type=windows"));
}

void CourseCompleteItem::slot_videoReceiveMsg()
{
    // Event 443 is the counterpart of the 442 written at the click, and is written only when
    // readClosedReply returns true; other messages leave no record.
    if (PreviewChannel::readClosedReply(qobject_cast<QTcpSocket *>(sender())))
        PreviewChannel::writeRecordEvent(443, m_courseInfo);
}

void CourseCompleteItem::slot_videoDisConnected()
{
    PreviewChannel::releaseConnection(qobject_cast<QTcpSocket *>(sender()), m_videoSocket);
}
