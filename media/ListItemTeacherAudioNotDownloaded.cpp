#include "media/ListItemTeacherAudioNotDownloaded.h"

#include "core/EventRecord.h"
#include "core/LogMask.h"
#include "net/Downloads.h"
#include "net/NetWorkDownloadReplyHolder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

ListItemTeacherAudioNotDownloaded::ListItemTeacherAudioNotDownloaded(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ListItemTeacherAudioNotDownloaded"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedSize(300, 80);
    m_widgetRoot = new QWidget(this);
    m_widgetRoot->setObjectName(QStringLiteral("widgetRoot"));
    m_widgetRoot->setAttribute(Qt::WA_StyledBackground);
    m_widgetRoot->setGeometry(10, 10, 280, 60);
    m_widgetProgress = new QWidget(m_widgetRoot);
    m_widgetProgress->setObjectName(QStringLiteral("widgetProgress"));
    m_widgetProgress->setAttribute(Qt::WA_StyledBackground);
    m_widgetProgress->setGeometry(0, 0, 0, 60);
    m_widgetContent = new QWidget(m_widgetRoot);
    m_widgetContent->setObjectName(QStringLiteral("widgetContent"));
    m_widgetContent->setGeometry(0, 0, 280, 60);
    auto *layout = new QHBoxLayout(m_widgetContent);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    m_labelAudioResource = new QLabel(m_widgetContent);
    m_labelAudioResource->setObjectName(QStringLiteral("labelAudioResource"));
    m_labelAudioResource->setFixedSize(24, 24);
    m_labelAudioName = new QLabel(m_widgetContent);
    m_labelAudioName->setObjectName(QStringLiteral("labelAudioName"));
    m_btnDownload = new QPushButton(m_widgetContent);
    m_btnDownload->setObjectName(QStringLiteral("btnDownload"));
    m_btnDownload->setFixedSize(30, 30);
    m_btnDownload->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_labelAudioResource);
    layout->addWidget(m_labelAudioName);
    layout->addStretch(1);
    layout->addWidget(m_btnDownload);
    connect(m_btnDownload, &QPushButton::clicked, this, &ListItemTeacherAudioNotDownloaded::on_btnDownload_clicked);
}

ListItemTeacherAudioNotDownloaded::~ListItemTeacherAudioNotDownloaded() = default;

void ListItemTeacherAudioNotDownloaded::bindData(
    const QString &folderName, QListWidgetItem *item, const VoiceMaterial &voice, int durationMs)
{
    qInfo("bindData audioUrl_:%s", qUtf8Printable(maskSecrets(voice.voice)));
    m_folderName = folderName;
    m_item = item;
    m_id = voice.id;
    m_voice = voice.voice;
    m_sort = voice.sort;
    m_voiceMd5 = voice.voice_md5;
    m_name = voice.name;
    m_duration = durationMs;
    m_labelAudioName->setText(voice.name);
}

VoiceMaterial ListItemTeacherAudioNotDownloaded::material() const
{
    return {m_id, m_voice, m_sort, m_voiceMd5, m_name};
}

void ListItemTeacherAudioNotDownloaded::writeEvent(int state) const
{
    EventRecord(214, QStringLiteral("resource_download"))
        .number(QStringLiteral("type"), 2)
        .number(QStringLiteral("state"), state)
        .text(QStringLiteral("file_url"), m_voice)
        .write();
}

void ListItemTeacherAudioNotDownloaded::on_btnDownload_clicked()
{
    writeEvent(1);
    m_btnDownload->hide();
    if (m_holder) {
        m_holder->abort(true);
        m_holder = nullptr;
    }
    m_holder = downloadTeacherAudio(this, m_voice, m_folderName);
    // The checksum from the class answer decides whether the file is whole; a mismatch never gets the final name.
    if (!m_voiceMd5.isEmpty())
        m_holder->setExpectedMd5(m_voiceMd5);
    connect(m_holder.data(), &NetWorkDownloadReplyHolder::signal_downloadProgress, this,
        &ListItemTeacherAudioNotDownloaded::slot_downloadProgress);
    connect(m_holder.data(), &NetWorkDownloadReplyHolder::signal_onSuccess, this,
        &ListItemTeacherAudioNotDownloaded::slot_onSuccess);
    connect(m_holder.data(), &NetWorkDownloadReplyHolder::signal_onFailure, this,
        &ListItemTeacherAudioNotDownloaded::slot_onFailure);
    connect(m_holder.data(), &NetWorkDownloadReplyHolder::signal_onFinish, this,
        &ListItemTeacherAudioNotDownloaded::slot_onFinish);
}

void ListItemTeacherAudioNotDownloaded::slot_downloadProgress(
    double percent, qlonglong bytesReceived, qlonglong bytesTotal)
{
    Q_UNUSED(percent)
    if (bytesTotal <= 0) {
        qCritical("bytesTotal is 0");
        return;
    }
    const qint64 received = qBound<qint64>(0, bytesReceived, bytesTotal);
    QRect geometry = m_widgetProgress->geometry();
    const qint64 width = qint64(m_widgetContent->width()) * received / bytesTotal;
    geometry.setRight(geometry.left() + int(width) - 1);
    m_widgetProgress->setGeometry(geometry);
}

void ListItemTeacherAudioNotDownloaded::slot_onSuccess(QString url, QString filePath)
{
    Q_UNUSED(filePath)
    qInfo("ListItemTeacherAudioNotDownloaded url:%s ok", qUtf8Printable(maskSecrets(url)));
    writeEvent(2);
    // The file is named after the material's URL, also when it came over a plain-http retry.
    emit signal_onDownloadOk(m_item, material(), m_voice, m_duration);
}

void ListItemTeacherAudioNotDownloaded::slot_onFailure(int errorCode)
{
    qCritical("download failed. errorCode:%d", errorCode);
    writeEvent(3);
}

void ListItemTeacherAudioNotDownloaded::slot_onFinish()
{
    m_btnDownload->show();
}
