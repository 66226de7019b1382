/*
 * Offers the download of a teacher's audio file and shows its progress inside the row. bindData
 * stores what a later click needs: folder, list item, material and duration. A click hides the
 * button and starts a download whose holder reports back to the four slots. Progress widens a fill
 * bar, success passes the stored material on through signal_onDownloadOk, and the finish brings
 * the button back.
 */
#include "media/ListItemTeacherAudioNotDownloaded.h"

#include "core/LogMask.h"
#include "media/MaterialDownloadRow.h"
#include "net/Downloads.h"
#include "net/NetWorkDownloadReplyHolder.h"

#include "ui_ListItemTeacherAudioNotDownloaded.h"

#include <QLabel>
#include <QPushButton>

ListItemTeacherAudioNotDownloaded::ListItemTeacherAudioNotDownloaded(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::ListItemTeacherAudioNotDownloaded>())
{
    ui->setupUi(this);
    // Plain widgets paint their sheet's background only when asked to.
    for (QWidget *styled : {static_cast<QWidget *>(this), ui->widgetRoot, ui->widgetProgress})
        styled->setAttribute(Qt::WA_StyledBackground);
}

// The Ui type is complete only in this source, and the unique_ptr needs it for the deletion.
ListItemTeacherAudioNotDownloaded::~ListItemTeacherAudioNotDownloaded() = default;

QPushButton *ListItemTeacherAudioNotDownloaded::downloadButton() const
{
    return ui->btnDownload;
}

QWidget *ListItemTeacherAudioNotDownloaded::progressWidget() const
{
    return ui->widgetProgress;
}

QWidget *ListItemTeacherAudioNotDownloaded::contentWidget() const
{
    return ui->widgetContent;
}

QLabel *ListItemTeacherAudioNotDownloaded::nameLabel() const
{
    return ui->labelAudioName;
}

void ListItemTeacherAudioNotDownloaded::bindData(
    const QString &folderName, QListWidgetItem *item, const VoiceMaterial &voice, int durationMs)
{
    qInfo("bindData audioUrl_:%s", qUtf8Printable(maskSecrets(voice.voice)));
    m_folderName = folderName;
    m_item = item;
    m_voice = voice;
    // Not used by the download itself; it is carried along so that the success signal can hand it
    // on.
    m_duration = durationMs;
    ui->labelAudioName->setText(voice.name);
}

void ListItemTeacherAudioNotDownloaded::writeEvent(int state) const
{
    MaterialDownloadRow::writeEvent(2, state, m_voice.voice);
}

void ListItemTeacherAudioNotDownloaded::on_btnDownload_clicked()
{
    // State 1 records the click, 2 a success and 3 a failure, each with the material's URL.
    writeEvent(1);
    ui->btnDownload->hide();
    // m_holder follows one download at a time, so one left from an earlier click is aborted before
    // its pointer is replaced.
    if (m_holder) {
        m_holder->abort(true);
        m_holder = nullptr;
    }
    m_holder = downloadTeacherAudio(this, m_voice.voice, m_folderName);
    // The checksum from the class answer decides whether the file is whole; a mismatch never gets the final name.
    if (!m_voice.voice_md5.isEmpty())
        m_holder->setExpectedMd5(m_voice.voice_md5);
    // Each click gets a new holder, so the signals have to be connected anew each time.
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
        // An unknown or zero total gives no ratio and would divide by zero, so the bar keeps its
        // width.
        qCritical("bytesTotal is 0");
        return;
    }
    // Keeps the bar within the row: 260 bytes reported of 200 count as 200 and fill it exactly.
    const qint64 received = qBound<qint64>(0, bytesReceived, bytesTotal);
    // Multiplying before dividing keeps the fraction: width 300 with 50 of 200 bytes gives 15000 /
    // 200 = 75. The product needs 64 bits, as 400 pixels times 10,000,000 bytes is already more
    // than a 32-bit int holds.
    MaterialDownloadRow::setFillWidth(
        ui->widgetProgress, int(qint64(ui->widgetContent->width()) * received / bytesTotal));
}

void ListItemTeacherAudioNotDownloaded::slot_onSuccess(QString url, QString filePath)
{
    Q_UNUSED(filePath)
    qInfo("ListItemTeacherAudioNotDownloaded url:%s ok", qUtf8Printable(maskSecrets(url)));
    // Written before the emit, so the success is recorded whatever the receiver does with this
    // row.
    writeEvent(2);
    // The file is named after the material's URL, also when it came over a plain-http retry.
    emit signal_onDownloadOk(m_item, m_voice, m_voice.voice, m_duration);
}

void ListItemTeacherAudioNotDownloaded::slot_onFailure(int errorCode)
{
    qCritical("download failed. errorCode:%d", errorCode);
    writeEvent(3);
}

void ListItemTeacherAudioNotDownloaded::slot_onFinish()
{
    // Neither the success nor the failure slot touches the button, so it stays hidden until this
    // signal.
    ui->btnDownload->show();
}
