/*
 * Fills the card of an upcoming lesson and handles its two buttons. setCourseInfo keeps a copy of
 * the lesson, sets the labels and starts the cover download, whose result arrives later in a slot.
 * Joining only emits that copy, while a preview goes either over a socket connection, when the
 * lesson has a preview address, or through SignalQueueMgr to the old preview. The socket slots
 * work on the sender, since a second press can replace the stored connection.
 */
#include "home/CourseNotStartedItem.h"

#include "core/SignalQueueMgr.h"
#include "home/LessonCardFormat.h"
#include "home/PreviewChannel.h"
#include "home/ReplySlots.h"
#include "net/Downloads.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "widgets/StyleSheetUtil.h"

#include "ui_CourseNotStartedItem.h"

#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QTcpSocket>

namespace {

const char kCoverReset[] = "QLabel\n{\n  border-image:url(\"\");\n}";

} // namespace

CourseNotStartedItem::~CourseNotStartedItem() = default;

CourseNotStartedItem::CourseNotStartedItem(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::CourseNotStartedItem>())
{
    ui->setupUi(this);
    // Puts the badge on top of the sibling widgets it overlaps.
    ui->labCurseLabel->raise();
    ui->label_class_level->adjustSize();
    ui->label_class_unit->adjustSize();
    connect(ui->btnJoinClass, &QPushButton::clicked, this, &CourseNotStartedItem::on_btnJoinClass_clicked);
    connect(ui->btnPreview, &QPushButton::clicked, this, &CourseNotStartedItem::on_btnPreview_clicked);
}

void CourseNotStartedItem::setCourseInfo(const BookedCourseDetail &courseInfo)
{
    // The copy is needed after this call: the join signal, the preview payload and the event
    // records all read from it.
    m_courseInfo = courseInfo;
    ui->label_class_level->setText(courseInfo.materials.cname);
    ui->label_class_unit->setText(courseInfo.materials.mname);
    ui->label_teacher_name->setText(courseInfo.teacher.nickname);
    fillTimeLabels(LessonCardFormat::startOf(courseInfo.begin_time));
    // The button depends only on the flag in the lesson data, not on the clock, so it changes only
    // when the card is filled again or rebuilt.
    ui->btnJoinClass->setVisible(courseInfo.can_enter_class);
    m_hasH5Preview = !courseInfo.preview_url.isEmpty();

    // "2" marks a trial lesson and "100" a test, while "0" hides the badge. Another value leaves
    // the badge as it is.
    if (courseInfo.free_try == QLatin1String("2"))
        StyleSheetUtil::setLook(ui->labCurseLabel, "lessonKind", QStringLiteral("trial"));
    else if (courseInfo.free_try == QLatin1String("0"))
        ui->labCurseLabel->hide();
    else if (courseInfo.free_try == QLatin1String("100"))
        StyleSheetUtil::setLook(ui->labCurseLabel, "lessonKind", QStringLiteral("test"));

    if (courseInfo.materials.cover.isEmpty()) {
        qWarning("schedule page: course.materials.cover is null.");
        // Leaving early is harmless only because the cover is the last step; anything added below
        // would be skipped for lessons without a cover.
        return;
    }
    // When the card is filled again, a download still under way is aborted before its holder is
    // replaced.
    if (m_coverHolder)
        m_coverHolder->abort(true);
    m_coverHolder = downloadImage(this, courseInfo.materials.cover);
    connectReply(m_coverHolder, this, &CourseNotStartedItem::onStart_download_CouserCover,
        &CourseNotStartedItem::onFinish_download_CouserCover, &CourseNotStartedItem::onSuccess_download_CouserCover,
        &CourseNotStartedItem::onFailure_download_CouserCover);
}

void CourseNotStartedItem::fillTimeLabels(const QDateTime &start)
{
    // The day text is worked out against the date at this moment and does not change at midnight
    // by itself.
    ui->label_date->setText(LessonCardFormat::dateLabelText(start, QDate::currentDate()));
    ui->label_date->adjustSize();
    ui->label_hms->setText(LessonCardFormat::timeRangeText(start));
}

void CourseNotStartedItem::on_btnJoinClass_clicked()
{
    emit signal_clickedJoinClass(m_courseInfo);
}

void CourseNotStartedItem::on_btnPreview_clicked()
{
    qDebug("Enter preview process; classid: %s, mid: %s", qUtf8Printable(m_courseInfo.id),
        qUtf8Printable(m_courseInfo.materials.mid));
    // With a preview address the connection is started and event 424 written at once; the address
    // itself follows in slot_Connected. Without one, the old preview is requested by lesson id and
    // mid, and event 422 is written.
    if (m_hasH5Preview) {
        m_previewSocket = PreviewChannel::startViewing(this, &CourseNotStartedItem::slot_Connected,
            &CourseNotStartedItem::slot_disConnected, &CourseNotStartedItem::slot_receiveMsg);
        PreviewChannel::writePreviewEvent(424, m_courseInfo, PreviewChannel::UpcomingCard);
        return;
    }
    SignalQueueMgr::instance()->signalOldPreviewClicked(
        m_courseInfo.id, m_courseInfo.materials.mid, PreviewChannel::UpcomingCard);
    PreviewChannel::writePreviewEvent(422, m_courseInfo, PreviewChannel::UpcomingCard);
}

void CourseNotStartedItem::slot_Connected()
{
    // sender() is set only while a signal is being delivered; called directly, this slot would
    // pass on a null socket.
    PreviewChannel::writePayload(qobject_cast<QTcpSocket *>(sender()), m_courseInfo.preview_url);
}

void CourseNotStartedItem::slot_receiveMsg()
{
    // Event 425 is written only when the reply read from the socket reports that the preview was
    // closed.
    if (PreviewChannel::readClosedReply(qobject_cast<QTcpSocket *>(sender())))
        PreviewChannel::writePreviewEvent(425, m_courseInfo, PreviewChannel::UpcomingCard);
}

void CourseNotStartedItem::slot_disConnected()
{
    // Both sockets are passed because the one that ended may no longer be the one in
    // m_previewSocket.
    PreviewChannel::releaseConnection(qobject_cast<QTcpSocket *>(sender()), m_previewSocket);
}

void CourseNotStartedItem::onSuccess_download_CouserCover(QString url, QString filePath)
{
    qInfo("schedule page: url: %s, filePath: %s", qUtf8Printable(url), qUtf8Printable(filePath));
    // Only the downloaded file is used for the picture; the address serves the log.
    LessonCardFormat::showCover(ui->label_class_pic, filePath, QLatin1String(kCoverReset));
}

void CourseNotStartedItem::onFailure_download_CouserCover(int errorCode)
{
    // A failed download is only logged, so the label keeps the picture it had.
    qCritical() << "schedule page: onFailure_download_CouserCover errorCode:" << errorCode;
}
