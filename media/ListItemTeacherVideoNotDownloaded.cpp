#include "media/ListItemTeacherVideoNotDownloaded.h"

#include "core/EventRecord.h"
#include "core/LogMask.h"
#include "net/MultiFilesDownloadUtil.h"
#include "widgets/NetworkImageReplyHolder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

ListItemTeacherVideoNotDownloaded::ListItemTeacherVideoNotDownloaded(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ListItemTeacherVideoNotDownloaded"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedSize(300, 50);
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(10, 10, 10, 0);
    m_widgetRoot = new QWidget(this);
    m_widgetRoot->setObjectName(QStringLiteral("widgetRoot"));
    m_widgetRoot->setAttribute(Qt::WA_StyledBackground);
    layout->addWidget(m_widgetRoot);
    m_widgetContent = new QWidget(m_widgetRoot);
    m_widgetContent->setObjectName(QStringLiteral("widgetContent"));
    m_widgetContent->setAttribute(Qt::WA_StyledBackground);
    m_widgetContent->setGeometry(0, 0, 280, 40);
    m_labelName = new QLabel(m_widgetContent);
    m_labelName->setObjectName(QStringLiteral("labelName"));
    m_labelName->setGeometry(10, 12, 231, 16);
    m_labelName->setWordWrap(true);
    m_btnDownload = new QPushButton(m_widgetContent);
    m_btnDownload->setObjectName(QStringLiteral("btnDownload"));
    m_btnDownload->setGeometry(242, 3, 30, 30);
    m_btnDownload->setCursor(Qt::PointingHandCursor);
    // The fill lies above the content and grows from the left.
    m_widgetProgress = new QWidget(m_widgetRoot);
    m_widgetProgress->setObjectName(QStringLiteral("widgetProgress"));
    m_widgetProgress->setAttribute(Qt::WA_StyledBackground);
    m_widgetProgress->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_widgetProgress->setGeometry(0, 0, 0, 40);
    m_widgetProgress->raise();
    connect(m_btnDownload, &QPushButton::clicked, this, &ListItemTeacherVideoNotDownloaded::on_btnDownload_clicked);
}

ListItemTeacherVideoNotDownloaded::~ListItemTeacherVideoNotDownloaded() = default;

MultiFilesDownloadUtil *ListItemTeacherVideoNotDownloaded::downloader() const
{
    return m_downloader.data();
}

void ListItemTeacherVideoNotDownloaded::bindData(
    const QString &folderName, QListWidgetItem *item, const VideoMaterial &video)
{
    qInfo("bindData audioUrl_:%s", qUtf8Printable(maskSecrets(video.video)));
    m_item = item;
    m_id = video.id;
    m_video = video.video;
    m_videoSm = video.video_sm;
    m_pic = video.pic;
    m_name = video.name;
    m_voice = video.voice;
    m_folderName = folderName;
    m_labelName->setText(video.name);
    if (!video.pic.isEmpty())
        NetworkImageReplyHolder::downloadImage(
            this, video.pic, m_widgetRoot, QStringLiteral("QWidget#widgetRoot"), true, true, QString(), QString());
}

VideoMaterial ListItemTeacherVideoNotDownloaded::material() const
{
    return {m_id, m_video, m_videoSm, m_pic, m_name, m_voice};
}

void ListItemTeacherVideoNotDownloaded::writeEvent(int state) const
{
    EventRecord(214, QStringLiteral("resource_download"))
        .number(QStringLiteral("type"), 3)
        .number(QStringLiteral("state"), state)
        .text(QStringLiteral("file_url"), m_video)
        .write();
}

void ListItemTeacherVideoNotDownloaded::on_btnDownload_clicked()
{
    writeEvent(1);
    m_btnDownload->hide();
    // A new click after a failure starts a new downloader; the old one stops with it.
    if (m_downloader) {
        m_downloader->disconnect(this);
        m_downloader->deleteLater();
    }
    m_downloader = new MultiFilesDownloadUtil(this);
    connect(m_downloader.data(), &MultiFilesDownloadUtil::signal_downloadProgress, this,
        &ListItemTeacherVideoNotDownloaded::slot_downloadProgress);
    connect(m_downloader.data(), &MultiFilesDownloadUtil::signal_onFailure, this,
        &ListItemTeacherVideoNotDownloaded::slot_onFailure);
    connect(m_downloader.data(), &MultiFilesDownloadUtil::signal_onSuccess, this,
        &ListItemTeacherVideoNotDownloaded::slot_onSuccess);
    // Every material file lives in the resource download folder itself, where the panel looks.
    QList<QPair<QString, QString>> files;
    if (!m_voice.isEmpty())
        files.append({m_voice, QString()});
    if (!m_video.isEmpty())
        files.append({m_video, QString()});
    m_downloader->download(files);
}

void ListItemTeacherVideoNotDownloaded::slot_downloadProgress(double percent)
{
    QRect geometry = m_widgetProgress->geometry();
    const double share = qBound(0.0, percent, 100.0) / 100.0;
    geometry.setRight(geometry.left() + int(share * m_widgetContent->width()) - 1);
    m_widgetProgress->setGeometry(geometry);
}

void ListItemTeacherVideoNotDownloaded::slot_onFailure(int errorCode)
{
    qInfo("ListItemTeacherVideoNotDownloaded slot_onFailure, error:%d", errorCode);
    writeEvent(3);
    m_btnDownload->show();
}

void ListItemTeacherVideoNotDownloaded::slot_onSuccess()
{
    qInfo("slot_onSuccess download");
    writeEvent(2);
    // The panel replaces this tile; nothing of it is touched after the signal.
    emit signal_onDownloadOk(m_item, material());
}
