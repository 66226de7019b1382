// A download tile of the teacher's video panel: the material's picture and name with a download
// button; a click fetches the video's separate sound, then the video, with a progress fill.
#pragma once

#include "net/MaterialRecords.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class MultiFilesDownloadUtil;
namespace Ui {
class ListItemTeacherVideoNotDownloaded;
}
class QLabel;
class QListWidgetItem;
class QPushButton;

class ListItemTeacherVideoNotDownloaded : public QWidget
{
    Q_OBJECT
public:
    explicit ListItemTeacherVideoNotDownloaded(QWidget *parent = nullptr);
    ~ListItemTeacherVideoNotDownloaded() override;

    void bindData(const QString &folderName, QListWidgetItem *item, const VideoMaterial &video);

    QPushButton *downloadButton() const;
    QWidget *progressWidget() const;
    QWidget *contentWidget() const;
    MultiFilesDownloadUtil *downloader() const;

signals:
    void signal_onDownloadOk(QListWidgetItem *item, VideoMaterial video);

public slots:
    void on_btnDownload_clicked();
    void slot_onSuccess();
    void slot_onFailure(int errorCode);
    void slot_downloadProgress(double percent);

private:
    void writeEvent(int state) const;

    std::unique_ptr<Ui::ListItemTeacherVideoNotDownloaded> ui;
    QListWidgetItem *m_item = nullptr;
    VideoMaterial m_video;
    QString m_folderName;
    QPointer<MultiFilesDownloadUtil> m_downloader;
};
