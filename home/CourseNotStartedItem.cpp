#include "home/CourseNotStartedItem.h"

#include "core/SignalQueueMgr.h"
#include "home/LessonCardFormat.h"
#include "home/PreviewChannel.h"
#include "net/Downloads.h"
#include "net/NetWorkDownloadReplyHolder.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTcpSocket>
#include <QVBoxLayout>

namespace {

const char kCoverPlaceholder[] = "QLabel\n{\n  border-image:url(:image/class/icon_material.png);\n}";
const char kCoverReset[] = "QLabel\n{\n  border-image:url(\"\");\n}";
const char kTrialBadge[] = "border-image: url(:/image/class/ExperienceLesson.png);background-color:Transparent;";
const char kTestBadge[] = "border-image: url(:/image/class/DebuggingLession.png);background-color:Transparent;";

QLabel *namedLabel(QWidget *parent, const char *name, const char *style)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setStyleSheet(QLatin1String(style));
    return label;
}

QWidget *band(QWidget *parent, const char *name, int height)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setFixedSize(389, height);
    return widget;
}

} // namespace

CourseNotStartedItem::CourseNotStartedItem(QWidget *parent)
    : QWidget(parent)
{
    setupForm();
    m_labelClassLevel->adjustSize();
    m_labelClassUnit->adjustSize();
    connect(m_btnJoinClass, &QPushButton::clicked, this, &CourseNotStartedItem::on_btnJoinClass_clicked);
    connect(m_btnPreview, &QPushButton::clicked, this, &CourseNotStartedItem::on_btnPreview_clicked);
}

void CourseNotStartedItem::setupForm()
{
    setObjectName(QStringLiteral("CourseNotStartedItem"));
    setWindowTitle(QStringLiteral("Form"));
    setMinimumSize(415, 298);
    setStyleSheet(QStringLiteral("QWidget#CourseNotStartedItem\n{\nbackground-color:#FFFFFF;\n}"));

    auto *card = new QWidget(this);
    card->setObjectName(QStringLiteral("widget_4"));
    card->setGeometry(23, 3, 389, 274);
    card->setFixedSize(389, 274);
    card->setStyleSheet(QStringLiteral("border-radius:4px;"));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(0);

    QWidget *top = band(card, "widget", 44);
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 10, 0);
    const char *timeStyle = "font-size:16px;color:#000000;font-weight:500;";
    m_labelDate = namedLabel(top, "label_date", timeStyle);
    m_labelDate->setFixedSize(98, 22);
    m_labelHms = namedLabel(top, "label_hms", timeStyle);
    m_labelHms->setFixedSize(100, 22);
    topRow->addSpacing(24);
    topRow->addWidget(m_labelDate);
    topRow->addSpacing(20);
    topRow->addWidget(m_labelHms);
    topRow->addStretch();

    QWidget *middle = band(card, "widget_2", 174);
    middle->setStyleSheet(QStringLiteral(
        "QWidget#widget_2\n{\nborder-top:1px solid rgb(242,242,244);\nborder-bottom:1px solid rgb(242,242,244);\n}"));
    auto *middleColumn = new QVBoxLayout(middle);
    middleColumn->setContentsMargins(0, 0, 0, 0);
    middleColumn->addSpacing(4);
    auto *middleRow = new QHBoxLayout;
    middleColumn->addLayout(middleRow);
    m_labelClassPic = namedLabel(middle, "label_class_pic", kCoverPlaceholder);
    m_labelClassPic->setFixedSize(90, 123);
    m_labelClassPic->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_labelClassPic->setScaledContents(false);
    m_labelClassLevel = namedLabel(middle, "label_class_level", "font-size:14px;color:#000000;font-weight:Bold;");
    m_labelClassLevel->setMaximumSize(215, 60);
    m_labelClassLevel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_labelClassLevel->setWordWrap(true);
    const char *greyStyle = "font-size:14px;color:#6D6D6D;font-weight:DemiBold;";
    m_labelClassUnit = namedLabel(middle, "label_class_unit", greyStyle);
    m_labelClassUnit->setMaximumSize(227, 60);
    m_labelClassUnit->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_labelClassUnit->setWordWrap(true);
    m_labelTeacherName = namedLabel(middle, "label_teacher_name", greyStyle);
    m_labelTeacherName->setFixedSize(215, 20);
    m_labelTeacherName->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 20, 0, 0);
    texts->addWidget(m_labelClassLevel);
    texts->addSpacing(8);
    texts->addWidget(m_labelClassUnit);
    texts->addSpacing(8);
    texts->addWidget(m_labelTeacherName);
    texts->addStretch();
    middleRow->addSpacing(24);
    middleRow->addWidget(m_labelClassPic, 0, Qt::AlignTop);
    middleRow->addSpacing(24);
    middleRow->addLayout(texts);
    middleRow->addSpacing(15);

    QWidget *buttons = band(card, "widget_3", 54);
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 2);
    m_btnPreview = new QPushButton(tr("预习"), buttons);
    m_btnPreview->setObjectName(QStringLiteral("btnPreview"));
    m_btnPreview->setFixedSize(106, 30);
    m_btnPreview->setStyleSheet(
        QStringLiteral("border-radius:15px;font-size:16px;color:#F4D32C;background-color:rgba(241,231,217,0.3);"));
    m_btnJoinClass = new QPushButton(buttons);
    m_btnJoinClass->setObjectName(QStringLiteral("btnJoinClass"));
    m_btnJoinClass->setFixedSize(106, 30);
    m_btnJoinClass->setStyleSheet(
        QStringLiteral("border-radius:15px;font-size:16px;background-image:url(:/image/class/icon_enter_class.png);"));
    buttonRow->addStretch();
    buttonRow->addWidget(m_btnPreview);
    buttonRow->addSpacing(27);
    buttonRow->addWidget(m_btnJoinClass);
    buttonRow->addSpacing(24);

    cardLayout->addWidget(top);
    cardLayout->addWidget(middle);
    cardLayout->addWidget(buttons);

    m_labCurseLabel = namedLabel(
        this, "labCurseLabel", "border-image: url(:/image/class/DebuggingLession.png);\nbackground-color:Transparent;");
    m_labCurseLabel->setGeometry(317, -2, 100, 100);
    m_labCurseLabel->raise();
}

