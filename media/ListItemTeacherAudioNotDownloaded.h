// A row of the teacher's audio panel whose file is not on disk: its name and a download button;
// the download fills the row from the left.
#pragma once

#include "net/MaterialRecords.h"

#include <QPointer>
#include <QWidget>

class NetWorkDownloadReplyHolder;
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

    QPushButton *downloadButton() const { return m_btnDownload; }
    QWidget *progressWidget() const { return m_widgetProgress; }
    QWidget *contentWidget() const { return m_widgetContent; }
    QLabel *nameLabel() const { return m_labelAudioName; }

signals:
    void signal_onDownloadOk(QListWidgetItem *item, VoiceMaterial voice, QString url, int duration);

public slots:
    void on_btnDownload_clicked();
    void slot_downloadProgress(double percent, qlonglong bytesReceived, qlonglong bytesTotal);
    void slot_onSuccess(QString url, QString filePath);
    void slot_onFailure(int errorCode);
    void slot_onFinish();

private:
    VoiceMaterial material() const;
    void writeEvent(int state) const;

    QWidget *m_widgetRoot = nullptr;
    QWidget *m_widgetProgress = nullptr;
    QWidget *m_widgetContent = nullptr;
    QLabel *m_labelAudioResource = nullptr;
    QLabel *m_labelAudioName = nullptr;
    QPushButton *m_btnDownload = nullptr;
    QListWidgetItem *m_item = nullptr;
    QPointer<NetWorkDownloadReplyHolder> m_holder;
    QString m_id;
    QString m_voice;
    QString m_sort;
    QString m_voiceMd5;
    QString m_name;
    QString m_folderName;
    int m_duration = 1;
};
