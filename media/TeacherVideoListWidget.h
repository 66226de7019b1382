// Stand-in until the in-class video list lands: the teacher's list of the lesson's videos, one row per
// video. A click fetches the video (and its separate sound) when it is not on disk yet and opens the
// class video player; closing the list tells the class window.
#pragma once

#include "net/ClassInfoEntity.h"
#include "widgets/BaseMainWidget.h"

#include <QPointer>

class MultiFilesDownloadUtil;
class QListWidget;
class QListWidgetItem;
class TeacherVideoPlayerWidget;

class TeacherVideoListWidget : public BaseMainWidget
{
    Q_OBJECT
public:
    explicit TeacherVideoListWidget(QWidget *parent = nullptr);

    // Rebuilds the rows; "no video" when the list is empty.
    void bindData(const ClassInfoEntity &classInfo, const QVector<VideoMaterial> &videos);
    QString classId() const { return m_classInfo.class_id; }
    QListWidget *list() const { return m_list; }
    // The player the last click opened, while it is open.
    TeacherVideoPlayerWidget *playerWidget() const;

    // The local files of a video material in the resource folder.
    static QString videoFilePath(const VideoMaterial &video);
    static QString audioFilePath(const VideoMaterial &video);

public slots:
    void slot_rowClicked(QListWidgetItem *item);

private:
    void playVideo(const VideoMaterial &video);

    ClassInfoEntity m_classInfo;
    QVector<VideoMaterial> m_videos;
    QListWidget *m_list = nullptr;
    QPointer<MultiFilesDownloadUtil> m_download;
    QPointer<TeacherVideoPlayerWidget> m_player;
};
