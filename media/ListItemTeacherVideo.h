// A playable tile of the teacher's video panel: the material's picture, its name and a play button
// that opens the class video player. The player has no parent and outlives the tile and the panel.
#pragma once

#include "media/ClassVideoLink.h"
#include "net/ClassInfoEntity.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace Ui {
class ListItemTeacherVideo;
}
class QLabel;
class QListWidgetItem;
class QPushButton;
class TeacherVideoPlayerWidget;

class ListItemTeacherVideo : public QWidget
{
    Q_OBJECT
public:
    explicit ListItemTeacherVideo(QWidget *parent = nullptr);
    ~ListItemTeacherVideo() override;

    void bindData(const ClassInfoEntity &classInfo, QListWidgetItem *item, const VideoMaterial &video,
        const QString &videoFilePath, const QString &audioFilePath);

    // The class the player opened from here plays in.
    void setClassLink(const ClassVideoLink &link) { m_link = link; }

    QListWidgetItem *item() const { return m_item; }
    TeacherVideoPlayerWidget *playerWidget() const;
    bool playLater() const { return m_bPlayLater; }
    QPushButton *playButton() const;

signals:
    void signal_playVideo();

public slots:
    void on_btnPlay_clicked();
    void slot_player_close();

private:
    void playVideo();

    std::unique_ptr<Ui::ListItemTeacherVideo> ui;
    QListWidgetItem *m_item = nullptr;
    QString m_videoFilePath;
    QString m_audioFilePath;
    QString m_audioUrl;
    QPointer<TeacherVideoPlayerWidget> m_playerWidget;
    ClassVideoLink m_link;
    ClassInfoEntity m_classInfo;
    VideoMaterial m_video;
    bool m_bPlayLater = false;
};
