// The teacher's class video player: plays the downloaded video and keeps every student's own player
// in step through the class video's control messages, with the teacher's microphone off while it
// plays. When a student in the channel cannot play videos itself, it plays alone instead.
#pragma once

#include "media/ClassVideoLink.h"
#include "media/ClassVideoPlayback.h"
#include "media/MediaWithAgoraMixingControlUtil.h"
#include "net/ClassInfoEntity.h"
#include "protocol/ImMsgInfo.h"
#include "protocol/ProtocolVideoControl.h"
#include "widgets/CloseSignalWidget.h"

#include <QPointer>

#include <memory>

class ClassVideoRoster;
class QLabel;
class QProgressDialog;
class QPushButton;
class QSlider;
class QTimer;

namespace Ui {
class TeacherVideoPlayerWidget;
}

namespace QtAV {
class AVError;
class AVPlayer;
class VideoOutput;
} // namespace QtAV

class TeacherVideoPlayerWidget : public CloseSignalWidget
{
    Q_OBJECT
public:
    static constexpr int kLoadingTickMs = 1000;
    static constexpr int kLoadingTicks = 5;
    static constexpr int kPlayAloneDelayMs = 200;

    explicit TeacherVideoPlayerWidget(QWidget *parent = nullptr);
    ~TeacherVideoPlayerWidget() override;

    // The class window whose roster answers the students' readiness (a ClassVideoRoster); null: none.
    void setClassWindow(QWidget *classWindow);
    // The class the video plays in: its control messages and the own microphone.
    void setClassLink(const ClassVideoLink &link);
    // The one call of the opener: opens the file, chooses the mixing, then starts the play road.
    void setVideoMaterial(const ClassInfoEntity &classInfo, const VideoMaterial &material, const QString &videoFilePath,
        const QString &audioFilePath, const QString &audioUrl);

    // Read by tests.
    QtAV::AVPlayer *player() const { return m_playback.player(); }
    MediaWithAgoraMixingControlUtil *controlUtil() { return &m_controlUtil; }
    QTimer *loadingTimer() const { return m_loadingTimer; }
    QTimer *playAloneTimer() const { return m_playAloneTimer; }
    int loadingCount() const { return m_loadingCount; }
    QProgressDialog *waitDialog() const;
    bool allStudentsCanPlayLocalVideo() const { return m_bAllStudentsCanPlayLocalVideo; }
    bool isSelfAudioMuted() const { return m_playback.isSelfAudioMuted(); }

public slots:
    void slot_onPlay();
    void slot_onPause();
    void slot_onResume();
    void slot_onFinished();
    void on_btnPlayPause_clicked();
    void slot_videoplayer_start();
    void slot_to_close();
    // The player stopped on an error: the play ends for the class and the teacher is told.
    void slot_playFailed(const QtAV::AVError &error);
    void onLoadingTimerTimeout();
    void slot_receiveVideoControl(const ImMsgInfo &info, const ProtocolVideoControl &protocol);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void initVideoOutput();
    void initConnections();
    void initPlay();
    void startPlay();
    void startVideoScreenCapture();
    // The students follow: with their own copy each plays it (the teacher's microphone is quiet
    // meanwhile), else they see this screen.
    void shareRunningVideo(int type);
    void shareStoppedVideo(int type);
    void sendVideoControlProtocol(int type);
    void writeEvent(int operation);
    void closeWaitDialog();
    ClassVideoRoster *roster() const;

    std::unique_ptr<Ui::TeacherVideoPlayerWidget> ui;
    QtAV::VideoOutput *m_videoOutput = nullptr;
    MediaWithAgoraMixingControlUtil m_controlUtil;
    // The video's separate sound goes through the engine's mixing, so the player's own stays muted.
    ClassVideoPlayback m_playback {&m_controlUtil};
    ClassVideoLink m_link;
    ClassInfoEntity m_classInfo;
    VideoMaterial m_videoMaterial;
    QPointer<QProgressDialog> m_downloadProgressDlg;
    QTimer *m_loadingTimer = nullptr;
    QTimer *m_playAloneTimer = nullptr;
    int m_loadingCount = 0;
    bool m_bAllStudentsCanPlayLocalVideo = false;
    QString m_videoFilePath;
    QPointer<QWidget> m_classWindow;
};
