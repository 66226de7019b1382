// A row of the teacher's audio panel whose file is not on disk: its name and a download button;
// the download fills the row from the left.
#pragma once

#include "net/MaterialRecords.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class NetWorkDownloadReplyHolder;
namespace Ui {
class ListItemTeacherAudioNotDownloaded;
}
class QLabel;
class QListWidgetItem;
class QPushButton;

class ListItemTeacherAudioNotDownloaded : public QWidget
{
    Q_OBJECT
public:
    explicit ListItemTeacherAudioNotDownloaded(QWidget *parent = nullptr);
    ~ListItemTeacherAudioNotDownloaded() override;

    void bindData(const QString &folderName, QListWidgetItem *item, const VoiceMaterial &voice, int durationMs);

    QPushButton *downloadButton() const;
    QWidget *progressWidget() const;
    QWidget *contentWidget() const;
    QLabel *nameLabel() const;

signals:
    void signal_onDownloadOk(QListWidgetItem *item, VoiceMaterial voice, QString url, int duration);

public slots:
    void on_btnDownload_clicked();
    void slot_downloadProgress(double percent, qlonglong bytesReceived, qlonglong bytesTotal);
    void slot_onSuccess(QString url, QString filePath);
    void slot_onFailure(int errorCode);
    void slot_onFinish();

private:
    void writeEvent(int state) const;

    std::unique_ptr<Ui::ListItemTeacherAudioNotDownloaded> ui;
    QListWidgetItem *m_item = nullptr;
    QPointer<NetWorkDownloadReplyHolder> m_holder;
    VoiceMaterial m_voice;
    QString m_folderName;
    int m_duration = 1;
};
