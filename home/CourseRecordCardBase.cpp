#include "home/CourseRecordCardBase.h"

#include "core/SignalQueueMgr.h"
#include "home/LessonCardFormat.h"
#include "home/PreviewChannel.h"
#include "net/Downloads.h"
#include "net/NetWorkDownloadReplyHolder.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTcpSocket>
#include <QVBoxLayout>

namespace {

const char kCoverReset[] = "QLabel\n{\n  border-image:url();\n}";

QLabel *namedLabel(QWidget *parent, const char *name, const char *style)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setStyleSheet(QLatin1String(style));
    return label;
}

} // namespace

CourseRecordCardBase::CourseRecordCardBase(
    QWidget *parent, const QString &objectName, int source, int upperY, int buttonsY)
    : QWidget(parent)
    , m_source(source)
{
    setObjectName(objectName);
    setWindowTitle(QStringLiteral("Form"));
    setMinimumSize(306, 242);

    auto *upper = new QWidget(this);
    upper->setObjectName(QStringLiteral("widget_3"));
    upper->setGeometry(24, upperY, 282, 191);
    upper->setFixedSize(282, 191);
    upper->setStyleSheet(QStringLiteral("border-radius:4px;"));
    auto *upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    auto *inner = new QWidget(upper);
    inner->setObjectName(QStringLiteral("widget_2"));
    upperLayout->addWidget(inner);

    m_labelPic = namedLabel(
        inner, "label_complete_class_pic", "QLabel\n{\n  border-image:url(:image/class/icon_material.png);\n}");
    m_labelPic->setFixedSize(90, 123);
    m_labelPic->setScaledContents(false);
    m_labelLevel = namedLabel(inner, "label_complete_class_level", "font-size:14px;color:#000000;font-weight:Bold;");
    m_labelLevel->setMaximumSize(144, 60);
    m_labelLevel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_labelLevel->setWordWrap(true);
    m_labelUnit = namedLabel(inner, "label_complete_class_unit", "font-size:14px;color:#6D6D6D;font-weight:DemiBold;");
    m_labelUnit->setFixedWidth(144);
    m_labelUnit->setMinimumHeight(0);
    m_labelUnit->setMaximumHeight(60);
    m_labelUnit->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_labelUnit->setWordWrap(true);
    m_labelTime = namedLabel(inner, "label_complete_class_time", "font-size:12px;color:#6D6D6D;font-weight:DemiBold;");
    m_labelTime->setFixedSize(144, 17);
    m_labelTime->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto *row = new QHBoxLayout(inner);
    row->setSpacing(6);
    row->setContentsMargins(0, 5, 0, 0);
    auto *coverColumn = new QVBoxLayout;
    coverColumn->setContentsMargins(0, 15, 0, 0);
    coverColumn->addWidget(m_labelPic);
    coverColumn->addStretch();
    auto *textColumn = new QVBoxLayout;
    textColumn->setSpacing(0);
    textColumn->setContentsMargins(0, 15, 0, 0);
    textColumn->addWidget(m_labelLevel);
    textColumn->addSpacing(8);
    textColumn->addWidget(m_labelUnit);
    textColumn->addSpacing(8);
    textColumn->addWidget(m_labelTime);
    textColumn->addStretch();
    row->addSpacing(8);
    row->addLayout(coverColumn);
    row->addSpacing(8);
    row->addLayout(textColumn);
    row->addSpacing(10);

    auto *buttonArea = new QWidget(this);
    buttonArea->setObjectName(QStringLiteral("widget"));
    buttonArea->setGeometry(24, buttonsY, 282, 86);
    buttonArea->setMinimumHeight(51);
    buttonArea->setMaximumWidth(282);
    buttonArea->setStyleSheet(QStringLiteral("#widget\n{\nborder-top:1px solid rgb(242,242,244);\n}"));
    m_grid = new QGridLayout(buttonArea);
    for (int r = 0; r < 2; ++r) {
        for (int c : {0, 2, 4})
            m_grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), r, c);
    }
}

