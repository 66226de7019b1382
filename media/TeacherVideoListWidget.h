// The teacher's panel of the lesson's videos: a playable tile for a video on disk, a download tile
// for one that is not. Made anew each time the class window opens it, deleted when closed.
#pragma once

#include "media/BaseListWidgetContainer.h"
#include "media/ClassVideoLink.h"
#include "media/MaterialListPanelForm.h"
#include "net/ClassInfoEntity.h"

class LoadingWidget;

class TeacherVideoListWidget : public BaseListWidgetContainer<VideoMaterial>
{
    Q_OBJECT
public:
    explicit TeacherVideoListWidget(QWidget *parent = nullptr);
    ~TeacherVideoListWidget() override;

    // Builds one tile per video; "no video" when the list is empty.
    void bindData(const ClassInfoEntity &classInfo, const QVector<VideoMaterial> &videos);
    QString classId() const { return m_classInfo.class_id; }
    // The class the videos play in, handed to each playable tile.
    void setClassLink(const ClassVideoLink &link) { m_link = link; }
    LoadingWidget *loadingWidget() const { return m_loading; }

    QListWidget *listWidget() const override { return ui.listWidget; }
    QWidget *createItemWidget(QListWidgetItem *item, const VideoMaterial &video) override;

    // The local files of a video material: only the video file decides whether it can be played.
    static QString videoFilePath(const VideoMaterial &video);
    static QString audioFilePath(const VideoMaterial &video);

public slots:
    void slot_onDownloadOk(QListWidgetItem *item, VideoMaterial source);
    void on_closePushButton_clicked();
    void slot_playVideo();

private:
    MaterialListPanelForm ui;
    LoadingWidget *m_loading = nullptr;
    ClassVideoLink m_link;
    ClassInfoEntity m_classInfo;
};
