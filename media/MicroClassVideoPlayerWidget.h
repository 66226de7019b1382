// The micro-class window's embedded player: the student class player's playback (local copy or stream,
// the mixing rule, the fallback play) inside the window's body, with a tool bar of its own that plays,
// pauses, seeks and switches full screen. It reports its end with signal_closeWidget.
#pragma once

#include "media/ClassVideoPlayback.h"
#include "media/MediaWithAgoraMixingControlUtil.h"
#include "net/MaterialRecords.h"
#include "platform/media/VideoOutput.h"

#include <QPointer>
#include <QWidget>

class QTimer;
class WidgetPlayerTool;

namespace QtAV {
class AVPlayer;
}

class MicroClassVideoPlayerWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kNoPlayFallbackMs = ClassVideoPlayback::kNoPlayFallbackMs;
    static constexpr int kToolBarHeight = 44;

    explicit MicroClassVideoPlayerWidget(QWidget *parent = nullptr);
    ~MicroClassVideoPlayerWidget() override;

    // Renderer of players made from now on; one without a widget stands for a failed video widget.
    static void setRendererId(QtAV::VideoRendererId id);

    void initAll(bool embedded);
    void openVideoMaterial(const VideoMaterial &material);
    void onPlay();
    void onFinished(const QString &videoId);
    void setFullScreenState(bool fullScreen);

    bool isFullScreenState() const { return m_fullScreen; }
    bool isEmbedded() const { return m_embedded; }
    bool didVideoPlayMsgReceived() const { return m_playback.didVideoPlayMsgReceived(); }
    VideoMaterial material() const { return m_material; }
    QtAV::AVPlayer *player() const { return m_playback.player(); }
    QWidget *videoWidget() const;
    WidgetPlayerTool *tool() const { return m_tool; }
    MediaWithAgoraMixingControlUtil *mediaUtil() { return &m_mediaUtil; }
    QTimer *fallbackTimer() const { return m_playback.fallbackTimer(); }

signals:
    void signal_closeWidget();
    void signal_recoverMicroClass();
    void signal_maxVideoWidget();
    void signal_minVideoWidget();

public slots:
    void slot_onPlay();
    void slot_onPause();
    void slot_onResume();
    void slot_onFinished();
    void slot_to_close();
    void slot_timer_on_no_video_play_msg();
    void slot_MaxOrMinVideoWidget();
    void slot_PlayOrPauseVideoWidget();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void initMicroClassVideoWidget();
    void placeToolBar();
    void initMediaPlayUtil();
    void showPlayImage(const QString &image);
    void reportClosed();

    VideoMaterial m_material;
    QtAV::VideoOutput *m_videoOutput = nullptr;
    MediaWithAgoraMixingControlUtil m_mediaUtil;
    ClassVideoPlayback m_playback {&m_mediaUtil};
    // Made without parent; it becomes a child of the video widget, else the player deletes it.
    WidgetPlayerTool *m_tool = nullptr;
    bool m_fullScreen = false;
    bool m_embedded = true;
    bool m_closeReported = false;
};
