// The student's class video player: opens the teacher's video from the student's own class record,
// answers ready, follows the teacher's play, pause, resume and finish, and plays by itself when no
// play comes in time. The own microphone is off while the video plays.
#pragma once

#include "media/ClassVideoLink.h"
#include "media/ClassVideoPlayback.h"
#include "media/MediaWithAgoraMixingControlUtil.h"
#include "net/ClassInfoEntity.h"
#include "widgets/BaseMainWidget.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace Ui {
class StudentVideoPlayerWidget;
}
class QLabel;
class QSlider;
class QTimer;

namespace QtAV {
class AVPlayer;
class VideoOutput;
} // namespace QtAV

class StudentVideoPlayerWidget : public BaseMainWidget
{
    Q_OBJECT
public:
    static constexpr int kNoPlayFallbackMs = ClassVideoPlayback::kNoPlayFallbackMs;
    static constexpr int kToastSeconds = 2;

    explicit StudentVideoPlayerWidget(QWidget *parent = nullptr);
    ~StudentVideoPlayerWidget() override;

    // Where the closing toast shows, and the rule that turns the own microphone back on; both may be
    // unset (a top-level toast; the microphone simply comes back).
    void setClassWindow(QWidget *classWindow);
    void setMicrophoneRestorer(std::function<void()> restorer);
    // The class the video plays in: its control messages and the own microphone.
    void setClassLink(const ClassVideoLink &link);

    // Each control may be null.
    void init(QWidget *playButton, QSlider *slider, QLabel *curTimeLabel);
    void openVideoMaterial(const ClassInfoEntity &classInfo, const VideoMaterial &material);
    void onPlay();
    void onPause();
    void onResume();
    void onFinished(const QString &videoId);
    void setPreview(bool preview);

    bool isPlaying() const { return m_mediaUtil.isPlaying(); }
    bool isPaused() const { return m_mediaUtil.isPaused(); }

    // Read by tests.
    QtAV::AVPlayer *player() const { return m_playback.player(); }
    MediaWithAgoraMixingControlUtil *mediaUtil() { return &m_mediaUtil; }
    QTimer *fallbackTimer() const { return m_playback.fallbackTimer(); }
    VideoMaterial material() const { return m_material; }
    QString localVideoPath() const { return m_playback.localVideoPath(); }
    QString localAudioPath() const { return m_playback.localAudioPath(); }
    bool mixesAudio() const { return m_playback.mixesAudio(); }
    bool didVideoPlayMsgReceived() const { return m_playback.didVideoPlayMsgReceived(); }
    bool isSelfAudioMuted() const { return m_playback.isSelfAudioMuted(); }

public slots:
    void slot_onPlay();
    void slot_onPause();
    void slot_onResume();
    void slot_onFinished();
    void slot_to_close();
    void slot_timer_on_no_video_play_msg();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void initVideoWidget();
    void initMediaPlayUtil(QWidget *playButton, QSlider *slider, QLabel *curTimeLabel);
    void sendVideoControlProtocol(int type);
    void bringToTop();

    std::unique_ptr<Ui::StudentVideoPlayerWidget> ui;
    VideoMaterial m_material;
    QtAV::VideoOutput *m_videoOutput = nullptr;
    MediaWithAgoraMixingControlUtil m_mediaUtil;
    ClassVideoPlayback m_playback {&m_mediaUtil};
    ClassVideoLink m_link;
    ClassInfoEntity m_classInfo;
    bool m_preview = false;
    QPointer<QWidget> m_classWindow;
};
