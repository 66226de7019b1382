/*
 * Gives the cards of past lessons their common layout, cover download and button handling; a
 * derived card adds its buttons, connects them and fills in the lesson. A preview click takes one
 * of two ways, chosen by m_hasH5Preview: a socket whose signals come back to slot_Connected,
 * slot_receiveMsg and slot_disConnected, or a signal on the hub for the old preview. Both ways,
 * and the micro class signal, read m_courseInfo at the time of the click, so it has to be filled
 * by then.
 */
#include "home/CourseRecordCardBase.h"

#include "core/SignalQueueMgr.h"
#include "home/LessonCardFormat.h"
#include "home/PreviewChannel.h"
#include "home/ReplySlots.h"
#include "net/Downloads.h"
#include "net/NetWorkDownloadReplyHolder.h"

#include "ui_CourseRecordCardBase.h"

#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTcpSocket>

namespace {

const char kCoverReset[] = "QLabel\n{\n  border-image:url();\n}";

} // namespace

CourseRecordCardBase::CourseRecordCardBase(
    QWidget *parent, const QString &objectName, int source, int upperY, int buttonsY)
    : QWidget(parent)
    , ui(std::make_unique<Ui::CourseRecordCardBase>())
    , m_source(source)
{
    setObjectName(objectName);
    ui->setupUi(this);
    // The two parts exist only after setupUi, and their heights on the card are what differs
    // between derived cards.
    ui->widgetUpper->move(24, upperY);
    ui->widgetButtons->move(24, buttonsY);
    // Expanding spacers in columns 0, 2 and 4 of both rows share the spare width, so buttons
    // placed in columns 1 and 3 stand evenly spaced.
    for (int r = 0; r < 2; ++r) {
        for (int c : {0, 2, 4})
            ui->layoutButtons->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), r, c);
    }
}

// Defined here, where ui_CourseRecordCardBase.h is included, because the unique_ptr needs the
// complete form class to delete it; the header only declares that class.
CourseRecordCardBase::~CourseRecordCardBase() = default;

QPushButton *CourseRecordCardBase::addButton(const char *name, int row, int column, const QString &text)
{
    auto *button = new QPushButton(text, ui->widgetButtons);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(106, 30);
    ui->layoutButtons->addWidget(button, row, column);
    return button;
}

QLabel *CourseRecordCardBase::addBadge(const char *name, int x)
{
    auto *badge = new QLabel(this);
    badge->setObjectName(QLatin1String(name));
    // On the card's upper part, so the ribbon lies on the card's corner, not over its edge.
    badge->setGeometry(x, ui->widgetUpper->y(), 80, 80);
    badge->raise();
    return badge;
}

void CourseRecordCardBase::connectCardButtons()
{
    m_btnMicroClass->setEnabled(true);
    connect(m_btnPreview, &QPushButton::clicked, this, &CourseRecordCardBase::on_btnPreview_clicked);
    connect(m_btnMicroClass, &QPushButton::clicked, this, &CourseRecordCardBase::on_btnMicroClass_clicked);
}

void CourseRecordCardBase::fillNames(const BookedCourseDetail &courseInfo)
{
    ui->label_complete_class_level->setText(courseInfo.materials.cname);
    ui->label_complete_class_level->adjustSize();
    // The label shows the shortened name and the tooltip keeps the full one. adjustSize comes
    // after setText because it measures the text then set.
    ui->label_complete_class_unit->setText(LessonCardFormat::elidedUnitName(courseInfo.materials.mname));
    ui->label_complete_class_unit->setToolTip(courseInfo.materials.mname);
    ui->label_complete_class_unit->adjustSize();
}

void CourseRecordCardBase::fillTime(const QDateTime &start)
{
    ui->label_complete_class_time->setText(LessonCardFormat::dateTimeText(start));
}

void CourseRecordCardBase::setTimeText(const QString &text)
{
    ui->label_complete_class_time->setText(text);
}

void CourseRecordCardBase::loadCover(const QString &url)
{
    if (url.isEmpty()) {
        qCritical("schedule page: course.materials.cover is null.");
        return;
    }
    // The former download is aborted before its pointer is overwritten, since the card keeps no
    // other pointer to it. The QPointer is null if that holder is already gone.
    if (m_coverHolder)
        m_coverHolder->abort(true);
    m_coverHolder = downloadImage(this, url);
    connectReply(m_coverHolder, this, &CourseRecordCardBase::onStart_download_ClassCover,
        &CourseRecordCardBase::onFinish_download_ClassCover, &CourseRecordCardBase::onSuccess_download_ClassCover,
        &CourseRecordCardBase::onFailure_download_ClassCover);
}

void CourseRecordCardBase::on_btnPreview_clicked()
{
    if (m_hasH5Preview) {
        // Returns without waiting for the connection: the preview address is sent later, from
        // slot_Connected. A second click replaces m_previewSocket, which is why the socket slots
        // work on sender() instead.
        m_previewSocket = PreviewChannel::startViewing(this, &CourseRecordCardBase::slot_Connected,
            &CourseRecordCardBase::slot_disConnected, &CourseRecordCardBase::slot_receiveMsg);
        beforePreviewEvent();
        PreviewChannel::writePreviewEvent(424, m_courseInfo, m_source);
        return;
    }
    // The hub carries the lesson, its material id and the card's source; this way uses no socket
    // and writes event 422 instead of 424.
    SignalQueueMgr::instance()->signalOldPreviewClicked(m_courseInfo.id, m_courseInfo.materials.mid, m_source);
    beforePreviewEvent();
    PreviewChannel::writePreviewEvent(422, m_courseInfo, m_source);
}

void CourseRecordCardBase::on_btnMicroClass_clicked()
{
    emit signal_clickedMicroClass(m_hasMicroLesson, m_courseInfo);
}

void CourseRecordCardBase::slot_Connected()
{
    // sender() is the socket that has just connected, so this slot works only when called through
    // a signal; called directly, sender() would be null.
    PreviewChannel::writePayload(qobject_cast<QTcpSocket *>(sender()), m_courseInfo.preview_url);
}

void CourseRecordCardBase::slot_receiveMsg()
{
    // Event 425 is written only for data that readClosedReply accepts; other data brings no event.
    if (PreviewChannel::readClosedReply(qobject_cast<QTcpSocket *>(sender())))
        PreviewChannel::writePreviewEvent(425, m_courseInfo, m_source);
}

void CourseRecordCardBase::slot_disConnected()
{
    // Both the socket that disconnected and the current one are passed, because after a second
    // click they can be different sockets.
    PreviewChannel::releaseConnection(qobject_cast<QTcpSocket *>(sender()), m_previewSocket);
}

void CourseRecordCardBase::onSuccess_download_ClassCover(QString url, QString filePath)
{
    qInfo("schedule page: url: %s, filePath: %s", qUtf8Printable(url), qUtf8Printable(filePath));
    LessonCardFormat::showCover(ui->label_complete_class_pic, filePath, QLatin1String(kCoverReset));
}

void CourseRecordCardBase::onFailure_download_ClassCover(int errorCode)
{
    qCritical() << "schedule page: onFailure_download_ClassCover errorCode:" << errorCode;
}
