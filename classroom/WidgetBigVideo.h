// One member's video larger than a tile: a frameless panel inside the class window, small (300 x 225,
// cropped) for a selected student or large (80 % of the screen, whole picture) for a shared screen.
#pragma once

#include "session/UserList.h"
#include "widgets/BaseMainWidget.h"

#include <QImage>
#include <QSize>

#include <functional>
#include <memory>

class WidgetVideo;

namespace Ui {
class WidgetBigVideo;
}

class WidgetBigVideo : public BaseMainWidget
{
    Q_OBJECT
public:
    explicit WidgetBigVideo(QWidget *parent = nullptr);
    ~WidgetBigVideo() override;

    void setUserInfo(const Utility::UserInfo &info);
    Utility::UserInfo getUserInfo() const { return m_member; }
    // Registers the member's video with this view; true when the engine took it.
    bool attachVideoView();
    // Takes the view out of the engine again when it holds the member's video.
    void detachVideoView();
    bool isVideoAttached() const { return m_attached; }
    // 0 hidden, 1 small, 2 or 3 large; other values change only the visibility.
    void setShowType(int type);
    int showType() const { return m_showType; }
    WidgetVideo *getVideoWidget() const;
    bool isAudioMuted() const { return m_audioMuted; }
    // The own microphone's switch (the engine's answer, 0 done), for the own big video's audio button.
    void setLocalAudioSwitch(std::function<int(bool)> localAudio) { m_localAudio = std::move(localAudio); }

    // The large form is sized from this instead of the window's screen; an empty size restores the screen.
    static void setDesktopSizeForTesting(const QSize &size);

signals:
    // The member's big video is to be closed.
    void signal_exitBigVideo(QString uid);

public slots:
    void slot_deliverImage(int uid, QImage img);
    void on_btnAudio_clicked();
    void on_btnZoom_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    int registerView(QWidget *view);
    QSize desktopSize() const;

    std::unique_ptr<Ui::WidgetBigVideo> ui;
    Utility::UserInfo m_member;
    int m_showType = 0;
    bool m_audioMuted = false;
    bool m_attached = false;
    std::function<int(bool)> m_localAudio;
};