QPushButton *CourseRecordCardBase::addButton(
    const char *name, int row, int column, const QString &style, const QString &text)
{
    auto *button = new QPushButton(text, m_grid->parentWidget());
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(106, 30);
    button->setStyleSheet(style);
    m_grid->addWidget(button, row, column);
    return button;
}

void CourseRecordCardBase::fillNames(const BookedCourseDetail &courseInfo)
{
    m_labelLevel->setText(courseInfo.materials.cname);
    m_labelLevel->adjustSize();
    m_labelUnit->setText(LessonCardFormat::elidedUnitName(courseInfo.materials.mname));
    m_labelUnit->setToolTip(courseInfo.materials.mname);
    m_labelUnit->adjustSize();
}

void CourseRecordCardBase::fillTime(const QDateTime &start)
{
    m_labelTime->setText(LessonCardFormat::dateTimeText(start));
}

void CourseRecordCardBase::setTimeText(const QString &text)
{
    m_labelTime->setText(text);
}

void CourseRecordCardBase::loadCover(const QString &url)
{
    if (url.isEmpty()) {
        qCritical("schedule page: course.materials.cover is null.");
        return;
    }
    if (m_coverHolder)
        m_coverHolder->abort(true);
    m_coverHolder = downloadImage(this, url);
    connect(m_coverHolder, &NetWorkDownloadReplyHolder::signal_onStart, this,
        &CourseRecordCardBase::onStart_download_ClassCover);
    connect(m_coverHolder, &NetWorkDownloadReplyHolder::signal_onFinish, this,
        &CourseRecordCardBase::onFinish_download_ClassCover);
    connect(m_coverHolder, &NetWorkDownloadReplyHolder::signal_onSuccess, this,
        &CourseRecordCardBase::onSuccess_download_ClassCover);
    connect(m_coverHolder, &NetWorkDownloadReplyHolder::signal_onFailure, this,
        &CourseRecordCardBase::onFailure_download_ClassCover);
}

void CourseRecordCardBase::on_btnPreview_clicked()
{
    if (m_hasH5Preview) {
        PreviewChannel::ensureProgramRunning();
        m_previewSocket = PreviewChannel::openConnection();
        connect(m_previewSocket, &QTcpSocket::connected, this, &CourseRecordCardBase::slot_Connected);
        connect(m_previewSocket, &QTcpSocket::disconnected, this, &CourseRecordCardBase::slot_disConnected);
        connect(m_previewSocket, &QTcpSocket::readyRead, this, &CourseRecordCardBase::slot_receiveMsg);
        PreviewChannel::connectToProgram(m_previewSocket);
        beforePreviewEvent();
        PreviewChannel::writePreviewEvent(424, m_courseInfo, m_source);
        return;
    }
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
    PreviewChannel::writePayload(qobject_cast<QTcpSocket *>(sender()), m_courseInfo.preview_url);
}

void CourseRecordCardBase::slot_receiveMsg()
{
    if (PreviewChannel::readClosedReply(qobject_cast<QTcpSocket *>(sender())))
        PreviewChannel::writePreviewEvent(425, m_courseInfo, m_source);
}

void CourseRecordCardBase::slot_disConnected()
{
    PreviewChannel::releaseConnection(qobject_cast<QTcpSocket *>(sender()), m_previewSocket);
}

void CourseRecordCardBase::onSuccess_download_ClassCover(QString url, QString filePath)
{
    qInfo("schedule page: url: %s, filePath: %s", qUtf8Printable(url), qUtf8Printable(filePath));
    LessonCardFormat::showCover(m_labelPic, filePath, QLatin1String(kCoverReset));
}

void CourseRecordCardBase::onFailure_download_ClassCover(int errorCode)
{
    qCritical() << "schedule page: onFailure_download_ClassCover errorCode:" << errorCode;
}