void CourseNotStartedItem::setCourseInfo(const BookedCourseDetail &courseInfo)
{
    m_courseInfo = courseInfo;
    m_labelClassLevel->setText(courseInfo.materials.cname);
    m_labelClassUnit->setText(courseInfo.materials.mname);
    m_labelTeacherName->setText(courseInfo.teacher.nickname);
    fillTimeLabels(LessonCardFormat::startOf(courseInfo.begin_time));
    m_btnJoinClass->setVisible(courseInfo.can_enter_class);
    m_hasH5Preview = !courseInfo.preview_url.isEmpty();

    if (courseInfo.free_try == QLatin1String("2")) {
        m_labCurseLabel->setStyleSheet(QLatin1String(kTrialBadge));
    } else if (courseInfo.free_try == QLatin1String("0")) {
        m_labCurseLabel->hide();
    } else if (courseInfo.free_try == QLatin1String("100")) {
        m_labCurseLabel->setStyleSheet(QLatin1String(kTestBadge));
    }

    if (courseInfo.materials.cover.isEmpty()) {
        qWarning("schedule page: course.materials.cover is null.");
        return;
    }
    if (m_coverHolder)
        m_coverHolder->abort(true);
    m_coverHolder = downloadImage(this, courseInfo.materials.cover);
    connect(m_coverHolder, &NetWorkDownloadReplyHolder::signal_onStart, this,
        &CourseNotStartedItem::onStart_download_CouserCover);
    connect(m_coverHolder, &NetWorkDownloadReplyHolder::signal_onFinish, this,
        &CourseNotStartedItem::onFinish_download_CouserCover);
    connect(m_coverHolder, &NetWorkDownloadReplyHolder::signal_onSuccess, this,
        &CourseNotStartedItem::onSuccess_download_CouserCover);
    connect(m_coverHolder, &NetWorkDownloadReplyHolder::signal_onFailure, this,
        &CourseNotStartedItem::onFailure_download_CouserCover);
}

void CourseNotStartedItem::fillTimeLabels(const QDateTime &start)
{
    m_labelDate->setText(LessonCardFormat::dateLabelText(start, QDate::currentDate()));
    m_labelDate->adjustSize();
    m_labelHms->setText(LessonCardFormat::timeRangeText(start));
}

void CourseNotStartedItem::on_btnJoinClass_clicked()
{
    emit signal_clickedJoinClass(m_courseInfo);
}

void CourseNotStartedItem::on_btnPreview_clicked()
{
    qDebug("Enter preview process; classid: %s, mid: %s", qUtf8Printable(m_courseInfo.id),
        qUtf8Printable(m_courseInfo.materials.mid));
    if (m_hasH5Preview) {
        PreviewChannel::ensureProgramRunning();
        m_previewSocket = PreviewChannel::openConnection();
        connect(m_previewSocket, &QTcpSocket::connected, this, &CourseNotStartedItem::slot_Connected);
        connect(m_previewSocket, &QTcpSocket::disconnected, this, &CourseNotStartedItem::slot_disConnected);
        connect(m_previewSocket, &QTcpSocket::readyRead, this, &CourseNotStartedItem::slot_receiveMsg);
        PreviewChannel::connectToProgram(m_previewSocket);
        PreviewChannel::writePreviewEvent(424, m_courseInfo, PreviewChannel::UpcomingCard);
        return;
    }
    SignalQueueMgr::instance()->signalOldPreviewClicked(
        m_courseInfo.id, m_courseInfo.materials.mid, PreviewChannel::UpcomingCard);
    PreviewChannel::writePreviewEvent(422, m_courseInfo, PreviewChannel::UpcomingCard);
}

void CourseNotStartedItem::slot_Connected()
{
    PreviewChannel::writePayload(qobject_cast<QTcpSocket *>(sender()), m_courseInfo.preview_url);
}

void CourseNotStartedItem::slot_receiveMsg()
{
    if (PreviewChannel::readClosedReply(qobject_cast<QTcpSocket *>(sender())))
        PreviewChannel::writePreviewEvent(425, m_courseInfo, PreviewChannel::UpcomingCard);
}

void CourseNotStartedItem::slot_disConnected()
{
    PreviewChannel::releaseConnection(qobject_cast<QTcpSocket *>(sender()), m_previewSocket);
}

void CourseNotStartedItem::onSuccess_download_CouserCover(QString url, QString filePath)
{
    qInfo("schedule page: url: %s, filePath: %s", qUtf8Printable(url), qUtf8Printable(filePath));
    LessonCardFormat::showCover(m_labelClassPic, filePath, QLatin1String(kCoverReset));
}

void CourseNotStartedItem::onFailure_download_CouserCover(int errorCode)
{
    qCritical() << "schedule page: onFailure_download_CouserCover errorCode:" << errorCode;
}
